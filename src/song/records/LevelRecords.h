#pragma once
// Records of the note pipeline: what a MIDI or track-text song becomes on its way to tiles.
// Notes are shared objects: a tile's sound list and the level's note lists point at the same notes,
// and a note used as a key of the sound table is that very object.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush {

enum class TileType : int32_t {
  Empty = 0,
  Normal = 1,
  Tapped = 2,
  Bonus = 3,
  Heart = 4,
  Error = 5,
  LongNoteHead = 6,
  LongNote = 7,
  LongNoteTapped = 8,
  Dual = 9,
  Big = 10,
};

const char* TileTypeName(TileType type);

struct NoteData {
  float timeAppear = 0;
  int32_t nodeID = 0;
  float duration = 0;
  int32_t durationInTick = 0;
  int32_t tickAppear = 0;
  float volume = 0;
  int32_t duetNode = 0;
  int32_t indexId = 0;
  bool isEndLine = false;

  NoteData() = default;
  NoteData(float timeAppear_, int32_t nodeID_, float duration_, int32_t durationInTick_, int32_t tickAppear_,
           int32_t indexId_, float volume_)
      : timeAppear(timeAppear_),
        nodeID(nodeID_),
        duration(duration_),
        durationInTick(durationInTick_),
        tickAppear(tickAppear_),
        volume(volume_),
        indexId(indexId_) {}

  // Field-by-field comparison for tests and the cache; notes as keys compare by identity.
  bool SameValues(const NoteData& o) const;
};

using NotePtr = std::shared_ptr<NoteData>;
using NoteList = std::vector<NotePtr>;
using NoteListPtr = std::shared_ptr<NoteList>;

template <class... Args>
NotePtr MakeNote(Args&&... args) {
  return std::make_shared<NoteData>(std::forward<Args>(args)...);
}

// `count` empty notes made in one allocation: each pointer shares the ownership of the whole block,
// so a song's notes cost one allocation instead of one each.
NoteList MakeNoteBlock(size_t count);
// The same over notes already made: the vector becomes the block.
NoteList ShareNoteBlock(std::vector<NoteData> notes);

// Keyed by the note object itself (shared_ptr hashes and compares its pointer). The lists are shared
// so that a duet passage's sound sets see what is added to them later.
using NotePlayMap = std::unordered_map<NotePtr, NoteListPtr>;

struct PTDuetNote {
  int32_t location = 0;
  NoteListPtr note1;
  NoteListPtr note2;
  int32_t index = 0;
  float lastTimeCheck = 0;

  // Alternates between the two sound sets, starting again with the first after more than 3 s of
  // real time without a call. `now` is seconds of real time.
  NoteListPtr GetSuiableSoundPlay(double now);
  // The same with the running engine's real time.
  NoteListPtr GetSuiableSoundPlay();
  void AddNote1(NoteListPtr list) { note1 = std::move(list); }
  void AddNote2(NoteListPtr list) { note2 = std::move(list); }
};

using DuetMap = std::map<int32_t, PTDuetNote>;

struct TileData {
  NoteList notes;
  TileType type = TileType::Normal;
  TileType subType = TileType::Normal;
  float soundDelay = 0;
  float startTime = 0;
  float startTimeInTicks = 0;
  int32_t durationInTicks = 0;
  float duration = 0;
  int32_t score = 0;
  int32_t duetNode = 0;
};

using TileList = std::vector<TileData>;

struct LevelDataModel {
  SongPtr songData;
  NoteListPtr playbackData;
  NoteListPtr noteData;
  std::shared_ptr<NotePlayMap> dicNotePlay;
  std::shared_ptr<DuetMap> dicDuetNote;
  float BPM = 0;
  int32_t tickPerQuarterNote = 0;
  int32_t denominator = 0;
};

using LevelPtr = std::shared_ptr<LevelDataModel>;

struct SongTileData {
  SongPtr songDataModel;  // a copy of the catalogue entry made when the tiles were built
  TileList tileList;
  float BPM = 0;
  int32_t tickPerQuarterNote = 0;
  int32_t denominator = 0;
  std::shared_ptr<NotePlayMap> dicNotePlay;
  std::shared_ptr<DuetMap> dicDuetNote;
};

struct MidiData {
  std::string songName;
  float beatsPerMinute = 0;
  float deltaTickPerQuarterNote = 0;
  int32_t denominator = 0;
  float delay = 0;
  std::map<int32_t, NoteList> notesData;
};

struct InfoANote {
  std::vector<std::vector<int32_t>> id;
  float height = 0;
  bool isMute = false;
  bool isContinuous = false;

  float GetHeight() const { return height; }
};

}  // namespace Vellora::KeyRush
