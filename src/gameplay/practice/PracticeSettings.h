#pragma once
// Practice: the next runs play slower (the pitch kept) and may keep to a section of the song.
// A practice run costs no life, pays no diamonds and saves no best score or star.
#include <optional>
#include <string>

namespace Uni {

struct PracticeSettings {
  static constexpr double kMinSpeed = 0.5;
  static constexpr double kMaxSpeed = 1.0;
  static constexpr double kSpeedStep = 0.05;

  // Practice is on for the runs that start from now.
  bool active = false;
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

  static PracticeSettings& Instance();
};

}  // namespace Uni
