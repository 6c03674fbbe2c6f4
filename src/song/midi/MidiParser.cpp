#include "song/midi/MidiParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "song/midi/MidiFile.h"

namespace Vellora::KeyRush {
namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

struct Pending {
  uint64_t tick;
  uint8_t velocity;
};

// Pairs note-ons with note-offs by note number alone (the channel does not take part), last in
// first out, in the order of the note-offs. Until the tempo is known a note holds its start and
// length in ticks as floats, where the seconds go.
class TrackPairing {
 public:
  std::vector<NoteData> notes;

  void NoteOn(const Midi::EventView& e) { pending_[e.note].push_back({e.tick, e.velocity}); }
  void NoteOff(const Midi::EventView& e) {
    auto& stack = pending_[e.note];
    if (stack.empty()) return;  // nothing to close: the event says nothing
    const Pending on = stack.back();
    stack.pop_back();
    const uint64_t length = e.tick - on.tick;
    NoteData& note = notes.emplace_back();
    note.timeAppear = static_cast<float>(on.tick);
    note.nodeID = e.note;
    note.duration = length > 0 ? static_cast<float>(length) : 0.0f;
    note.durationInTick = static_cast<int32_t>(static_cast<uint32_t>(length));
    note.tickAppear = static_cast<int32_t>(static_cast<uint32_t>(on.tick));
    note.volume = static_cast<float>(on.velocity) / 127.0f;
  }

 private:
  std::array<std::vector<Pending>, 128> pending_;
};

}  // namespace

bool MidiParser::ParseNotesData(std::span<const uint8_t> bytes, MidiData& data,
                                const std::vector<int32_t>* tracksToParse, std::string* error) {
  auto layout = Midi::ReadLayout(bytes, error);
  if (!layout) return false;

  // One walk over every track: the first tempo and time signature of the file (tracks in order,
  // events in order) and the paired notes of the tracks asked for.
  std::optional<Midi::EventView> firstSignature, firstTempo;
  std::vector<std::pair<int32_t, std::vector<NoteData>>> paired;
  for (size_t t = 0; t < layout->tracks.size(); ++t) {
    const auto index = static_cast<int32_t>(t);
    const bool wanted =
        !tracksToParse || std::find(tracksToParse->begin(), tracksToParse->end(), index) != tracksToParse->end();
    Midi::TrackReader reader(layout->tracks[t], t);
    TrackPairing pairing;
    // A note takes at least six bytes of the chunk; room that is never written costs no memory.
    if (wanted) pairing.notes.reserve(std::max<size_t>(100, layout->tracks[t].size() / 6));
    Midi::EventView e;
    while (reader.Next(e)) {
      if (e.kind == Midi::EventKind::Meta) {
        if (e.metaType == Midi::kMetaTimeSignature && !firstSignature) firstSignature = e;
        if (e.metaType == Midi::kMetaTempo && !firstTempo) firstTempo = e;
      } else if (wanted) {
        if (e.kind == Midi::EventKind::NoteOn)
          pairing.NoteOn(e);
        else
          pairing.NoteOff(e);
      }
    }
    if (reader.Failed()) return Fail(error, reader.Error());
    if (wanted) paired.emplace_back(index, std::move(pairing.notes));
  }

  uint32_t microsecondsPerQuarter = 500000;
  uint32_t beatsPerMinute = 120;
  int32_t exponent = 2;

  if (firstSignature) {
    if (firstSignature->data.size() < 4) return Fail(error, "time signature event with fewer than 4 data bytes");
    exponent = firstSignature->data[1];
  }
  if (firstTempo) {
    const auto& d = firstTempo->data;
    if (d.size() < 3) return Fail(error, "tempo event with fewer than 3 data bytes");
    microsecondsPerQuarter = (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
    if (microsecondsPerQuarter == 0) return Fail(error, "tempo of 0 microseconds per quarter note");
    const uint32_t q = 60000000u / microsecondsPerQuarter;
    // Single precision, nearest with halves to even (the default rounding mode).
    const float product = std::ldexp(1.0f, exponent) * 0.25f * static_cast<float>(q);
    const float rounded = std::nearbyint(product);
    if (!std::isfinite(rounded) || rounded > static_cast<float>(std::numeric_limits<uint32_t>::max()))
      return Fail(error, "time signature denominator 2^" + std::to_string(exponent) + " is out of range");
    beatsPerMinute = static_cast<uint32_t>(rounded);
  }

  data.beatsPerMinute = static_cast<float>(beatsPerMinute);
  data.denominator = exponent;
  data.deltaTickPerQuarterNote = static_cast<float>(layout->division);
  data.notesData = {};

  const float secondsPerTick = (static_cast<float>(microsecondsPerQuarter) / 1000000.0f) /
                               static_cast<float>(layout->division);

  for (auto& [index, list] : paired) {
    for (NoteData& note : list) {
      note.timeAppear = secondsPerTick * note.timeAppear;
      note.duration = secondsPerTick * note.duration;
    }
    data.notesData[index] = ShareNoteBlock(std::move(list));
  }
  return true;
}

}  // namespace Vellora::KeyRush
