/*
 * Keeps a label's text in step with a key, a format and the current language. Refresh does the
 * work: it fetches the text, formats it and, if a width was set, fits the font. The setters and
 * OnEnable all end in it, so a language change missed while disabled is caught up.
 */
#include "ui/screens/LocalizedLabel.h"

#include "app/data/Localization.h"
#include "platform/render/Label.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {

std::string FormatText(std::string text, const std::string& value) {
  static constexpr std::string_view kSlot = "{0}";
  // The search resumes behind the inserted value; a value that itself holds "{0}" would otherwise
  // loop forever.
  for (size_t at = text.find(kSlot); at != std::string::npos; at = text.find(kSlot, at + value.size()))
    text.replace(at, kSlot.size(), value);
  return text;
}

std::string FormatText(std::string text, const std::vector<std::string>& values) {
  // Slots go by number, not place, so a translation may reorder them: "{1}: {0}" with a, b gives
  // "b: a".
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string slot = "{" + std::to_string(i) + "}";
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + values[i].size()))
      text.replace(at, slot.size(), values[i]);
  }
  return text;
}

LocalizedLabel::LocalizedLabel(platform::Label& label, std::string key, Format format)
    : label_(&label), key_(std::move(key)), format_(std::move(format)) {}

void LocalizedLabel::SetKey(std::string key) {
  key_ = std::move(key);
  Refresh();
}

void LocalizedLabel::SetFormat(Format format) {
  format_ = std::move(format);
  Refresh();
}

void LocalizedLabel::FitWithin(float width, float minSize) {
  fitWidth_ = width;
  fitMinSize_ = minSize;
  // Refresh fits from this size, not the shrunken one, so a shorter text can grow back.
  fullSize_ = label_->fontSize();
  Refresh();
}

void LocalizedLabel::Refresh() {
  std::string text = Utils::Localization::Instance().Get(key_);
  label_->SetText(format_ ? format_(text) : std::move(text));
  if (fitWidth_ <= 0) return;
  const bool bold = label_->fontStyle() == platform::FontStyle::Bold;
  const float size = UiKit::FitFontSize(label_->text(), fitWidth_, fullSize_, bold);
  label_->SetFontSize(std::max(size, fitMinSize_));
  // With a minimum of 24, a fitted 30 stays on one line, while 18 becomes 24 and wraps.
  label_->SetMaxWidth(size < fitMinSize_ ? fitWidth_ : 0);
}

void LocalizedLabel::OnEnable() {
  languageChanged_.Set(true);
  Refresh();
}

void LocalizedLabel::OnDisable() { languageChanged_.Set(false); }
void LocalizedLabel::OnDestroy() { languageChanged_.Set(false); }

void LocalizedLabel::OnLanguageChanged(const Utils::MessagePtr&) { Refresh(); }

}  // namespace Vellora::KeyRush
