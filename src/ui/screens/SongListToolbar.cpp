// The row above the song lists: a search field that filters as the player types, and the sort and
// filter buttons. Typing on the song list starts a search without clicking the field first, and
// the back key clears a search before it leaves the panel.
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UIEventSystem.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/SongPreview.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

constexpr Vec2 kFieldSize{500, 84};
constexpr Vec2 kButtonSize{250, 84};
constexpr float kFieldX = -260, kSortX = 130, kFilterX = 400;
constexpr Color kButtonFace = Color::Rgb(0x3b2f8a);
constexpr int kSearchLimit = 40;

// Text typed while the song list is in front and nothing else takes it goes to the search. Added
// after the field, so it runs after the field has had its turn in the frame.
class SearchTyping : public platform::Component {
 public:
  SongListSceneController* owner = nullptr;

  void Update() override {
    platform::TextInput* field = owner ? owner->searchField : nullptr;
    const std::string& typed = platform::Engine::Current().input().textThisFrame();
    if (!field || field->isFocused() || typed.empty() || typed == " ") return;
    // Only the list itself: not under a popup, not while another field or a key chooser listens.
    if (!SSSceneManager::Instance().PopUpStack().empty() || GroupHomeSceneManager::Instance().keyCapture) return;
    if (platform::UIEventSystem* events = platform::UIEventSystem::Existing();
        events && dynamic_cast<platform::TextInput*>(events->selected()))
      return;
    field->Focus();
    owner->SetSearch(field->text() + typed);
  }
};

}  // namespace

void BuildSongListToolbar(Node& panel, SongListSceneController& controller, Vec3 at) {
  Node& bar = panel.AddChild("Toolbar");
  bar.SetLocalPosition(at);

  platform::TextInput& input =
      UiKit::TextField(bar, "Search", {kFieldX, 0, 0}, kFieldSize, "songlist_search", 34, kSearchLimit);
  input.SetText(SongListSceneController::Query().search);
  Node& field = input.node();
  SongListSceneController* owner = &controller;
  input.onValueChanged.Add([owner](const std::string& value) { owner->SetSearch(value); });
  controller.searchField = &input;
  field.AddComponent<SearchTyping>().owner = owner;

  UiButton sort = UiKit::MakeButton(bar, "btnSort", {kSortX, 0, 0}, kButtonSize, kButtonFace, " ", 30);
  UiKit::Localize(*sort.label, "songlist_sort",
                  [](const std::string& t) {
                    return FormatText(t, Utils::Localization::Instance().Get(SortTextKey(SongListSceneController::Query().sort)));
                  })
      .FitWithin(kButtonSize.x - 24, 18);
  sort.button->onClick.Add([owner] { owner->NextSort(); });
  controller.lbSort = sort.label;

  UiButton filter = UiKit::MakeButton(bar, "btnFilter", {kFilterX, 0, 0}, {kButtonSize.x - 10, kButtonSize.y},
                                      kButtonFace, " ", 30);
  UiKit::Localize(*filter.label, "songlist_filter",
                  [](const std::string& t) {
                    return FormatText(
                        t, Utils::Localization::Instance().Get(FilterTextKey(SongListSceneController::Query().filter)));
                  })
      .FitWithin(kButtonSize.x - 34, 18);
  filter.button->onClick.Add([owner] { owner->NextFilter(); });
  controller.lbFilter = filter.label;

  panel.AddComponent<SongPreview>().owner = owner;
}

}  // namespace Vellora::KeyRush
