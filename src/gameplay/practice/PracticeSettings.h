#pragma once
// Practice: a run played slower (the pitch kept) that may keep to a section of the song. A
// practice run costs no life, pays no diamonds and saves no best score or star.
//
// The player asks for one run at a time (a `PracticeRun`, the gameplay screen's data); the
// settings say how the player practised last and, from the command line, that every run is
// practice.
#include <map>
#include <optional>
#include <string>

#include "song/catalog/SongDataModel.h"

namespace Uni {

// One practice run of one song, as the player asked for it.
struct PracticeRun {
  Vellora::KeyRush::SongPtr song;
  double speed = 1;
  // The section, in song seconds; both 0 for the whole song.
  double loopFromS = 0, loopToS = 0;
  // The section plays again each time it ends, until the player leaves.
  bool repeat = false;
};

struct PracticeSettings {
  static constexpr double kMinSpeed = 0.5;
  static constexpr double kMaxSpeed = 1.0;
  static constexpr double kSpeedStep = 0.05;

  // Every run that starts from now is practice (the command line's).
  bool active = false;
  // The speed of the last practice, or of every practice while `active`.
  double speed = 1;
  // The section, in song seconds; both 0 for the whole song.
  double loopFromS = 0, loopToS = 0;

  bool HasLoop() const { return loopToS > loopFromS; }
  // The speed in whole percent, for file names and labels.
  int SpeedPercent() const;
  // `s` on the 5 % steps from 0.5 to 1; nullopt outside that range.
  static std::optional<double> SnapSpeed(double s);
  // The speed the next practice takes: after a practice run one step faster (up to full speed),
  // else the speed last practised, or three quarters at first.
  static double NextSpeed(double current, bool afterPractice);

  // Where the player last failed in each song (song seconds), for a practice from there.
  std::map<std::string, double> lastMissS;

  static PracticeSettings& Instance();
};

}  // namespace Uni
