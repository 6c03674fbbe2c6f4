/*
 * Support for the note records: note lists carved from one shared block, tile type names,
 * comparison of notes by value, and the switching between a duet's two sound sets.
 */
#include "song/records/LevelRecords.h"

#include "platform/core/Engine.h"

namespace Vellora::KeyRush {

NoteList ShareNoteBlock(std::vector<NoteData> notes) {
  NoteList list;
  if (notes.empty()) return list;
  const auto block = std::make_shared<std::vector<NoteData>>(std::move(notes));
  list.reserve(block->size());
  // Each pointer refers to one element but owns the whole block, so a single surviving note keeps
  // all of them in memory. The vector must not grow after this, or the pointers would dangle.
  for (NoteData& note : *block) list.emplace_back(block, &note);
  return list;
}

NoteList MakeNoteBlock(size_t count) { return ShareNoteBlock(std::vector<NoteData>(count)); }

const char* TileTypeName(TileType type) {
  switch (type) {
    case TileType::Empty: return "Empty";
    case TileType::Normal: return "Normal";
    case TileType::Tapped: return "Tapped";
    case TileType::Bonus: return "Bonus";
    case TileType::Heart: return "Heart";
    case TileType::Error: return "Error";
    case TileType::LongNoteHead: return "LongNoteHead";
    case TileType::LongNote: return "LongNote";
    case TileType::LongNoteTapped: return "LongNoteTapped";
    case TileType::Dual: return "Dual";
    case TileType::Big: return "Big";
  }
  return "Unknown";
}

bool NoteData::SameValues(const NoteData& o) const {
  return timeAppear == o.timeAppear && nodeID == o.nodeID && duration == o.duration &&
         durationInTick == o.durationInTick && tickAppear == o.tickAppear && volume == o.volume &&
         duetNode == o.duetNode && indexId == o.indexId && isEndLine == o.isEndLine;
}

NoteListPtr PTDuetNote::GetSuiableSoundPlay(double now) {
  // The gap counts from the previous call: calls at 10, 11 and 12 s give note1, note2, note1, and
  // one at 16 s starts over with note1.
  if (now - lastTimeCheck > 3.0) index = 0;
  lastTimeCheck = static_cast<float>(now);
  NoteListPtr result = index % 2 == 0 ? note1 : note2;
  ++index;
  return result;
}

NoteListPtr PTDuetNote::GetSuiableSoundPlay() {
  return GetSuiableSoundPlay(platform::Engine::Current().time().realtimeSinceStartup());
}

}  // namespace Vellora::KeyRush
