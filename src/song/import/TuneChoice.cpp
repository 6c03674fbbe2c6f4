/*
 * Pairs note events into notes, picks one group of them as the tune, and can thin a tune to a
 * single voice. ChooseTune tests for the game's layout first; failing that, it groups the notes of
 * each track by channel and ranks the groups. SortTune puts notes in order of start, highest key
 * first within a chord, and HighestVoice relies on that order.
 */
#include "song/import/TuneChoice.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace Vellora::KeyRush::Import {
namespace {

void SortTune(std::vector<TuneNote>& notes) {
  std::stable_sort(notes.begin(), notes.end(), [](const TuneNote& a, const TuneNote& b) {
    return a.on != b.on ? a.on < b.on : a.key > b.key;
  });
}

}  // namespace

std::vector<TuneNote> TrackNotes(const Midi::Track& track) {
  std::vector<TuneNote> notes;
  std::map<std::pair<uint8_t, uint8_t>, std::vector<TuneNote>> pending;
  for (const Midi::Event& e : track.events) {
    if (e.kind == Midi::EventKind::NoteOn) {
      pending[{e.channel, e.note}].push_back({e.tick, e.tick, e.channel, e.note, e.velocity});
    } else if (e.kind == Midi::EventKind::NoteOff) {
      auto it = pending.find({e.channel, e.note});
      // A note-off with no open note is ignored, and a note-on that is never closed gives no note.
      if (it == pending.end() || it->second.empty()) continue;
      TuneNote n = it->second.back();
      it->second.pop_back();
      n.off = e.tick;
      notes.push_back(n);
    }
  }
  SortTune(notes);
  return notes;
}

bool IsGameLayout(const Midi::File& file) {
  if (file.tracks.size() != 2) return false;
  const auto all = TrackNotes(file.tracks[0]);
  const auto tune = TrackNotes(file.tracks[1]);
  if (tune.empty() || all.empty()) return false;
  // Just start and key are compared, so lengths, velocities and channels may differ between the
  // tracks. One tune note without a partner in track 0 rules the layout out.
  std::set<std::tuple<uint64_t, uint8_t>> starts;
  for (const TuneNote& n : all) starts.insert({n.on, n.key});
  return std::all_of(tune.begin(), tune.end(), [&](const TuneNote& n) { return starts.count({n.on, n.key}) > 0; });
}

std::optional<Tune> ChooseTune(const Midi::File& file) {
  if (IsGameLayout(file)) {
    Tune tune;
    tune.notes = TrackNotes(file.tracks[1]);
    tune.track = 1;
    tune.gameLayout = true;
    return tune;
  }
  struct Candidate {
    int track;
    uint8_t channel;
    std::vector<TuneNote> notes;
    size_t inRange = 0;
    double meanKey = 0;
  };
  std::vector<Candidate> candidates;
  std::map<uint8_t, std::set<int>> tracksOnChannel;
  for (size_t t = 0; t < file.tracks.size(); ++t) {
    std::map<uint8_t, std::vector<TuneNote>> byChannel;
    for (const TuneNote& n : TrackNotes(file.tracks[t])) byChannel[n.channel].push_back(n);
    for (auto& [channel, notes] : byChannel) {
      // Gathers the tracks that sound on a channel; ownsChannel is set when the tune's track is
      // alone in the set.
      tracksOnChannel[channel].insert(static_cast<int>(t));
      if (channel == kDrumChannel) continue;
      Candidate c{static_cast<int>(t), channel, std::move(notes)};
      double sum = 0;
      for (const TuneNote& n : c.notes) {
        sum += n.key;
        if (n.key >= kMelodyLow && n.key < kMelodyHigh) ++c.inRange;
      }
      // A group exists only once a note has been put into it, so the size is not zero.
      c.meanKey = sum / static_cast<double>(c.notes.size());
      candidates.push_back(std::move(c));
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Earlier tracks and channels win full ties: the list is in file order.
  auto best = std::max_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.inRange != b.inRange ? a.inRange < b.inRange : a.meanKey < b.meanKey;
  });
  Tune tune;
  tune.notes = std::move(best->notes);
  tune.track = best->track;
  tune.channel = best->channel;
  tune.ownsChannel = tracksOnChannel[best->channel].size() == 1;
  return tune;
}

std::vector<TuneNote> HighestVoice(const std::vector<TuneNote>& notes) {
  std::vector<TuneNote> line;
  // After key 72 held from tick 0 to 480, a key 60 at tick 240 is skipped, while a key 76 there
  // joins the line and the 72 keeps its full length.
  for (const TuneNote& n : notes) {
    if (!line.empty()) {
      const TuneNote& last = line.back();
      if (n.on == last.on) continue;                        // a lower note of the same chord
      if (n.on < last.off && n.key < last.key) continue;    // an inner voice under a held note
    }
    line.push_back(n);
  }
  return line;
}

}  // namespace Vellora::KeyRush::Import
