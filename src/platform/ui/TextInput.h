#pragma once
// A one-line text field: a click focuses it; while focused it takes the text typed each frame,
// Backspace (repeating while held) and Return, which raises onSubmit. Touching anything else
// takes the focus away. The text and a blinking caret are written to a Label.
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Signal.h"

namespace platform {

class Label;
class Node;

class TextInput : public Selectable {
 public:
  const std::string& text() const { return text_; }
  // Cut to the character limit; raises no onValueChanged.
  void SetText(std::string text);
  // In characters (code points); 0 = no limit.
  int characterLimit() const { return limit_; }
  void SetCharacterLimit(int limit);

  // Where the text and the caret show; it must live in this field's tree.
  void SetTextLabel(Label* label);
  // Shown while the field is empty and not focused (a hint such as "Type a command").
  void SetPlaceholder(Node* node);

  bool isFocused() const { return focused_; }
  void Focus();
  void Unfocus();
  // A console wants to type the next line straight away; a name field is done after Return.
  bool keepFocusOnSubmit() const { return keepFocus_; }
  void SetKeepFocusOnSubmit(bool keep) { keepFocus_ = keep; }

  bool caretVisible() const;
  // The text as shown: with the caret while focused and in its visible half-second.
  std::string displayText() const;

  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onSubmit;

  void Update() override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnDisable() override;

 protected:
  void OnClicked() override { Focus(); }

 private:
  void Edited();
  void RefreshLabel();
  double Now() const;

  std::string text_;
  int limit_ = 0;
  Label* label_ = nullptr;
  Node* placeholder_ = nullptr;
  bool focused_ = false;
  bool keepFocus_ = true;
  double caretSince_ = 0;
  double backspaceNext_ = 0;  // real time of the next repeat while Backspace is held
};

}  // namespace platform
