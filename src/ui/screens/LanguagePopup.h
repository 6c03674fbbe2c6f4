#pragma once
// The language chooser ("Language"): one row per language the configuration offers, its flag and
// a mark on the language in force. Choosing a row switches the game's texts and announces it.
#include <functional>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "platform/ui/Trackable.h"
#include "ui/screens/BusSubscription.h"
#include "ui/stack/SSController.h"

namespace platform {
class Button;
class Label;
class Node;
class Sprite;
}  // namespace platform

namespace Vellora::KeyRush {

class ChooseLanguageItemView : public platform::Component, public platform::Trackable {
 public:
  static constexpr float kWidth = 400;
  static constexpr float kHeight = 112;
  static constexpr const char* kFlagFolder = "Ensign/";
  static constexpr float kFlagDownloadTimeout = 15;
  // The table row that holds each language's name in that language.
  static constexpr const char* kNativeNameKey = "lang_name";

  platform::Label* lbLanguage = nullptr;
  platform::Node* selected = nullptr;
  platform::Node* chooseLanuage = nullptr;
  platform::Button* btnChoose = nullptr;
  std::string language;
  platform::Sprite* flagIcon = nullptr;
  // Drawn over the flag while no picture is there: the language's letters.
  platform::Label* lbFlagCode = nullptr;

  // Builds a row's parts under `row` and attaches the view.
  static ChooseLanguageItemView& Build(platform::Node& row);

  void InitUI(const std::string& currLanguage, const std::string& myLanguage, const std::string& url);
  void LanguageSelected(bool isSelected);
  // The flag from an address, kept on the device after the first download.
  void DownloadIcon(const std::string& url);
  // `texture`: a picture the renderer finds by name (or by its path on the device).
  void UpdateFlagIcon(const std::string& texture);
  void Refesh(const std::string& currLanguage);
  void ChooseLanguageClick();

  bool IsSelected() const;
};

class ChooseLanguagePopUp : public SSController {
 public:
  std::vector<ChooseLanguageItemView*> listLanguage;
  // Makes one more row under `contan`.
  std::function<ChooseLanguageItemView&(platform::Node& contan, int index)> itemLanguage;
  platform::Node* contan = nullptr;

  void Init();
  void OnLanguageChanged(const Utils::MessagePtr& message);
  void SelectLanguageController(const std::string& language);
  void ClosePopUp();

  void OnEnableFS() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  BusSubscription languageChanged_{Utils::MessageBusType::LanguageChanged, this, &ChooseLanguagePopUp::OnLanguageChanged};
};

// "Language": the popup with its rows laid out two to a line.
void BuildLanguagePopup(platform::Node& root);

}  // namespace Vellora::KeyRush
