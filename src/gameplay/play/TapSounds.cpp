/*
 * Turns tile hits and releases into timed note-ons and note-offs for the note player. SetSong
 * loads each tile's sounds, OnHit queues them in pending_, and Update passes whatever has come due
 * to Send, which keeps sounding_ in step with what the player was told. OnRelease and Stop end
 * notes early through the same Send. Update has to be called regularly, because later notes of a
 * tile wait in the queue until then.
 */
#include "gameplay/play/TapSounds.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/audio/NotePlayer.h"

namespace Uni {

namespace {
// Notes this close to the tile's start are the ones a hold keeps sounding.
constexpr float kHeldOffsetMs = 1;
}  // namespace

// Forgets sounding notes without sending their note-offs, so call Stop first if a run may still be
// sounding.
void TapSounds::SetSong(const Vellora::KeyRush::Import::ImportedSong* song, bool enabled) {
  tiles_.clear();
  passages_.clear();
  pending_.clear();
  sounding_.clear();
  enabled_ = enabled && song;
  if (!enabled_) return;
  std::map<int32_t, int> passageByKey;
  tiles_.reserve(song->notes.size());
  for (const auto& note : song->notes) {
    TileSounds tile{note.sounds, {}, -1};
    if (note.IsDuet()) {
      tile.second = note.duetSounds;
      // The first tile of a passage claims the next index and later ones reuse it: passages 7, 7,
      // 9 become 0, 0, 1.
      auto [it, added] = passageByKey.try_emplace(note.duetPassage, static_cast<int>(passages_.size()));
      if (added) {
        Vellora::KeyRush::PTDuetNote& passage = passages_.emplace_back();
        passage.location = note.duetPassage;
        // The two lists stay empty but must be separate objects, because SetFor tells the sets
        // apart by comparing pointers.
        passage.note1 = std::make_shared<Vellora::KeyRush::NoteList>();
        passage.note2 = std::make_shared<Vellora::KeyRush::NoteList>();
      }
      tile.passage = it->second;
    }
    tiles_.push_back(std::move(tile));
  }
}

// Asked once per hit, so all notes of one tile come from the same set.
const std::vector<Vellora::KeyRush::Import::TapSound>& TapSounds::SetFor(const TileSounds& tile, double now) {
  if (tile.passage < 0) return tile.first;
  Vellora::KeyRush::PTDuetNote& passage = passages_[static_cast<size_t>(tile.passage)];
  return passage.GetSuiableSoundPlay(now) == passage.note2 ? tile.second : tile.first;
}

void TapSounds::OnHit(platform::NotePlayer& player, int note, bool hold, double pressTime, double now) {
  if (!enabled_ || note < 0 || note >= static_cast<int>(tiles_.size())) return;
  for (const auto& s : SetFor(tiles_[static_cast<size_t>(note)], pressTime)) {
    // A press at 10.0 s with a 250 ms offset and 500 ms duration gives a note-on at 10.25 and a
    // note-off at 10.75. Negative offsets and durations count as 0.
    const double on = pressTime + std::max(0.f, s.offsetMs) / 1000.0;
    // A held note gets no queued note-off; OnRelease or Stop has to end it.
    const bool held = hold && s.offsetMs < kHeldOffsetMs;
    pending_.push_back({on, true, s.key, s.velocity, note, held});
    if (!held) pending_.push_back({on + std::max(0.f, s.durationMs) / 1000.0, false, s.key, 0, note, false});
  }
  // Sends the notes due at the press now instead of waiting for the next Update.
  Update(player, now);
}

void TapSounds::OnRelease(platform::NotePlayer& player, int note, double releaseTime, double now) {
  if (!enabled_) return;
  // Notes of the tile still to start never do; a note-off still to come stays with its note-on.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.note == note && p.on; }),
                 pending_.end());
  // Walks a copy, because Send erases from sounding_.
  for (const Pending& p : std::vector<Pending>(sounding_))
    if (p.note == note && p.held) Send(player, {std::min(releaseTime, now), false, p.key, 0, note, true}, now);
  // Must follow both steps above: a note-off whose note-on was dropped has no partner in sounding_
  // and goes too.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const Pending& p) {
                                  return p.note == note && !p.on &&
                                         std::none_of(sounding_.begin(), sounding_.end(), [&](const Pending& s) {
                                           return s.note == note && s.key == p.key;
                                         });
                                }),
                 pending_.end());
}

void TapSounds::Update(platform::NotePlayer& player, double now) {
  if (pending_.empty()) return;
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->at <= now) {
      due.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // Earliest first; at one instant a note-off before a note-on, so a repeated key sounds again.
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.at != b.at ? a.at < b.at : (!a.on && b.on);
  });
  for (const Pending& p : due) Send(player, p, now);
}

void TapSounds::Send(platform::NotePlayer& player, const Pending& p, double now) {
  const double ago = std::max(0.0, now - p.at);
  if (p.on) {
    player.NoteOn(kChannel, p.key, p.velocity, ago);
    sounding_.push_back(p);
    return;
  }
  // Matched by tile as well as key, since two tiles may sound the same key. With no match nothing
  // reaches the player.
  auto it = std::find_if(sounding_.begin(), sounding_.end(),
                         [&](const Pending& s) { return s.note == p.note && s.key == p.key; });
  if (it == sounding_.end()) return;
  sounding_.erase(it);
  player.NoteOff(kChannel, p.key, ago);
}

// Passes each note's own time as `now`, so the note-offs go out with a delay of 0.
void TapSounds::Stop(platform::NotePlayer& player) {
  pending_.clear();
  // At once: whatever was still to come is cut off now.
  for (const Pending& p : std::vector<Pending>(sounding_)) Send(player, {p.at, false, p.key, 0, p.note, p.held}, p.at);
  sounding_.clear();
}

}  // namespace Uni
