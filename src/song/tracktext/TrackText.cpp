/*
 * Turns songs written as compact text inside JSON into a level. The JSON is read into chapter
 * records, then the scores are rewritten so that groups survive splitting, cut into segments,
 * tokens and steps, and turned into notes. One PTConvertData collects the notes of all chapters:
 * part 0 of a chapter makes the view track, and later parts hang their sounds on those view notes
 * by tick, so part 0 has to run first. Clean-up passes then drop silent view notes and may close
 * gaps. Positions count in tiles; a tile lasts 0.5 s and spans 480 ticks.
 */
#include "song/tracktext/TrackText.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "song/tiles/TileBuilder.h"

namespace Vellora::KeyRush {
namespace {

// Calls `piece` with every non-empty piece of `text` between the separator characters, in order;
// the pieces are views into `text`.
template <class F>
void ForEachPiece(std::string_view text, std::string_view separators, F&& piece) {
  size_t start = 0;
  // The bound includes text.size() so that a separator at the very end leads to one more pass,
  // which finds an empty piece and skips it. Setting start one past the end after the last piece
  // is what stops the loop.
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) piece(text.substr(start, end - start));
    start = end + 1;
  }
}

size_t CountPieces(std::string_view text, std::string_view separators) {
  size_t count = 0;
  ForEachPiece(text, separators, [&](std::string_view) { ++count; });
  return count;
}

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The characters a token holds, so that most table rows are ruled out without a search.
class CharSet {
 public:
  explicit CharSet(std::string_view text) {
    // The cast matters for the word index: a plain char may be negative for bytes above 127 and
    // would index before the array.
    for (const char c : text) bits_[static_cast<unsigned char>(c) >> 6] |= uint64_t{1} << (c & 63);
  }
  bool MayHold(std::string_view part) const {
    for (const char c : part)
      if (!(bits_[static_cast<unsigned char>(c) >> 6] & (uint64_t{1} << (c & 63)))) return false;
    return true;
  }

 private:
  uint64_t bits_[4] = {};
};

bool Has(std::string_view text, const CharSet& chars, const char* part) {
  // A table row without a second spelling holds a null pointer there; it has to be tested before
  // it is turned into a view.
  return part && chars.MayHold(part) && Has(text, part);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search string is found at every position without moving start forward, so the loop
  // below would not end.
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  // Matches are taken left to right without overlap, and inserted text is not searched again, so a
  // replacement that contains the search string cannot loop.
  for (size_t pos; (pos = text.find(from, start)) != std::string::npos; start = pos + from.size()) {
    out.append(text, start, pos - start);
    out.append(to);
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

void RemoveAll(std::string& text, char c) { text.erase(std::remove(text.begin(), text.end(), c), text.end()); }

// Numbers of the file as the records hold them, without undefined conversions for huge values.
int32_t JsonInt(const nlohmann::json& j) {
  if (j.is_number_float()) return TruncToInt32(j.get<double>());
  if (j.is_number_unsigned()) return static_cast<int32_t>(j.get<uint64_t>());
  if (j.is_number_integer()) return static_cast<int32_t>(j.get<int64_t>());
  throw nlohmann::json::type_error::create(302, "type must be number, but is " + std::string(j.type_name()), &j);
}

double JsonNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw nlohmann::json::type_error::create(302, "type must be number, but is " + std::string(j.type_name()), &j);
  return j.get<double>();
}

std::vector<double> JsonNumbers(const nlohmann::json& j) {
  std::vector<double> out;
  for (const auto& v : j) out.push_back(JsonNumber(v));
  return out;
}

// Leaves the record's default in place when the key is absent or null. Looking up a key in a value
// that is not an object finds nothing, so such a value counts as having no keys instead of raising
// an error.
template <class F>
void IfPresent(const nlohmann::json& j, const char* key, F&& read) {
  if (auto it = j.find(key); it != j.end() && !it->is_null()) read(*it);
}

PTChapterData ReadChapter(const nlohmann::json& j) {
  PTChapterData c;
  IfPresent(j, "id", [&](const auto& v) { c.id = JsonInt(v); });
  IfPresent(j, "baseBeats", [&](const auto& v) { c.baseBeats = JsonNumber(v); });
  IfPresent(j, "scores", [&](const auto& v) { c.scores = v.template get<std::vector<std::string>>(); });
  IfPresent(j, "instruments", [&](const auto& v) { c.instruments = v.template get<std::vector<std::string>>(); });
  IfPresent(j, "alternatives", [&](const auto& v) { c.alternatives = v.template get<std::vector<std::string>>(); });
  IfPresent(j, "bpm", [&](const auto& v) { c.bpm = JsonNumber(v); });
  return c;
}

// Rest letters and their heights in tiles, before the chapter's factor. Rows are tried from the
// top and match anywhere in the token, so combinations have to stand above their parts: "ST" is 4
// + 2 = 6, but would read as 4 if the "S" row came first.
constexpr struct {
  const char* a;
  const char* b;
  float height;
} kRests[] = {
    {"R", nullptr, 8},    {"UTS", "STU", 7}, {"ST", "TS", 6}, {"SU", "US", 5}, {"SV", nullptr, 4.5f},
    {"S", nullptr, 4},    {"TUV", nullptr, 3.5f}, {"UT", "TU", 3}, {"TV", nullptr, 2.5f}, {"T", nullptr, 2},
    {"UV", nullptr, 1.5f}, {"U", nullptr, 1},  {"V", nullptr, 0.5f}, {"W", nullptr, 0.25f},
};

constexpr struct {
  const char* a;
  const char* b;
  float length;
} kLengths[] = {
    {"I", "JJ", 8},       {"JKL", "LKJ", 7}, {"JK", "KJ", 6},  {"JL", "LJ", 5},       {"JM", nullptr, 4.5f},
    {"J", nullptr, 4},    {"KLM", nullptr, 3.5f}, {"KL", "LK", 3}, {"KM", nullptr, 2.5f}, {"K", nullptr, 2},
    {"LM", nullptr, 1.5f}, {"L", nullptr, 1},  {"M", nullptr, 0.5f}, {"N", nullptr, 0.25f},
};

constexpr struct {
  const char* name;
  int32_t id;
} kDrums[] = {
    {"E-2", 3028},  {"F-2", 3029}, {"B-2", 3035}, {"C-1", 3036}, {"#C-1", 3037}, {"D-1", 3038}, {"F-1", 3041},
    {"G-1", 3043},  {"#G-1", 3044}, {"A-1", 3045}, {"a", 3057},   {"b", 3059},    {"c1", 3060},  {"#c1", 3061},
    {"d1", 3062},   {"#d1", 3063}, {"e1", 3064},  {"f", 3065},   {"g", 3067},    {"#a1", 3070},
};

// Pitch of a note name, or -1 when it is not one.
int32_t PitchOf(std::string_view name) {
  size_t p = 0;
  bool sharp = false;
  if (p < name.size() && name[p] == '#') {
    sharp = true;
    ++p;
  }
  if (p >= name.size()) return -1;
  const char letter = name[p];
  const std::string_view mark = name.substr(p + 1);
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  int32_t semitone;
  switch (lower) {
    case 'c': semitone = 0; break;
    case 'd': semitone = 2; break;
    case 'e': semitone = 4; break;
    case 'f': semitone = 5; break;
    case 'g': semitone = 7; break;
    case 'a': semitone = 9; break;
    case 'b': semitone = 11; break;
    default: return -1;
  }
  int32_t octave;
  if (letter >= 'A' && letter <= 'Z') {
    if (mark == "-1") octave = -1;
    else if (mark == "-2") octave = -2;
    else if (mark == "-3") octave = -3;
    else return -1;
  } else if (mark.empty()) {
    octave = 0;
  } else if (mark.size() == 1 && mark[0] >= '1' && mark[0] <= '5') {
    octave = mark[0] - '0';
  } else {
    return -1;
  }
  if (sharp && (lower == 'e' || lower == 'b')) return -1;
  return 48 + 12 * octave + semitone + (sharp ? 1 : 0);
}

// The tick of step m of n across a token of height h from tick t: t + h * m / n * 480, truncated.
// Heights are multiples of 0.25, so in 480ths of a unit it is a whole division; no rounding.
int32_t StepTick(int32_t t, float h, size_t m, size_t n) {
  const double quarters = std::round(static_cast<double>(h) * 4.0);
  // The test is written as a negated "within bounds" so that a NaN height also takes the
  // floating-point path, where the conversion gives 0. Heights that are not quarter multiples, or
  // are too large for the whole-number path, go there as well.
  if (!(std::abs(quarters - static_cast<double>(h) * 4.0) <= 1e-9 && std::abs(quarters) <= 1e6))
    return TruncToInt32(static_cast<double>(t) + static_cast<double>(h) * static_cast<double>(m) /
                                                     static_cast<double>(n) * 480.0);
  const auto span = static_cast<int64_t>(quarters) * 120 * static_cast<int64_t>(m);  // h * 480 * m
  // Sums before dividing, so the start tick and the offset are truncated once, together. With t =
  // 960, h = 1, m = 2, n = 3 this is (2880 + 960) / 3 = 1280. n must not be zero.
  const int64_t ticks = (int64_t{t} * static_cast<int64_t>(n) + span) / static_cast<int64_t>(n);
  return TruncToInt32(static_cast<double>(ticks));
}

}  // namespace

// All or nothing: a syntax error or a wrongly typed value anywhere ends in the handler below,
// which drops what was read so far and returns nullopt. The message is stored only when the caller
// passed a place for it.
std::optional<PTJsonData> ReadTrackTextJson(std::string_view text, std::string* error) {
  try {
    const auto j = nlohmann::json::parse(text);
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    PTJsonData data;
    IfPresent(j, "baseBpm", [&](const auto& v) { data.baseBpm = JsonInt(v); });
    IfPresent(j, "musics", [&](const auto& v) {
      if (!v.is_array()) throw nlohmann::json::type_error::create(302, "musics must be an array", &v);
      for (const auto& c : v) {
        if (!c.is_object()) throw nlohmann::json::type_error::create(302, "a chapter must be an object", &c);
        data.musics.push_back(ReadChapter(c));
      }
    });
    IfPresent(j, "audition", [&](const auto& v) {
      IfPresent(v, "start", [&](const auto& s) { data.audition.start = JsonNumbers(s); });
      IfPresent(v, "end", [&](const auto& e) { data.audition.end = JsonNumbers(e); });
    });
    return data;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// ---- FixString

std::string FixString(const std::string& fixString) {
  std::string s = fixString;
  ReplaceAll(s, "[", ":");
  RemoveAll(s, ']');
  RemoveAll(s, '(');
  RemoveAll(s, ')');
  // One round rewrites the first group and all exact repeats of it, so the limit counts distinct
  // groups, not groups. Text left with an open group after the limit is logged and returned as it
  // is.
  for (int round = 0; round < 101; ++round) {
    const size_t a = s.find('<');
    const size_t b = s.find('>');
    if (a == std::string::npos || b == std::string::npos || a >= b) return s;
    if (a == 0) break;  // a group needs the mark before its "<"
    // Starts one character before "<" and runs through ">". Taking the mark into the searched text
    // means that equal groups with different marks are handled in separate rounds.
    const std::string group = s.substr(a - 1, b - (a - 1) + 1);
    std::string copy = group;
    ReplaceAll(copy, "<", "=");
    RemoveAll(copy, '>');
    ReplaceAll(copy, ",", "$");
    ReplaceAll(s, group, copy);
  }
  const size_t a = s.find('<');
  const size_t b = s.find('>');
  if (a != std::string::npos && b != std::string::npos && a < b) platform::Log::Error("error Fix String");
  return s;
}

// ---- PTConvertData

int64_t PTConvertData::PlaceInView(const NotePtr& note) const {
  for (size_t k = trackView.size(); k-- > 0;)
    if (trackView[k] == note) return static_cast<int64_t>(k);
  return -1;
}

NoteList& PTConvertData::SoundsAt(size_t place) {
  // Grows to the current length of the view track, so place has to be an index into trackView.
  // Places added later have no entry until they get a sound, which is why readers check the size
  // first.
  if (viewSounds_.size() <= place) viewSounds_.resize(trackView.size());
  NoteListPtr& list = viewSounds_[place];
  if (!list) list = std::make_shared<NoteList>();
  return *list;
}

void PTConvertData::AddNote(const NotePtr& keyNode, const NotePtr& add) {
  if (const int64_t place = PlaceInView(keyNode); place >= 0) {
    NoteList& list = SoundsAt(static_cast<size_t>(place));
    // A silence creates the list but is not put into it. An empty list therefore marks a note that
    // has been given nothing audible, and Soundless treats it like a missing one.
    if (add->nodeID != kNoteSilence) list.push_back(add);
    return;
  }
  auto& list = (*dicNotePlay)[keyNode];
  if (!list) list = std::make_shared<NoteList>();
  if (add->nodeID != kNoteSilence) list->push_back(add);
}

const NoteListPtr* PTConvertData::KeptSoundsAt(size_t place) const {
  return place < viewSounds_.size() && viewSounds_[place] ? &viewSounds_[place] : nullptr;
}

// The pointers borrow the lists and do not keep them alive. They outlast FinishSoundTable because
// moving a shared pointer leaves the list it owns where it is.
std::vector<const NoteList*> PTConvertData::SoundListsOfView() const {
  std::vector<const NoteList*> lists(trackView.size());
  for (size_t k = 0; k < trackView.size(); ++k) {
    if (const NoteListPtr* kept = KeptSoundsAt(k))
      lists[k] = kept->get();
    else if (auto it = dicNotePlay->find(trackView[k]); it != dicNotePlay->end())
      lists[k] = it->second.get();
  }
  return lists;
}

NoteListPtr PTConvertData::SoundsOf(const NotePtr& note) const {
  if (const int64_t place = PlaceInView(note); place >= 0)
    if (const NoteListPtr* kept = KeptSoundsAt(static_cast<size_t>(place))) return *kept;
  auto it = dicNotePlay->find(note);
  return it == dicNotePlay->end() ? nullptr : it->second;
}

// Hands the lists kept by place over to the table keyed by note. It pairs entry k with
// trackView[k], so it has to run before view notes are erased or moved away.
void PTConvertData::FinishSoundTable() {
  // The lists may reach less far than the view track when its last notes got no sound, so only the
  // shared range is walked.
  const size_t places = std::min(trackView.size(), viewSounds_.size());
  const auto lists = static_cast<size_t>(
      std::count_if(viewSounds_.begin(), viewSounds_.begin() + static_cast<std::ptrdiff_t>(places),
                    [](const NoteListPtr& list) { return list != nullptr; }));
  dicNotePlay->reserve(dicNotePlay->size() + lists);
  // Moved, not copied: a long song's lists are out of the cache by now, and a copy would touch
  // every one of them twice more (its count up now, down when this is destroyed).
  for (size_t k = 0; k < places; ++k)
    if (viewSounds_[k]) dicNotePlay->emplace(trackView[k], std::move(viewSounds_[k]));
  viewSounds_.clear();
}

// Finds the view note a tick belongs to: the first one exactly on it, else one that lies before it
// while its successor lies after it. With ticks 0, 480, 480, 960, tick 480 gives index 1 and tick
// 700 gives index 2. The last note takes everything from its own tick on; -1 means that no note
// qualifies.
int64_t PTConvertData::FindViewNoteByScan(int32_t tick) const {
  const size_t n = trackView.size();
  for (size_t v = 0; v < n; ++v) {
    const int32_t here = trackView[v]->tickAppear;
    if (v + 1 < n) {
      if (here == tick || (here < tick && trackView[v + 1]->tickAppear > tick)) return static_cast<int64_t>(v);
    } else if (here <= tick) {
      return static_cast<int64_t>(v);
    }
  }
  return -1;
}

int64_t PTConvertData::FindViewNoteIndexed(int32_t tick) {
  // A view track shorter than the cached ticks means that notes were removed, so the cache starts
  // afresh. A tick changed in place is not noticed: view ticks have to stay fixed while sounds are
  // still being attached.
  if (viewTicks_.size() > trackView.size()) {
    viewTicks_.clear();
    inOrder_ = true;
  }
  // Only notes appended since the last call are read, so the whole cache is built in linear time.
  // Once a tick runs backwards the flag stays false, and later calls go straight to the scan,
  // since a binary search needs sorted ticks.
  for (size_t k = viewTicks_.size(); inOrder_ && k < trackView.size(); ++k) {
    viewTicks_.push_back(trackView[k]->tickAppear);
    if (k > 0 && viewTicks_[k] < viewTicks_[k - 1]) inOrder_ = false;
  }
  if (!inOrder_) return FindViewNoteByScan(tick);
  const size_t n = viewTicks_.size();
  if (n == 0) return -1;
  // In a track in tick order the scan stops at the first note of that tick, else at the last note
  // before it; the binary search lands on the same note.
  const size_t p = static_cast<size_t>(std::lower_bound(viewTicks_.begin(), viewTicks_.end(), tick) - viewTicks_.begin());
  if (p < n && viewTicks_[p] == tick) return static_cast<int64_t>(p);
  // No view note starts at or before this tick, so there is none to hang the sound on.
  if (p == 0) return -1;
  return static_cast<int64_t>(p - 1);
}

// Attaches a sound to the view note that covers its tick. The view note has to be in the track
// already; when none covers the tick, the sound is logged and dropped from the lists.
void PTConvertData::AddSubForViewNote(const NotePtr& noteAdd) {
  const int64_t v =
      search == ViewNoteSearch::Scan ? FindViewNoteByScan(noteAdd->tickAppear) : FindViewNoteIndexed(noteAdd->tickAppear);
  if (v < 0) {
    platform::Log::Error("DDDDD:Super error");
    return;
  }
  NoteList& list = SoundsAt(static_cast<size_t>(v));
  if (noteAdd->nodeID != kNoteSilence) list.push_back(noteAdd);
}

NotePtr PTConvertData::NewNote(float timeAppear, int32_t nodeID, float duration, int32_t durationInTick,
                               int32_t tickAppear, int32_t indexId, float volume) {
  if (!noteStore_) noteStore_ = std::make_shared<std::deque<NoteData>>();
  NoteData& note = noteStore_->emplace_back(timeAppear, nodeID, duration, durationInTick, tickAppear, indexId, volume);
  // The pointer shares ownership of the whole store while pointing at one note, which saves an
  // allocation for each note's control block. Any surviving note therefore keeps all of them
  // alive. Appending to a deque does not move its elements, so earlier pointers stay valid.
  return NotePtr(noteStore_, &note);
}

void PTConvertData::AddNoteDuetCache(int32_t location, int32_t index, const NoteListPtr& note) {
  // The entry is keyed by start tick. Index 0 fills note1 and any other index note2, so a third
  // alternative replaces the second.
  auto [it, inserted] = dicDuetNote->try_emplace(location);
  if (inserted) it->second.location = location;
  if (index == 0)
    it->second.note1 = note;
  else
    it->second.note2 = note;
}

// ---- PTInfoData

PTTrackData& PTInfoData::AddTrackData(std::vector<std::string> _instrumentType, std::vector<std::string> content,
                                      int32_t coff) {
  PTTrackData track;
  track.instrumentType = std::move(_instrumentType);
  track.instumentContent = std::move(content);
  track.coff = coff;
  listTrack.push_back(std::move(track));
  return listTrack.back();
}

// ---- PTTrackData

int32_t PTTrackData::convertStringToNoteId(std::string_view instrucment, std::string_view note) {
  // Has to come before the test for "bass", which also matches this name.
  if (Has(instrucment, "bass2")) {
    const int32_t pitch = PitchOf(note);
    if (pitch >= 35 && pitch <= 75) return 2000 + pitch;
    platform::Log::Error("Super Error Bass2:" + std::string(note));
    return kNoteUnknown;
  }
  if (Has(instrucment, "bass")) {
    const int32_t pitch = PitchOf(note);
    if (pitch >= 40 && pitch <= 75) return 1000 + pitch;
    platform::Log::Error("Super Error Bass1:" + std::string(note));
    return kNoteUnknown;
  }
  if (Has(instrucment, "drum")) {
    for (const auto& d : kDrums)
      if (note == d.name) return d.id;
    platform::Log::Error("Super Error Note Drum:" + std::string(note));
    return kNoteUnknown;
  }
  const int32_t pitch = PitchOf(note);
  if (pitch >= 12 && pitch <= 108) return pitch;
  platform::Log::Error("Super Error Note:" + std::string(note));
  return kNoteUnknown;
}

void PTTrackData::ConvertToNote(std::vector<std::vector<int32_t>>& id, std::string_view text,
                                std::string_view instrucment) {
  ForEachPiece(text, ".", [&](std::string_view name) { id.push_back({convertStringToNoteId(instrucment, name)}); });
}

std::optional<InfoANote> PTTrackData::GetNoteInfo(std::string_view instrucment, std::string_view text,
                                                  int32_t coff) {
  TokenSteps token;
  if (!ReadToken(instrucment, text, coff, token)) return std::nullopt;
  InfoANote info;
  // Wraps each step's id in a list of its own, so the result has one inner list per step.
  for (const int32_t id : token.ids) info.id.push_back({id});
  info.height = token.height;
  info.isMute = token.isMute;
  info.isContinuous = token.isContinuous;
  return info;
}

// Splits a token into sound ids, a height and the way the ids are played. isContinuous means that
// the steps follow one another across the height; otherwise they start together as a chord. On
// false the ids are empty, but the other fields still hold the previous token's values, so callers
// must not use them.
bool PTTrackData::ReadToken(std::string_view instrument, std::string_view text, int32_t coff, TokenSteps& out) {
  out.ids.clear();
  const float c = static_cast<float>(coff);
  const CharSet chars(text);
  // Rests are tested first and win over everything else: a rest letter anywhere makes the whole
  // token one silent step, and no colon is needed.
  for (const auto& rest : kRests) {
    if (Has(text, chars, rest.a) || Has(text, chars, rest.b)) {
      out.ids.push_back(kNoteSilence);
      out.height = rest.height * c;
      out.isMute = true;
      out.isContinuous = false;
      return true;
    }
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    platform::Log::Error("Error:" + std::string(text));
    return false;
  }
  const std::string_view notes = text.substr(0, colon);
  // Stays 0 when no length letter is found. The token then has no height, and AnalyticsOneNote
  // moves on by one tile instead.
  float b = 0;
  for (const auto& row : kLengths) {
    if (Has(text, chars, row.a) || Has(text, chars, row.b)) {
      b = row.length;
      break;
    }
  }

  out.height = b * c;
  out.isMute = false;
  out.isContinuous = true;
  // One step per dot-separated name of a piece.
  auto addNames = [&](std::string_view piece) {
    ForEachPiece(piece, ".", [&](std::string_view name) { out.ids.push_back(convertStringToNoteId(instrument, name)); });
  };
  if (Has(notes, "^") || Has(notes, "&")) {
    // The names are repeated by the written length before the chapter's factor, plus one.
    // "c1^e1:K" has length 2, so the pair is played 3 times and a closing silence makes 7 steps.
    const int32_t repeats = TruncToInt32(static_cast<double>(b) + 1);
    for (int32_t r = 0; r < repeats; ++r) ForEachPiece(notes, "^&", addNames);
    out.ids.push_back(kNoteSilence);
  } else if (Has(notes, "@")) {
    // Every piece, then silent steps for the slots the pieces leave empty.
    const int32_t slots = TruncToInt32(static_cast<double>(b * c));
    const auto pieces = static_cast<int64_t>(CountPieces(notes, "@"));
    ForEachPiece(notes, "@", addNames);
    for (int64_t k = pieces; k < slots; ++k) out.ids.push_back(kNoteSilence);
  } else if (Has(notes, "~") || Has(notes, "%")) {
    // Only one of the two marks separates the names, and "~" has precedence. The silence at the
    // end takes a full step, so two names each get a third of the height.
    ForEachPiece(notes, Has(notes, "~") ? "~" : "%", addNames);
    out.ids.push_back(kNoteSilence);
  } else {
    addNames(notes);
    out.isContinuous = false;
  }
  return true;
}

// Makes one full-length note per step for trackPlay and attaches what is heard to view notes. For
// a chord these are the same notes; for a continuous token extra notes, spread over the height,
// carry the sound. viewMade is shared between calls so that several alternatives can use a single
// view note.
void PTTrackData::AddTokenNotes(PTConvertData& cd, const TokenSteps& token, float x, int32_t t, bool isTrackView,
                                bool isEndLine, bool oneViewNote, bool& viewMade) {
  const float h = token.height;
  const float tpt = cd.timePerTiles;
  const size_t n = token.ids.size();
  for (size_t m = 0; m < n; ++m) {
    const int32_t id = token.ids[m];
    // durationInTick holds milliseconds here: one tile at 0.5 s gives 500. CloseGaps relies on
    // that unit.
    auto note = cd.NewNote(x * tpt, id, h * tpt, TruncToInt32(h * tpt * 1000), t, t, 1.0f);
    if (m == 0 && isTrackView && !(oneViewNote && viewMade)) {
      viewMade = true;
      note->isEndLine = isEndLine;
      // The note has to be in the view track before any sound is attached, because both attaching
      // methods look it up there.
      cd.trackView.push_back(note);
      if (!token.isContinuous) cd.AddNote(note, note);
    } else if (!token.isContinuous) {
      // Note ids of the other instruments end at 2075, so this bound singles out the drum table. A
      // 500 ms drum note becomes 1250 ms.
      if (id >= 3001) {  // drum sounds ring longer than they are written
        note->duration *= 2.5f;
        note->durationInTick = TruncToInt32(static_cast<double>(note->durationInTick) * 2.5);
      }
      cd.AddSubForViewNote(note);
    }
    cd.trackPlay.push_back(std::move(note));
    if (token.isContinuous) {
      const float fm = static_cast<float>(m);
      const float fn = static_cast<float>(n);
      // With x = 0, h = 2, four steps and 0.5 s per tile, step 1 starts at 0.25 s, lasts 0.25 s
      // and gets tick 240. The tick is filled in afterwards by StepTick, and has to be set before
      // the note is attached by it.
      auto step = cd.NewNote(x * tpt + h * tpt * fm / fn, id, (h / fn) * tpt, TruncToInt32((h / fn) * tpt * 1000), 0,
                             0, 1.0f);
      step->tickAppear = step->indexId = StepTick(t, h, m, n);
      cd.AddSubForViewNote(step);
    }
  }
}

float PTTrackData::PlainToken(PTConvertData& cd, std::string_view text, std::string_view instrument, float x,
                              bool isTrackView, bool isEndLine) {
  if (!ReadToken(instrument, text, coff, token_)) return x;  // logged; the next token takes the following step
  // Only the whole part of x enters the tick, while timeAppear keeps the fraction: at x = 2.5 the
  // tick is 960 and the time 1.25 s. Notes within the same tile thus share a tick.
  const int32_t t = TruncToInt32(std::trunc(static_cast<double>(x)) * 480.0);
  bool viewMade = false;
  AddTokenNotes(cd, token_, x, t, isTrackView, isEndLine, false, viewMade);
  return x + token_.height;
}

// Makes a view note for each readable alternative, all at the same tick, and stores their sound
// lists in the duet table. Heights are raised to at least one tile for the view notes. In a part
// other than the first, only play notes are made and the position moves on by one tile.
float PTTrackData::DuetToken(PTConvertData& cd, std::string_view right, std::string_view instrument, float x,
                             bool isTrackView, bool isEndLine) {
  const float tpt = cd.timePerTiles;
  const int32_t t = TruncToInt32(static_cast<double>(x) * 480.0);
  NotePtr firstView;
  float lastHeight = 0;
  size_t k = 0;
  ForEachPiece(right, "$", [&](std::string_view alternative) {
    // Counted before the token is read, so an unreadable alternative still uses up its index and
    // the following ones keep theirs.
    const size_t index = k++;
    if (!ReadToken(instrument, alternative, coff, token_)) return;
    const float h = token_.height;
    lastHeight = h;
    for (size_t m = 0; m < token_.ids.size(); ++m) {
      const float hp = h < 0.51f ? 1.0f : h;
      auto play = cd.NewNote(x * tpt, token_.ids[m], hp * tpt, TruncToInt32(hp * tpt * 1000), t, t, 1.0f);
      cd.trackPlay.push_back(play);
      if (m != 0 || !isTrackView) continue;
      const float hv = std::max(h, 1.0f);
      auto view = cd.NewNote(x * tpt, token_.ids[0], hv * tpt, TruncToInt32(hv * tpt * 1000), t, t, 1.0f);
      view->duetNode = 1;
      view->nodeID = kNoteDuetView;
      view->isEndLine = isEndLine;
      cd.trackView.push_back(view);
      if (index == 0) {
        cd.AddNote(view, play);
        firstView = view;
      } else {
        if (firstView) {
          // The first view note plays the later alternatives after its own sound: with height 1
          // and index 1 the delay is 0.5 s. Only the time moves; the tick stays on the shared
          // start.
          play->timeAppear += h * static_cast<float>(index) * tpt;
          cd.AddNote(firstView, play);
        }
        cd.AddNote(view, view);
      }
      // Comes after AddNote, which creates the list that is looked up here.
      cd.AddNoteDuetCache(t, static_cast<int32_t>(index), cd.SoundsOf(view));
    }
  });
  return isTrackView ? x + std::max(lastHeight, 1.0f) : x + 1;
}

// Plays all alternatives from one start under a single view note. The first readable alternative
// makes that note and sets how far the position moves: for "6=c1:K$e1:J" it advances 2 tiles,
// although the second alternative is 4 long. Without a view note it advances one tile.
float PTTrackData::VariantToken(PTConvertData& cd, std::string_view right, std::string_view instrument, float x,
                                bool isTrackView, bool isEndLine) {
  const int32_t t = TruncToInt32(static_cast<double>(x) * 480.0);
  bool viewMade = false;
  float viewHeight = 0;
  ForEachPiece(right, "$", [&](std::string_view alternative) {
    platform::Log::Error("loai thu 6:" + std::string(alternative));
    if (!ReadToken(instrument, alternative, coff, token_)) return;
    const bool before = viewMade;
    AddTokenNotes(cd, token_, x, t, isTrackView, isEndLine, true, viewMade);
    if (viewMade && !before) viewHeight = token_.height;
  });
  return viewMade ? x + viewHeight : x + 1;
}

float PTTrackData::AnalyticsOneNote(PTConvertData& convertData, std::string_view text, std::string_view instrument,
                                    float nodeIndex, bool isTrackView, bool isEndLine) {
  const float x = nodeIndex;
  // The pieces between "=" marks; only a token of exactly two, left=right, is a pair.
  std::string_view pieces[2];
  size_t count = 0;
  // Empty pieces are not counted, so "=c1:K" has one piece and is read as a plain token. Pieces
  // past the second are counted but not kept, since such a token is passed on whole.
  ForEachPiece(text, "=", [&](std::string_view piece) {
    if (count < 2) pieces[count] = piece;
    ++count;
  });
  float next;
  if (count == 2) {
    if (Has(pieces[0], "5"))
      next = DuetToken(convertData, pieces[1], instrument, x, isTrackView, isEndLine);
    else if (Has(pieces[0], "6"))
      next = VariantToken(convertData, pieces[1], instrument, x, isTrackView, isEndLine);
    else
      next = x;
  } else {
    next = PlainToken(convertData, text, instrument, x, isTrackView, isEndLine);
  }
  // Guarantees that a token takes up room even if it was unreadable, had no height or had an
  // unknown mark; the tokens after it would otherwise land on the same position.
  return next == x ? x + 1 : next;
}

// Lays out one chapter from startIndex and returns where the next one begins: the end of part 0,
// rounded up to a whole tile. Other parts may run longer without affecting it. A chapter without
// segments in part 0 returns startIndex unchanged.
int32_t PTTrackData::ConvertTrackToNote(PTConvertData& convertData, int32_t startIndex, int32_t typePI) {
  // Start of every segment number met so far; each part numbers its segments from 0, so the
  // numbers met are always 0 to size - 1.
  std::vector<float> segmentStart;
  std::vector<std::string_view> tokens;
  int32_t result = startIndex;
  const size_t parts = std::min(instumentContent.size(), instrumentType.size());
  for (size_t k = 0; k < parts; ++k) {
    float x = static_cast<float>(startIndex);
    size_t s = 0;
    ForEachPiece(instumentContent[k], ";", [&](std::string_view segment) {
      // The first part to reach a segment records its start, and later parts jump there, so that
      // they line up again even if their previous segment was shorter or longer. If segment 1 was
      // recorded at 4, a part that stopped at 3 resumes at 4. With typePI 3 or 4 each part runs on
      // from its own rounded position instead.
      if (s == segmentStart.size())
        segmentStart.push_back(std::ceil(x));
      else if (typePI == 3 || typePI == 4)
        x = std::ceil(x);
      else
        x = segmentStart[s];
      ++s;
      tokens.clear();
      // The tokens are gathered first because the last one has to be recognised: the first and
      // last token of a segment are marked as line ends.
      ForEachPiece(segment, ",", [&](std::string_view token) { tokens.push_back(token); });
      for (size_t j = 0; j < tokens.size(); ++j)
        x = AnalyticsOneNote(convertData, tokens[j], instrumentType[k], x, k == 0, j == 0 || j + 1 == tokens.size());
      if (k == 0) result = TruncToInt32(std::ceil(static_cast<double>(x)));
    });
  }
  return result;
}

// ---- decoding

namespace {

// The view track with each view note's sound list (null when it has none) beside it, so that the
// clean-up passes look each list up once.
struct ViewWithSounds {
  NoteList& view;
  std::vector<const NoteList*> sounds;

  bool Soundless(size_t k) const {
    const NoteList* list = sounds[k];
    // A missing list, an empty one and one holding only silences all count as soundless; all_of is
    // true for an empty list.
    return !list || std::all_of(list->begin(), list->end(), [](const NotePtr& n) { return n->nodeID == kNoteSilence; });
  }
  template <class Pred>
  void EraseIf(Pred drop) {
    size_t kept = 0;
    for (size_t k = 0; k < view.size(); ++k) {
      if (drop(k)) continue;
      view[kept] = std::move(view[k]);
      sounds[kept] = sounds[k];
      ++kept;
    }
    view.resize(kept);
    sounds.resize(kept);
  }
};

// Pulls later notes forward over pauses of at least 500 ms. Notes that share an indexId move as
// one group; indexId itself is not shifted, so the grouping survives the changed ticks.
void CloseGaps(ViewWithSounds& track) {
  auto& view = track.view;
  int32_t shift = 0;
  size_t i = 0;
  while (i + 1 < view.size()) {
    const NotePtr& a = view[i];
    size_t groupEnd = i + 2;
    while (groupEnd < view.size() && view[groupEnd]->indexId == view[i + 1]->indexId) ++groupEnd;
    // The note at i has been moved already, but the next group has not, so the gap contains the
    // earlier shift and replaces it instead of being added. A note from 0 to 0.5 s followed by one
    // at 1.5 s gives 1000, moving that one to 0.5 s; the next, at 2.0 s, gives 2000 - 500 - 500 =
    // 1000 again and goes to 1.0 s.
    const int64_t gap = static_cast<int64_t>(TruncToInt32(static_cast<double>(view[i + 1]->timeAppear) * 1000)) -
                        a->durationInTick - TruncToInt32(static_cast<double>(a->timeAppear) * 1000);
    if (gap >= 500) shift = TruncToInt32(static_cast<double>(gap));
    const float seconds = static_cast<float>(shift) / 1000.0f;
    // Two tiles of 480 ticks pass in a second, so 1000 ms are 960 ticks. The product is formed in
    // 64 bits because it could overflow 32.
    const auto ticks = static_cast<int32_t>(static_cast<int64_t>(shift) * 960 / 1000);
    for (size_t g = i + 1; g < groupEnd; ++g) {
      const NotePtr& moved = view[g];
      moved->timeAppear -= seconds;
      moved->tickAppear = WrapAdd(moved->tickAppear, -ticks);
      if (const NoteList* sounds = track.sounds[g]) {
        for (const NotePtr& sound : *sounds) {
          // A view note can be in its own sound list and has been shifted just above; without this
          // test it would move twice.
          if (sound == moved) continue;
          sound->timeAppear -= seconds;
          sound->tickAppear = WrapAdd(sound->tickAppear, -ticks);
        }
      }
    }
    // Goes on from the last note of the group just moved, so the next gap is measured from there.
    i += groupEnd - (i + 1);
  }
}

}  // namespace

LevelPtr DecodeTrackText(const PTJsonData& json, SongPtr song, int32_t typePI, std::string* error,
                         ViewNoteSearch search) {
  auto fail = [error](std::string message) -> LevelPtr {
    if (error) *error = std::move(message);
    return nullptr;
  };
  // The tempo is a divisor further down, so zero is refused before any work is done.
  if (json.baseBpm == 0) return fail("baseBpm is 0: the song has no tempo");

  PTInfoData info;
  for (size_t c = 0; c < json.musics.size(); ++c) {
    const PTChapterData& chapter = json.musics[c];
    // A chapter that names no instruments gets a piano for each score. A given list has to match
    // the scores in number, since scores and instruments are paired by index.
    std::vector<std::string> instruments =
        chapter.instruments ? *chapter.instruments : std::vector<std::string>(chapter.scores.size(), "piano");
    if (instruments.size() != chapter.scores.size())
      return fail("chapter " + std::to_string(c) + " has " + std::to_string(chapter.scores.size()) + " scores but " +
                  std::to_string(instruments.size()) + " instruments");
    std::vector<std::string> content(instruments.size());
    for (size_t k = 0; k < content.size(); ++k) {
      if (!chapter.scores[k].empty() && chapter.scores[k].front() == '<')
        return fail("chapter " + std::to_string(c) + " score " + std::to_string(k) +
                    " begins with \"<\": a group needs a mark before it");
      content[k] = FixString(chapter.scores[k]);
    }
    // Chapters with a beat below 0.5 have all token heights doubled.
    info.AddTrackData(std::move(instruments), std::move(content), chapter.baseBeats < 0.5 ? 2 : 1);
  }

  PTConvertData cd;
  cd.timePerTiles = 0.5f;
  cd.search = search;
  int32_t startIndex = 0;
  // All chapters write into the same cd, each starting on the tile where the previous one ended.
  for (auto& track : info.listTrack) startIndex = track.ConvertTrackToNote(cd, startIndex, typePI);

  const bool keepsEndLines = typePI == 1 || typePI == 3;
  // The sound lists are looked up while view positions still match; the table is then completed
  // before EraseIf shifts those positions.
  ViewWithSounds track{cd.trackView, cd.SoundListsOfView()};
  cd.FinishSoundTable();
  // For typePI 1 and 3 silent notes at line ends stay for now, because CloseGaps measures pauses
  // between the remaining view notes. They are removed once the gaps are closed.
  track.EraseIf([&](size_t k) { return track.Soundless(k) && (!keepsEndLines || !track.view[k]->isEndLine); });
  if (keepsEndLines) {
    CloseGaps(track);
    track.EraseIf([&](size_t k) { return track.Soundless(k); });
  }

  auto level = std::make_shared<LevelDataModel>();
  level->songData = std::move(song);
  level->noteData = std::make_shared<NoteList>(std::move(cd.trackView));
  // Both fields share one list, so sorting or changing it through one is seen through the other.
  // The sounds behind each view note are reached through dicNotePlay.
  level->playbackData = level->noteData;
  level->dicNotePlay = cd.dicNotePlay;
  level->dicDuetNote = cd.dicDuetNote;
  level->BPM = static_cast<float>(json.baseBpm);
  // Truncated twice: at 120 beats per minute a beat is 500 ms, and 500 * 4 / 3 gives 666. The
  // tempo affects this value and BPM only; note times were laid out at a fixed 0.5 s per tile.
  const int32_t msPerBeat = TruncToInt32(60.0f / static_cast<float>(json.baseBpm) * 1000.0f);
  level->tickPerQuarterNote = static_cast<int32_t>(static_cast<int64_t>(msPerBeat) * 4 / 3);
  level->denominator = 2;
  return level;
}

}  // namespace Vellora::KeyRush
