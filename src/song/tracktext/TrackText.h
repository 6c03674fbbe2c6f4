#pragma once
// Track-text songs: each instrument part is one score string of note names, length letters and a
// few operators. The decoder turns the file into a level whose view track makes the tiles, with a
// sound table saying what sounds with each view note and the duet passages' alternating sound sets.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "song/records/LevelRecords.h"

namespace Vellora::KeyRush {

// Special note ids.
constexpr int32_t kNoteSilence = 200;
constexpr int32_t kNoteUnknown = 201;
constexpr int32_t kNoteDuetView = 202;

struct PTAuditionData {
  std::vector<double> start;
  std::vector<double> end;
};

struct PTChapterData {
  int32_t id = 0;
  double baseBeats = 0;
  std::vector<std::string> scores;
  std::optional<std::vector<std::string>> instruments;  // absent: "piano" for every part
  std::vector<std::string> alternatives;
  double bpm = 0;
};

struct PTJsonData {
  int32_t baseBpm = 0;
  std::vector<PTChapterData> musics;
  PTAuditionData audition;
};

// The file's text as records; nullopt with the reader's reason when it is not such a file.
std::optional<PTJsonData> ReadTrackTextJson(std::string_view text, std::string* error = nullptr);

// How AddSubForViewNote finds the view note a sound belongs to. Both give the same sound lists; the
// scan walks the view track from its start every time and stays as the reference.
enum class ViewNoteSearch { Indexed, Scan };

struct PTConvertData {
  NoteList trackView;
  NoteList trackPlay;
  // Filled by FinishSoundTable(). While a song is decoded the view notes' sound lists are kept by
  // their place in the view track, so that gathering them costs no hashing; SoundsOf finds them.
  std::shared_ptr<NotePlayMap> dicNotePlay = std::make_shared<NotePlayMap>();
  std::shared_ptr<DuetMap> dicDuetNote = std::make_shared<DuetMap>();
  float timePerTiles = 0.5f;
  ViewNoteSearch search = ViewNoteSearch::Indexed;

  // A note of this decoding. The decoding's notes share one store, freed with the last of them.
  NotePtr NewNote(float timeAppear, int32_t nodeID, float duration, int32_t durationInTick, int32_t tickAppear,
                  int32_t indexId, float volume);
  // The key is looked for from the end of the view track, where the notes being decoded are; a key
  // outside the view track keeps its list in dicNotePlay at once.
  void AddNote(const NotePtr& keyNode, const NotePtr& add);
  void AddSubForViewNote(const NotePtr& noteAdd);
  void AddNoteDuetCache(int32_t location, int32_t index, const NoteListPtr& note);
  // The sound list of a note, or null.
  NoteListPtr SoundsOf(const NotePtr& note) const;
  // The sound list of every view note in view-track order, null where a note has none.
  std::vector<const NoteList*> SoundListsOfView() const;
  // At the end of decoding: moves the view notes' sound lists into dicNotePlay, made room for once.
  void FinishSoundTable();

 private:
  // Index of the view note that takes a sound starting at `tick`, or -1.
  int64_t FindViewNoteByScan(int32_t tick) const;
  int64_t FindViewNoteIndexed(int32_t tick);
  // Place of a note in the view track, or -1.
  int64_t PlaceInView(const NotePtr& note) const;
  // The sound list of the view note at `place`, made when it has none.
  NoteList& SoundsAt(size_t place);
  // The list kept for the view note at `place` while decoding, or null.
  const NoteListPtr* KeptSoundsAt(size_t place) const;

  // The view notes' ticks, copied as the view track grows and checked to be in order; while they
  // are, a binary search over them gives the scan's answer without touching the notes.
  std::vector<int32_t> viewTicks_;
  bool inOrder_ = true;
  // The sound list of the view note at each place of the view track (view notes are only appended
  // while decoding).
  std::vector<NoteListPtr> viewSounds_;
  std::shared_ptr<std::deque<NoteData>> noteStore_;
};

struct PTTrackData {
  std::vector<std::string> instumentContent;
  std::vector<std::string> instrumentType;
  int32_t coff = 1;

  int32_t ConvertTrackToNote(PTConvertData& convertData, int32_t startIndex, int32_t typePI);
  float AnalyticsOneNote(PTConvertData& convertData, std::string_view text, std::string_view instrument,
                         float nodeIndex, bool isTrackView, bool isEndLine);

  static std::optional<InfoANote> GetNoteInfo(std::string_view instrucment, std::string_view text, int32_t coff);
  static void ConvertToNote(std::vector<std::vector<int32_t>>& id, std::string_view text, std::string_view instrucment);
  static int32_t convertStringToNoteId(std::string_view instrucment, std::string_view note);

 private:
  // A token or alternative as read: every step sounds one note id. Kept between tokens so that
  // reading one costs no allocation.
  struct TokenSteps {
    std::vector<int32_t> ids;
    float height = 0;
    bool isMute = false;
    bool isContinuous = false;
  };
  // GetNoteInfo into `out`; false (logged) for an unreadable token.
  static bool ReadToken(std::string_view instrument, std::string_view text, int32_t coff, TokenSteps& out);

  // The notes of one decoded token at position x and tick t (a plain token's steps). A view note is
  // made at the first step on the view part; with `oneViewNote`, only while `viewMade` is false.
  void AddTokenNotes(PTConvertData& cd, const TokenSteps& token, float x, int32_t t, bool isTrackView, bool isEndLine,
                     bool oneViewNote, bool& viewMade);
  float PlainToken(PTConvertData& cd, std::string_view text, std::string_view instrument, float x, bool isTrackView,
                   bool isEndLine);
  float DuetToken(PTConvertData& cd, std::string_view right, std::string_view instrument, float x, bool isTrackView,
                  bool isEndLine);
  float VariantToken(PTConvertData& cd, std::string_view right, std::string_view instrument, float x,
                     bool isTrackView, bool isEndLine);

  TokenSteps token_;
};

struct PTInfoData {
  std::vector<PTTrackData> listTrack;

  PTTrackData& AddTrackData(std::vector<std::string> _instrumentType, std::vector<std::string> content, int32_t coff);
};

// Normalises a score string: "[" becomes ":", "]" "(" ")" go, and each "x<a,b>" group becomes
// "x=a$b". Past 101 groups, or at a "<" with nothing before it, it logs "error Fix String" and
// leaves the remaining groups as written.
std::string FixString(const std::string& fixString);

// The whole decoding of a read file for one variant: the level ready for the tile builder, or
// nullptr with the reason in `error`.
LevelPtr DecodeTrackText(const PTJsonData& json, SongPtr song, int32_t typePI, std::string* error = nullptr,
                         ViewNoteSearch search = ViewNoteSearch::Indexed);

}  // namespace Vellora::KeyRush
