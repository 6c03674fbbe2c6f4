#pragma once
// "Import a MIDI file" under the player's own songs: the button opens a field for the file's
// path (the desktop's file chooser is not in the SDL this game builds on); Return or Import
// hands the file to the import queue, whose progress shows as for a file dropped on the window.
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Node;
class TextInput;
}  // namespace platform

namespace Vellora::KeyRush {

class ImportPathBar : public platform::Component {
 public:
  platform::Node* btnOpen = nullptr;
  platform::Node* fieldRow = nullptr;
  platform::TextInput* pathField = nullptr;

  void Open();
  void Close();
  // Queues the file the field names; false (nothing queued) for an empty field.
  bool Submit();

  // "~/x" is the home folder's x; a relative path is taken from the folder the game started in.
  static std::string ResolvePath(const std::string& typed);

  void OnDisable() override;
};

// Builds the bar under `list` (the "My songs" list), its centre `y` below the list's middle.
ImportPathBar& BuildImportPathBar(platform::Node& list, float y);

}  // namespace Vellora::KeyRush
