/*
 * Edits UTF-8 text while the field is the event system's selected element. Focus only asks for the
 * selection; focused_ is turned on in OnSelect. Each frame Update takes typed text, then
 * Backspace, then Return, and refreshes the label so that the caret blinks. Text enters through
 * AppendTyped alone, which keeps it well-formed and within the character limit.
 */
#include "platform/ui/TextInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/ui/UIEventSystem.h"

namespace platform {
namespace {

constexpr double kRepeatDelay = 0.5, kRepeatInterval = 0.05, kBlinkPeriod = 1.0;
constexpr double kTimeSlack = 1e-6;  // frame times are floats
constexpr const char* kCaret = "|";

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
size_t SequenceLength(const std::string& s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The leading bits give the length: 0xC3 starts two bytes, 0xE2 three. A continuation byte in
  // this place gives 0.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
  // Overlong forms, surrogates and values past U+10FFFF are not text.
  if (n == 2 && b < 0xc2) return 0;
  if (n == 3 && ((b == 0xe0 && byte(i + 1) < 0xa0) || (b == 0xed && byte(i + 1) >= 0xa0))) return 0;
  if (n == 4 && ((b == 0xf0 && byte(i + 1) < 0x90) || b > 0xf4 || (b == 0xf4 && byte(i + 1) >= 0x90))) return 0;
  return n;
}

size_t CodePointCount(const std::string& s) {
  size_t count = 0;
  // Continuation bytes are skipped, so a two-byte letter counts once; a separate combining accent
  // counts as a character of its own.
  for (unsigned char c : s)
    if ((c & 0xc0) != 0x80) ++count;
  return count;
}

void PopCodePoint(std::string& s) {
  // Removes continuation bytes from the end until the lead byte has gone too, so no partial
  // character is left behind.
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xc0) != 0x80) return;
  }
}

// Appends the well-formed, printable characters of `typed`, up to `limit` in all (0 = none).
bool AppendTyped(std::string& text, const std::string& typed, int limit) {
  bool changed = false;
  size_t count = CodePointCount(text);
  for (size_t i = 0; i < typed.size();) {
    size_t n = SequenceLength(typed, i);
    if (n == 0) {
      ++i;  // a stray byte: dropped
      continue;
    }
    unsigned char c = static_cast<unsigned char>(typed[i]);
    // Line breaks and tabs count as control characters and are dropped, which keeps the text on
    // one line.
    bool control = n == 1 && (c < 0x20 || c == 0x7f);
    if (!control && (limit <= 0 || count < static_cast<size_t>(limit))) {
      text.append(typed, i, n);
      ++count;
      changed = true;
    }
    i += n;
  }
  return changed;
}

}  // namespace

double TextInput::Now() const { return Engine::Current().time().realtimeSinceStartup(); }

void TextInput::SetText(std::string text) {
  text_.clear();
  // Does not raise onValueChanged; only edits made in Update do.
  AppendTyped(text_, text, limit_);
  RefreshLabel();
}

void TextInput::SetCharacterLimit(int limit) {
  limit_ = limit < 0 ? 0 : limit;
  if (limit_ > 0)
    while (CodePointCount(text_) > static_cast<size_t>(limit_)) PopCodePoint(text_);
  RefreshLabel();
}

void TextInput::SetTextLabel(Label* label) {
  label_ = label;
  RefreshLabel();
}

void TextInput::SetPlaceholder(Node* node) {
  placeholder_ = node;
  RefreshLabel();
}

void TextInput::Focus() {
  if (!interactable() || !isActiveAndEnabled()) return;
  UIEventSystem::Instance().SetSelected(this);
}

void TextInput::Unfocus() {
  // Existing() is used so that disabling a field does not create an event system. The flag is
  // cleared below in either case, even if another element holds the selection.
  if (UIEventSystem* es = UIEventSystem::Existing(); es && es->selected() == this) es->SetSelected(nullptr);
  focused_ = false;
  RefreshLabel();
}

void TextInput::OnSelect() {
  focused_ = true;
  caretSince_ = Now();
  RefreshLabel();
}

void TextInput::OnDeselect() {
  focused_ = false;
  RefreshLabel();
}

void TextInput::OnDisable() {
  Selectable::OnDisable();
  Unfocus();
}

bool TextInput::caretVisible() const {
  // Lit for the first half of each period: on at 1.3 seconds after the last edit, off at 1.7.
  return focused_ && std::fmod(Now() - caretSince_, kBlinkPeriod) < kBlinkPeriod / 2;
}

std::string TextInput::displayText() const { return caretVisible() ? text_ + kCaret : text_; }

void TextInput::Edited() {
  caretSince_ = Now();  // the caret stays lit while typing
  onValueChanged.Invoke(text_);
}

void TextInput::Update() {
  // Switching interactable off does not end the focus by itself, so it is noticed here before any
  // key is read.
  if (focused_ && !interactable()) Unfocus();
  if (focused_) {
    const Input& in = Engine::Current().input();
    if (AppendTyped(text_, in.textThisFrame(), limit_)) Edited();
    bool erase = false;
    if (in.GetKeyDown(Key::Backspace)) {
      erase = true;
      backspaceNext_ = Now() + kRepeatDelay;
    } else if (in.GetKey(Key::Backspace) && Now() + kTimeSlack >= backspaceNext_) {
      erase = true;
      // Held from time 0, the key repeats at 0.5, 0.55 and so on. If a repeat due at 0.55 is
      // handled at 2.0, the next is due at 1.95 instead of 0.60.
      backspaceNext_ = std::max(backspaceNext_ + kRepeatInterval, Now() - kRepeatInterval);  // steady, no burst after a stall
    }
    if (erase && !text_.empty()) {
      PopCodePoint(text_);
      Edited();
    }
    if (in.GetKeyDown(Key::Return)) {
      // The copy keeps the submitted text fixed whatever happens to the field meanwhile. Focus is
      // given up before the handlers run, so a handler may focus this or another field without
      // having it undone.
      std::string submitted = text_;
      if (!keepFocus_) Unfocus();
      onSubmit.Invoke(submitted);
    }
  }
  RefreshLabel();
}

void TextInput::RefreshLabel() {
  if (label_) label_->SetText(displayText());
  // The placeholder goes as soon as the field has focus, even while the text is still empty.
  if (placeholder_) placeholder_->SetActive(text_.empty() && !focused_);
}

}  // namespace platform
