#include "song/midi/MidiParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "song/midi/MidiFile.h"

namespace Vellora::KeyRush {
namespace {

const Midi::Event* FirstMeta(const Midi::File& file, uint8_t type) {
  for (const auto& track : file.tracks)
    for (const auto& e : track.events)
      if (e.kind == Midi::EventKind::Meta && e.metaType == type) return &e;
  return nullptr;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

bool MidiParser::ParseNotesData(std::span<const uint8_t> bytes, MidiData& data,
                                const std::vector<int32_t>* tracksToParse, std::string* error) {
  auto file = Midi::ReadFile(bytes, error);
  if (!file) return false;

  uint32_t microsecondsPerQuarter = 500000;
  uint32_t beatsPerMinute = 120;
  int32_t exponent = 2;

  if (const auto* sig = FirstMeta(*file, Midi::kMetaTimeSignature)) {
    if (sig->data.size() < 4) return Fail(error, "time signature event with fewer than 4 data bytes");
    exponent = sig->data[1];
  }
  if (const auto* tempo = FirstMeta(*file, Midi::kMetaTempo)) {
    if (tempo->data.size() < 3) return Fail(error, "tempo event with fewer than 3 data bytes");
    microsecondsPerQuarter = (uint32_t{tempo->data[0]} << 16) | (uint32_t{tempo->data[1]} << 8) | tempo->data[2];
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
  data.deltaTickPerQuarterNote = static_cast<float>(file->division);
  data.notesData = {};

  const float secondsPerTick = (static_cast<float>(microsecondsPerQuarter) / 1000000.0f) /
                               static_cast<float>(file->division);

  struct Pending {
    uint64_t tick;
    uint8_t velocity;
  };
  for (size_t t = 0; t < file->tracks.size(); ++t) {
    const auto index = static_cast<int32_t>(t);
    if (tracksToParse && std::find(tracksToParse->begin(), tracksToParse->end(), index) == tracksToParse->end())
      continue;
    NoteList notes;
    notes.reserve(100);
    // Keyed by note number alone: the channel does not take part in the pairing.
    std::array<std::vector<Pending>, 128> pending;
    for (const auto& e : file->tracks[t].events) {
      if (e.kind == Midi::EventKind::NoteOn) {
        pending[e.note].push_back({e.tick, e.velocity});
      } else if (e.kind == Midi::EventKind::NoteOff) {
        auto& stack = pending[e.note];
        if (stack.empty()) continue;  // nothing to close: the event says nothing
        const Pending on = stack.back();
        stack.pop_back();
        const uint64_t length = e.tick - on.tick;
        auto note = MakeNote();
        note->timeAppear = secondsPerTick * static_cast<float>(on.tick);
        note->nodeID = e.note;
        note->duration = length > 0 ? secondsPerTick * static_cast<float>(length) : 0.0f;
        note->durationInTick = static_cast<int32_t>(static_cast<uint32_t>(length));
        note->tickAppear = static_cast<int32_t>(static_cast<uint32_t>(on.tick));
        note->volume = static_cast<float>(on.velocity) / 127.0f;
        notes.push_back(std::move(note));
      }
    }
    data.notesData[index] = std::move(notes);
  }
  return true;
}

}  // namespace Vellora::KeyRush
