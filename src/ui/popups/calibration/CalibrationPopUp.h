#pragma once
// The audio calibration ("Calibration"), opened from the settings panel: a steady click at 100 BPM
// with a marker pulsing on each click; the player taps a lane key, the mouse or the screen on
// every click. After the warm-up and the counted taps it suggests the audio offset ("Use this"
// keeps it, "Cancel" or the back key leaves the old one), or says the taps were too uneven.
#include <vector>

#include "ui/popups/calibration/CalibrationMath.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class CalibrationPopUp : public SSController {
 public:
  static constexpr const char* kSceneName = "Calibration";
  static constexpr double kBeatSeconds = 0.6;      // 100 BPM
  static constexpr double kFirstBeatSeconds = 1.0;  // after opening

  // ---- scene references, set by the builder ----
  platform::Node* marker = nullptr;
  platform::Label* lbProgress = nullptr;
  platform::Label* lbResult = nullptr;
  platform::Node* btnUse = nullptr;
  platform::Node* btnAgain = nullptr;

  // Starts over: clicks from a second from now, no taps.
  void Restart();
  // A tap at real moment `time` (seconds on the engine clock).
  void Tap(double time);
  void UseResult();
  void Cancel();
  void OnKeyBack() override { Cancel(); }

  const CalibrationResult& result() const { return result_; }
  const std::vector<double>& deviations() const { return deviations_; }
  bool collecting() const { return collecting_; }

  void OnEnable() override;
  void Update() override;

 private:
  void ShowProgress();
  void Finish();

  std::vector<double> clicksHeard_;  // when each click reached the speaker (engine seconds)
  std::vector<double> deviations_;   // ms, each tap against its nearest click
  CalibrationResult result_;
  double nextBeat_ = 0;
  double pulse_ = 1;
  bool collecting_ = false;
};

void BuildCalibrationPopup(platform::Node& root);

}  // namespace Vellora::KeyRush
