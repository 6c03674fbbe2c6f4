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
// first out, in the order of the note-offs. A note's start and length go into seconds at once when
// the tempo is known; until then they are kept in ticks as floats, and Convert finishes them.
class TrackPairing {
 public:
  std::vector<NoteData> notes;

  void NoteOn(const Midi::EventView& e) { pending_[e.note].push_back({e.tick, e.velocity}); }
  void NoteOff(const Midi::EventView& e, float secondsPerTick) {
    auto& stack = pending_[e.note];
    if (stack.empty()) return;  // nothing to close: the event says nothing
    const Pending on = stack.back();
    stack.pop_back();
    const uint64_t length = e.tick - on.tick;
    NoteData& note = notes.emplace_back();
    note.timeAppear = static_cast<float>(on.tick);
    note.nodeID = e.note;
    note.duration = length > 0 ? static_cast<float>(length) : 0.0f;
    if (secondsPerTick > 0) {
      note.timeAppear = secondsPerTick * note.timeAppear;
      note.duration = secondsPerTick * note.duration;
    } else {
      ++inTicks_;
    }
    note.durationInTick = static_cast<int32_t>(static_cast<uint32_t>(length));
    note.tickAppear = static_cast<int32_t>(static_cast<uint32_t>(on.tick));
    note.volume = static_cast<float>(on.velocity) / 127.0f;
  }

  // The notes made before the tempo was known are the first ones of the list.
  void Convert(float secondsPerTick) {
    for (size_t k = 0; k < inTicks_; ++k) {
      notes[k].timeAppear = secondsPerTick * notes[k].timeAppear;
      notes[k].duration = secondsPerTick * notes[k].duration;
    }
    inTicks_ = 0;
  }

 private:
  std::array<std::vector<Pending>, 128> pending_;
  size_t inTicks_ = 0;
};

// Seconds per tick for a tempo event's data and the division, in single precision.
float SecondsPerTick(uint32_t microsecondsPerQuarter, uint16_t division) {
  return (static_cast<float>(microsecondsPerQuarter) / 1000000.0f) / static_cast<float>(division);
}

uint32_t TempoOf(const Midi::EventView& e) {
  const auto& d = e.data;
  return d.size() < 3 ? 0 : (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
}

}  // namespace

bool MidiParser::ParseNotesData(std::span<const uint8_t> bytes, MidiData& data,
                                const std::vector<int32_t>* tracksToParse, std::string* error) {
  auto layout = Midi::ReadLayout(bytes, error);
  if (!layout) return false;

  // One walk over every track: the first tempo and time signature of the file (tracks in order,
  // events in order) and the paired notes of the tracks asked for.
  std::optional<Midi::EventView> firstSignature, firstTempo;
  // The first tempo in walk order is the file's tempo, so notes read after it are converted as
  // they are made. 0 until then (or for a tempo the checks below refuse).
  float secondsPerTick = 0;
  std::vector<std::pair<int32_t, TrackPairing>> paired;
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
        if (e.metaType == Midi::kMetaTempo && !firstTempo) {
          firstTempo = e;
          if (const uint32_t tempo = TempoOf(e)) secondsPerTick = SecondsPerTick(tempo, layout->division);
        }
      } else if (wanted) {
        if (e.kind == Midi::EventKind::NoteOn)
          pairing.NoteOn(e);
        else
          pairing.NoteOff(e, secondsPerTick);
      }
    }
    if (reader.Failed()) return Fail(error, reader.Error());
    if (wanted) paired.emplace_back(index, std::move(pairing));
  }

  uint32_t microsecondsPerQuarter = 500000;
  uint32_t beatsPerMinute = 120;
  int32_t exponent = 2;

  if (firstSignature) {
    if (firstSignature->data.size() < 4) return Fail(error, "time signature event with fewer than 4 data bytes");
    exponent = firstSignature->data[1];
  }
  if (firstTempo) {
    if (firstTempo->data.size() < 3) return Fail(error, "tempo event with fewer than 3 data bytes");
    microsecondsPerQuarter = TempoOf(*firstTempo);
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

  const float fileSecondsPerTick = SecondsPerTick(microsecondsPerQuarter, layout->division);
  for (auto& [index, pairing] : paired) {
    pairing.Convert(fileSecondsPerTick);
    data.notesData[index] = ShareNoteBlock(std::move(pairing.notes));
  }
  return true;
}

}  // namespace Vellora::KeyRush
