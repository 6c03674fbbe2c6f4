/*
 * Turns a SongTileData into a compact binary file and back. Notes are shared by pointer between
 * tiles and the sound table, so Encode numbers each distinct note, stores it once and writes
 * indexes elsewhere; Decode rebuilds the notes first and resolves the indexes to the same shared
 * objects. The file is a 12-byte header (magic, version, payload length), the payload, and a
 * 4-byte checksum. Writer and Reader fix the byte order as little-endian. Encode and Decode must
 * list the fields in the same order, as nothing in the payload names them.
 */
#include "song/cache/TileCacheFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace Vellora::KeyRush::TileCache {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'R', 'T', 'C'};
// Stands for a null note in a list. It also marks a note the table does not hold, so it can never
// be used as a real index.
constexpr uint32_t kNullRef = 0xFFFFFFFFu;
// 33 bytes: eight 4-byte fields and the one-byte end-line flag. Decode checks the note count
// against this size, so it has to change along with the note fields.
constexpr size_t kNoteBytes = 4 * 8 + 1;
// 40 bytes: the note count and nine 4-byte fields, which is the size of a tile without notes. Each
// note reference adds 4 more.
constexpr size_t kTileFixedBytes = 4 + 4 * 9;

// Appends to a buffer that is sized ahead of its contents; used_ marks where the written bytes
// end, and what follows is spare room.
class Writer {
 public:
  explicit Writer(size_t expected = 0) { buffer_.resize(std::max<size_t>(expected, 64)); }

  void U8(uint8_t v) { *Room(1) = v; }
  void U32(uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(Room(4), &v, 4);
  }
  // Overwrites four bytes written earlier.
  void PatchU32(size_t at, uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    // The four bytes at this offset must already have been written; nothing checks this, and used_
    // does not move.
    std::memcpy(buffer_.data() + at, &v, 4);
  }
  size_t Size() const { return used_; }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Bytes(const uint8_t* data, size_t n) {
    // An empty source may have a null data pointer, which memcpy must not be given.
    if (n) std::memcpy(Room(n), data, n);
  }
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  // The view points into the buffer, so a later write that makes the buffer grow leaves it
  // dangling.
  std::span<const uint8_t> Written(size_t from) const { return {buffer_.data() + from, used_ - from}; }
  std::vector<uint8_t> Take() {
    // Cuts off the spare room, so that the vector's size is the number of bytes written. The
    // writer is spent afterwards.
    buffer_.resize(used_);
    return std::move(buffer_);
  }

 private:
  uint8_t* Room(size_t n) {
    // At least doubles, so many small writes cause few copies, yet covers one large write: with 64
    // bytes all used, a request for 100 grows the buffer to 164. The pointer returned is good only
    // until the next call.
    if (buffer_.size() - used_ < n) buffer_.resize(std::max(buffer_.size() * 2, used_ + n));
    uint8_t* p = buffer_.data() + used_;
    used_ += n;
    return p;
  }
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

// Reads with a sticky error flag: once ok is false, later reads return zero or empty values and do
// not advance. Callers can therefore read a run of fields and test ok once, but loops should test
// it to stop early.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok = true;

  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  uint8_t U8() {
    if (!Need(1)) return 0;
    return bytes_[pos_++];
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += 4;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  bool Bool() {
    const uint8_t v = U8();
    // Only 0 and 1 are valid, so a misaligned read is likely to be noticed here instead of passing
    // as true.
    if (v > 1) ok = false;
    return v == 1;
  }
  std::string Str() {
    const uint32_t n = U32();
    // If the length itself could not be read, n is 0, but Need still refuses because ok is already
    // false.
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // A count of items of at least `minBytes` each that the rest of the payload can hold.
  uint32_t Count(size_t minBytes) {
    const uint32_t n = U32();
    // Guards the allocations that follow. With 100 bytes left and 33 per item, a count of 3 needs
    // 99 and passes, while 4 needs 132 and fails. The product is taken in 64 bits so that a huge
    // count cannot wrap on a 32-bit build.
    if (ok && static_cast<uint64_t>(n) * minBytes > Remaining()) ok = false;
    return ok ? n : 0;
  }

 private:
  bool Need(size_t n) {
    // Compares against what remains instead of adding n to pos_, which could overflow.
    if (!ok || Remaining() < n) {
      ok = false;
      return false;
    }
    return true;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// ReadSong must mirror this order and these widths exactly. Adding, removing or moving a field
// changes the layout, so kLayoutVersion has to change with it.
void WriteSong(Writer& w, const SongDataModel& s) {
  w.I32(s.ID);
  w.Str(s.name);
  w.Str(s.author);
  w.Str(s.songURL);
  w.Str(s.storeID);
  w.I32(s.version);
  w.I32(s.pricePrimary);
  w.I32(s.starsToUnlock);
  w.I32(s.LvToUnlock);
  w.F32(s.maxBPM);
  w.I32(s.ticksPerTile);
  w.F32(s.speedModifier);
  w.F32(s.battleSpeedFactor);
  // The flag keeps a missing list apart from an empty one: a missing list is just 0, an empty one
  // is 1 followed by a count of 0.
  w.U8(s.speedPerStar ? 1 : 0);
  if (s.speedPerStar) {
    w.U32(static_cast<uint32_t>(s.speedPerStar->size()));
    for (float v : *s.speedPerStar) w.F32(v);
  }
  w.I32(static_cast<int32_t>(s.type));
  w.I32(s.isZerizUdida);
}

// Does not report failure itself; after a short read the remaining fields are zero or empty, and
// Decode rejects the record through r.ok.
SongDataModel ReadSong(Reader& r) {
  SongDataModel s;
  s.ID = r.I32();
  s.name = r.Str();
  s.author = r.Str();
  s.songURL = r.Str();
  s.storeID = r.Str();
  s.version = r.I32();
  s.pricePrimary = r.I32();
  s.starsToUnlock = r.I32();
  s.LvToUnlock = r.I32();
  s.maxBPM = r.F32();
  s.ticksPerTile = r.I32();
  s.speedModifier = r.F32();
  s.battleSpeedFactor = r.F32();
  if (r.Bool()) {
    const uint32_t n = r.Count(4);
    std::vector<float> values(n);
    for (auto& v : values) v = r.F32();
    s.speedPerStar = std::move(values);
  }
  s.type = static_cast<SongItemType>(r.I32());
  s.isZerizUdida = r.I32();
  return s;
}

// Every note of the record gets one index, in the order first met. Open addressing on the
// note's address: a song's file holds hundreds of thousands of notes.
class NoteTable {
 public:
  explicit NoteTable(size_t expected) {
    // The capacity is a power of two, at least 16 and at least twice the expected count: 10
    // expected notes give 32 slots. Find relies on the power of two for its mask.
    size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    notes_.reserve(expected);
  }

  // The note's index, given on its first Add.
  uint32_t Add(const NotePtr& note) {
    if (!note) return kNullRef;
    // Keeps at least half of the slots empty, so that probing in Find always ends. It has to come
    // before Find, because growing would invalidate the slot reference.
    if ((notes_.size() + 1) * 2 > slots_.size()) Grow();
    Slot& slot = Find(note.get());
    if (!slot.note) {
      slot.note = note.get();
      slot.index = static_cast<uint32_t>(notes_.size());
      notes_.push_back(note.get());
    }
    return slot.index;
  }
  // For a note that was never added, Find ends at an empty slot, whose index is kNullRef. The
  // const_cast only reaches Find, which changes nothing itself.
  uint32_t Ref(const NotePtr& note) const { return note ? const_cast<NoteTable*>(this)->Find(note.get()).index : kNullRef; }
  const std::vector<const NoteData*>& notes() const { return notes_; }

 private:
  struct Slot {
    const NoteData* note = nullptr;
    uint32_t index = kNullRef;
  };
  Slot& Find(const NoteData* note) {
    const size_t mask = slots_.size() - 1;
    // The shift by 3 drops low address bits that alignment tends to leave at zero, and the
    // multiplication spreads the rest. The operators apply in the order multiply, shift by 20,
    // mask. A collision moves on to the next slot, wrapping at the end.
    size_t k = (reinterpret_cast<uintptr_t>(note) >> 3) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    while (slots_[k].note && slots_[k].note != note) k = (k + 1) & mask;
    return slots_[k];
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    // After the swap, slots_ is the empty table of double size and old holds the entries.
    // Positions depend on the mask, so each entry is placed anew, but it keeps its index.
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.note) Find(s.note) = s;
  }
  std::vector<Slot> slots_;
  // Position equals index, which is what makes this the order of the note section. The pointers do
  // not own the notes, so the record must outlive the table.
  std::vector<const NoteData*> notes_;
};

// Every note in the list must have been added to the table first; otherwise it would be written as
// null.
void WriteRefs(Writer& w, const NoteTable& table, const NoteList& list) {
  w.U32(static_cast<uint32_t>(list.size()));
  for (const auto& n : list) w.U32(table.Ref(n));
}

NoteList ReadRefs(Reader& r, const NoteList& notes) {
  const uint32_t n = r.Count(4);
  NoteList list;
  list.reserve(n);
  for (uint32_t k = 0; k < n && r.ok; ++k) {
    const uint32_t ref = r.U32();
    if (ref == kNullRef) {
      list.push_back(nullptr);
    } else if (ref < notes.size()) {
      list.push_back(notes[ref]);
    } else {
      // An index beyond the note section fails the whole payload instead of being skipped, which
      // would shift the rest of the list.
      r.ok = false;
    }
  }
  return list;
}

bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

}  // namespace

// Hashes eight bytes at a time, then the remainder, then the length: 20 bytes make two full words,
// one word from the last 4 bytes, and the number 20. The length tells apart payloads that differ
// only in trailing zero bytes. Changing any of this makes existing files fail the check in Decode.
uint32_t Checksum(std::span<const uint8_t> payload) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull;
  const size_t words = payload.size() / 8;
  const uint8_t* p = payload.data();
  auto word = [](const uint8_t* q, size_t n) {
    uint64_t w = 0;
    // Builds the word byte by byte, lowest first, so the checksum does not depend on the machine's
    // byte order.
    for (size_t i = 0; i < n; ++i) w |= uint64_t{q[i]} << (8 * i);
    return w;
  };
  for (size_t k = 0; k < words; ++k, p += 8) h = (h ^ word(p, 8)) * kPrime;
  h = (h ^ word(p, payload.size() % 8)) * kPrime;
  h = (h ^ payload.size()) * kPrime;
  // Folds the upper half into the lower before cutting to 32 bits, so that all 64 bits affect the
  // result.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::optional<std::vector<uint8_t>> Encode(const SongTileData& data, std::string* error) {
  // The layout has only a flag for the duet map and no place for its entries, so storing a filled
  // map would lose them silently.
  if (data.dicDuetNote && !data.dicDuetNote->empty()) {
    Fail(error, "a tile list with duet passages cannot be stored");
    return std::nullopt;
  }
  // Counts references, not distinct notes, so it is an upper limit for the notes found in tiles.
  size_t refCount = 0;
  for (const auto& tile : data.tileList) refCount += tile.notes.size();
  NoteTable table(refCount);
  // Remembers the index of each reference in tile order, which saves a second lookup when the
  // tiles are written.
  std::vector<uint32_t> refs;
  refs.reserve(refCount);
  for (const auto& tile : data.tileList)
    for (const auto& n : tile.notes) refs.push_back(table.Add(n));
  // The sound table in a fixed order, so the same record always gives the same bytes.
  std::vector<std::pair<NotePtr, NoteListPtr>> sounds;
  if (data.dicNotePlay) {
    for (const auto& [key, list] : *data.dicNotePlay) {
      // A null key has no index that Decode would accept, so the entry is left out. A null list is
      // kept and written as a flag.
      if (!key) continue;
      table.Add(key);
      if (list)
        for (const auto& n : *list) table.Add(n);
      sounds.emplace_back(key, list);
    }
    // Keys are unique in the map and each has its own index, so the comparison has no ties.
    std::sort(sounds.begin(), sounds.end(),
              [&](const auto& a, const auto& b) { return table.Ref(a.first) < table.Ref(b.first); });
  }

  // An estimate that avoids most regrowth. It need not be exact, since the writer grows when
  // strings or the sound table need more.
  Writer p(256 + table.notes().size() * kNoteBytes + data.tileList.size() * (kTileFixedBytes + 4) + refCount * 4);
  p.Bytes(kMagic, 4);
  p.U32(kLayoutVersion);
  p.U32(0);  // the payload's length, once known
  constexpr size_t kPayloadStart = 12;
  p.U8(data.songDataModel ? 1 : 0);
  if (data.songDataModel) WriteSong(p, *data.songDataModel);
  p.F32(data.BPM);
  p.I32(data.tickPerQuarterNote);
  p.I32(data.denominator);

  p.U32(static_cast<uint32_t>(table.notes().size()));
  // Written in index order without the index itself; a note's position here is the number that the
  // references use.
  for (const NoteData* n : table.notes()) {
    p.F32(n->timeAppear);
    p.I32(n->nodeID);
    p.F32(n->duration);
    p.I32(n->durationInTick);
    p.I32(n->tickAppear);
    p.F32(n->volume);
    p.I32(n->duetNode);
    p.I32(n->indexId);
    p.U8(n->isEndLine ? 1 : 0);
  }

  p.U32(static_cast<uint32_t>(data.tileList.size()));
  size_t nextRef = 0;
  for (const auto& tile : data.tileList) {
    p.U32(static_cast<uint32_t>(tile.notes.size()));
    // Walks the tiles in the same order in which refs was filled; the two loops must stay in step,
    // or notes would move to other tiles.
    for (size_t k = 0; k < tile.notes.size(); ++k) p.U32(refs[nextRef++]);
    p.I32(static_cast<int32_t>(tile.type));
    p.I32(static_cast<int32_t>(tile.subType));
    p.F32(tile.soundDelay);
    p.F32(tile.startTime);
    p.F32(tile.startTimeInTicks);
    p.I32(tile.durationInTicks);
    p.F32(tile.duration);
    p.I32(tile.score);
    p.I32(tile.duetNode);
  }

  p.U8(data.dicNotePlay ? 1 : 0);
  if (data.dicNotePlay) {
    p.U32(static_cast<uint32_t>(sounds.size()));
    for (const auto& [key, list] : sounds) {
      p.U32(table.Ref(key));
      p.U8(list ? 1 : 0);
      if (list) WriteRefs(p, table, *list);
    }
  }
  // Only an empty map can get this far, so the flag is enough to tell it from a missing one.
  p.U8(data.dicDuetNote ? 1 : 0);

  // The payload view must be finished with before the checksum is appended, because that write may
  // move the buffer. The length is patched into bytes 8 to 11, outside the range that the checksum
  // covers.
  const auto payload = p.Written(kPayloadStart);
  const auto length = static_cast<uint32_t>(payload.size());
  const uint32_t checksum = Checksum(payload);
  p.PatchU32(8, length);
  p.U32(checksum);
  return p.Take();
}

std::optional<SongTileData> Decode(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    Fail(error, "not a tile cache file");
    return std::nullopt;
  }
  Reader head(bytes.subspan(4, 8));
  const uint32_t version = head.U32();
  const uint32_t length = head.U32();
  // Checked before length and checksum, so a file with another layout version is reported as that
  // and not as corrupt.
  if (version != kLayoutVersion) {
    if (error) *error = "tile cache layout " + std::to_string(version) + ", expected " + std::to_string(kLayoutVersion);
    return std::nullopt;
  }
  // The 16 is the 12-byte header plus the 4-byte checksum. Adding in 64 bits keeps a length near
  // the 32-bit limit from wrapping, and the exact match makes both subspans below valid.
  if (static_cast<uint64_t>(length) + 16 != bytes.size()) {
    Fail(error, "tile cache file is truncated or has extra bytes");
    return std::nullopt;
  }
  const auto payload = bytes.subspan(12, length);
  Reader tail(bytes.subspan(12 + length, 4));
  // The payload is parsed only once its checksum matches. The structural checks that follow still
  // matter, since a matching checksum says nothing about whether counts and indexes make sense.
  if (tail.U32() != Checksum(payload)) {
    Fail(error, "tile cache checksum does not match: the file is corrupt");
    return std::nullopt;
  }

  Reader r(payload);
  SongTileData data;
  if (r.Bool()) data.songDataModel = std::make_shared<SongDataModel>(ReadSong(r));
  data.BPM = r.F32();
  data.tickPerQuarterNote = r.I32();
  data.denominator = r.I32();

  const uint32_t noteCount = r.Count(kNoteBytes);
  // All notes exist before any list is read, so a note used by two tiles and the sound table
  // becomes one shared object again, as it was when encoded.
  const NoteList notes = MakeNoteBlock(noteCount);
  for (uint32_t k = 0; k < noteCount && r.ok; ++k) {
    NoteData* n = notes[k].get();
    n->timeAppear = r.F32();
    n->nodeID = r.I32();
    n->duration = r.F32();
    n->durationInTick = r.I32();
    n->tickAppear = r.I32();
    n->volume = r.F32();
    n->duetNode = r.I32();
    n->indexId = r.I32();
    n->isEndLine = r.Bool();
  }

  // The count is checked against the smallest possible tile, so the reserve below stays in
  // proportion to the bytes that are left.
  const uint32_t tileCount = r.Count(kTileFixedBytes);
  data.tileList.reserve(tileCount);
  for (uint32_t k = 0; k < tileCount && r.ok; ++k) {
    TileData tile;
    tile.notes = ReadRefs(r, notes);
    tile.type = static_cast<TileType>(r.I32());
    tile.subType = static_cast<TileType>(r.I32());
    tile.soundDelay = r.F32();
    tile.startTime = r.F32();
    tile.startTimeInTicks = r.F32();
    tile.durationInTicks = r.I32();
    tile.duration = r.F32();
    tile.score = r.I32();
    tile.duetNode = r.I32();
    data.tileList.push_back(std::move(tile));
  }

  if (r.Bool()) {
    data.dicNotePlay = std::make_shared<NotePlayMap>();
    // An entry takes at least 5 bytes: the 4-byte key index and the flag for its list.
    const uint32_t entries = r.Count(5);
    for (uint32_t k = 0; k < entries && r.ok; ++k) {
      const uint32_t key = r.U32();
      // This also refuses kNullRef, which is allowed inside lists but not as a key.
      if (key >= notes.size()) {
        r.ok = false;
        break;
      }
      NoteListPtr list;
      if (r.Bool()) list = std::make_shared<NoteList>(ReadRefs(r, notes));
      // emplace reports false when the key is already there. Encode writes each key once, so a
      // repeated key means a malformed payload.
      if (!data.dicNotePlay->emplace(notes[key], std::move(list)).second) r.ok = false;
    }
  }
  if (r.Bool()) data.dicDuetNote = std::make_shared<DuetMap>();

  // Earlier read failures all surface here, and leftover bytes count as a failure too. The partly
  // filled record is then dropped, so callers get a whole record or none.
  if (!r.ok || !r.AtEnd()) {
    Fail(error, "tile cache payload does not match its layout");
    return std::nullopt;
  }
  return data;
}

}  // namespace Vellora::KeyRush::TileCache
