#pragma once
// A label that shows a text of the localisation table by key and follows the language: it reads
// the text again whenever it is shown and when LanguageChanged arrives while it is shown.
#include <functional>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "ui/screens/BusSubscription.h"

namespace platform {
class Label;
}

namespace Vellora::KeyRush {

class LocalizedLabel : public platform::Component {
 public:
  // Turns the table's text into what the label shows (fills in "{0}" and the like).
  using Format = std::function<std::string(const std::string& text)>;

  LocalizedLabel(platform::Label& label, std::string key, Format format = {});

  const std::string& key() const { return key_; }
  void SetKey(std::string key);
  void SetFormat(Format format);
  // Keeps every language's text within `width`: the font shrinks from the label's size as far as
  // `minSize`, below which the text wraps onto more lines at that size.
  void FitWithin(float width, float minSize);
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLanguageChanged(const Utils::MessagePtr& message);

  platform::Label* label_;
  std::string key_;
  Format format_;
  float fitWidth_ = 0;
  float fitMinSize_ = 0;
  float fullSize_ = 0;
  BusSubscription languageChanged_{Utils::MessageBusType::LanguageChanged, this, &LocalizedLabel::OnLanguageChanged};
};

// "{0}" in `text` replaced by `value`, every time it occurs.
std::string FormatText(std::string text, const std::string& value);
// "{0}", "{1}", ... replaced by the values in order.
std::string FormatText(std::string text, const std::vector<std::string>& values);

}  // namespace Vellora::KeyRush
