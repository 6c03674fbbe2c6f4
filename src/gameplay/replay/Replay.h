#pragma once
// One recorded run: what the play screen judged, frame by frame, and everything the run's outcome
// depends on besides (the song and its version, the speed, the audio offset, the lane seed), with
// the result it reached. Played back into the same play screen it re-judges to the same result.
// The file layout is described in docs/replay-format.md.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Uni {

struct ReplayEvent {
  enum class Kind : uint8_t {
    Start = 0,     // the start tile was tapped
    Press = 1,     // a finger landed on the field
    Lift = 2,      // a finger left it
    Continue = 3,  // the run was revived after a failure
    End = 4,       // the result screen was asked for
  };
  Kind kind = Kind::Press;
  // Frames of the run played before this event (paused frames do not count).
  uint32_t frame = 0;
  int32_t finger = 0;
  // Press: where the finger counted, in world units, and its height in the view (0 bottom, 1 top).
  float x = 0, y = 0, viewY = 0;
  // Press: its song time. Lift: its song time when the hold was credited up to it. Start: how late
  // in its frame the run started (ms; a battle's run starts at the room's moment).
  double ms = 0;
  bool hasMs = false;
  bool operator==(const ReplayEvent&) const = default;
};

// What the run reached, as its result screen showed it.
struct ReplayResult {
  int32_t score = 0;
  int32_t stars = 0;
  int32_t tilesHit = 0;
  int32_t notes = 0;
  int32_t perfect = 0, great = 0, cool = 0;
  double hitOffsetMeanMs = 0, hitOffsetSpreadMs = 0;
  bool operator==(const ReplayResult&) const = default;
};

struct Replay {
  static constexpr uint8_t kFormat = 1;
  // Headers larger than this are not ours.
  static constexpr uint32_t kMaxHeaderBytes = 16 * 1024;
  // Files larger than this are not read (a 3-minute song takes a few tens of KiB).
  static constexpr uint64_t kMaxFileBytes = 4u << 20;

  std::string storeID;
  std::string title;
  int32_t songVersion = 0;
  double speed = 1;
  bool practice = false;
  // Practice loop in song seconds; both 0 when the whole song was played.
  double loopFromS = 0, loopToS = 0;
  int32_t audioOffsetMs = 0;
  int32_t visualOffsetMs = 0;
  uint64_t laneSeed = 0;
  // The frame step the run was played at in seconds (1/60 headless), 0 for the window's own.
  double frameStep = 0;
  // When the run ended, "YYYY-MM-DD HH:MM:SS" of the game's calendar.
  std::string playedAt;
  ReplayResult result;
  std::vector<ReplayEvent> events;

  std::vector<uint8_t> Encode() const;
  // Empty with `error` set for anything that is not a whole replay of this format.
  static std::optional<Replay> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace Uni
