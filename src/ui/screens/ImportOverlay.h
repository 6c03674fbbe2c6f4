#pragma once
// Over every screen while the player's files are imported: which file, a progress bar and how
// many wait; then, for a few seconds, the song that was added or why a file could not be.
#include <deque>
#include <string>
#include <utility>

#include "platform/core/Component.h"

namespace platform {
class Label;
class Node;
class ProgressBar;
}  // namespace platform

namespace Vellora::KeyRush {

namespace Import {
struct ImportResult;
}

class ImportOverlay : public platform::Component {
 public:
  static constexpr float kMessageSeconds = 4;
  // A message gives way to the next one, or to the next import, after this long.
  static constexpr float kShortMessageSeconds = 1.5f;

  // The overlay, made on first use on a node that outlives screen changes.
  static ImportOverlay& Instance();

  platform::Node* panel = nullptr;
  platform::Label* lbTitle = nullptr;
  platform::Label* lbDetail = nullptr;
  platform::ProgressBar* progress = nullptr;

  // What the panel says now; empty when it is hidden.
  std::string Shown() const;

  void Update() override;
  void OnDestroy() override;

 private:
  void OnImported(const Import::ImportResult& result);
  void Build();

  void ShowMessage(const std::pair<std::string, std::string>& message);

  std::deque<std::pair<std::string, std::string>> messages_;  // title, detail
  float messageAge_ = -1;  // seconds the message shown has been up; -1: none
  bool listening_ = false;
};

}  // namespace Vellora::KeyRush
