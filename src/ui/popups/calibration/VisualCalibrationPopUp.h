#pragma once
// The visual calibration ("VisualCalibration"), opened from the settings panel: a steady click at
// 100 BPM and a flash meant to light up with each click. The player moves the slider (or steps it
// with - and +) until flash and click come together; the slider's value is how much later than
// the game draws it this display shows a picture. "Use this" keeps it as the visual offset,
// "Cancel" or the back key leaves the old one.
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
class Slider;
}  // namespace platform

namespace Vellora::KeyRush {

class VisualCalibrationPopUp : public SSController {
 public:
  static constexpr const char* kSceneName = "VisualCalibration";
  static constexpr double kBeatSeconds = 0.6;       // 100 BPM
  static constexpr double kFirstBeatSeconds = 1.0;  // heard this long after opening
  static constexpr double kFlashSeconds = 0.1;

  // ---- scene references, set by the builder ----
  platform::Node* flash = nullptr;
  platform::Label* lbValue = nullptr;
  platform::Slider* slider = nullptr;
  platform::Node* btnUse = nullptr;
  platform::Node* btnCancel = nullptr;
  platform::Node* btnUp = nullptr;

  // The offset being tried, ms: the flash is drawn that much before its click is heard.
  int trialMs() const { return trialMs_; }
  // Kept to the setting's steps and range; the slider follows.
  void SetTrialMs(int ms);
  void Step(int direction);
  void UseResult();
  void Cancel();
  void OnKeyBack() override { Cancel(); }
  bool FlashLit() const { return lit_; }

  void OnEnable() override;
  void Update() override;

 private:
  void ShowValue();
  double HeardAt(int beat) const { return firstHeard_ + kBeatSeconds * beat; }

  int trialMs_ = 0;
  double firstHeard_ = 0;
  int nextClick_ = 0;
  bool lit_ = false;
};

void BuildVisualCalibrationPopup(platform::Node& root);

}  // namespace Vellora::KeyRush
