/*
 * Shows import results and progress in one panel that outlives screen changes. The import queue
 * calls a listener for a finished file; its outcome becomes a title and detail in messages_, and
 * Update, run per frame, takes them from there one at a time. Update polls the queue itself for
 * the file in work, so progress needs no listener. Finished messages go before progress, and the
 * panel hides when neither is left. Build must have run before Update, since Update uses the panel
 * unchecked.
 */
#include "ui/screens/ImportOverlay.h"

#include <filesystem>

#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "platform/ui/ProgressBar.h"
#include "song/import/ImportQueue.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

// Far from every screen, so its camera sees only the overlay, drawn after all others.
constexpr platform::Vec3 kPlace{40000, 0, 0};
constexpr float kCameraDepth = 1000;
// Above the home screen's bottom bar; over it while a popup shows, whose buttons sit lower down
// than the screens' and must stay in sight (the bar is behind the popup's shade then anyway).
constexpr float kPanelY = -600, kPanelYUnderPopup = -850;

std::string Text(const char* key) { return Utils::Localization::Instance().Get(key); }

// The first dash is the slot for the name: "Added -!" with "Song" gives "Added Song!". A text
// without a dash gets the name after a space.
std::string WithName(std::string text, const std::string& name) {
  if (auto dash = text.find('-'); dash != std::string::npos) return text.replace(dash, 1, name);
  return text + " " + name;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

ImportOverlay& ImportOverlay::Instance() {
  platform::Scene& scene = platform::Engine::Current().scene();
  if (auto* existing = scene.FindComponent<ImportOverlay>(true)) return *existing;
  platform::Node& root = scene.CreateNode("[ImportOverlay]");
  root.SetDontDestroyOnLoad(true);
  root.SetLocalPosition(kPlace);
  auto& overlay = root.AddComponent<ImportOverlay>();
  overlay.Build();
  return overlay;
}

void ImportOverlay::Build() {
  platform::Node& root = node();
  platform::Camera& camera = UiKit::ScreenCamera(root, platform::Color{0, 0, 0, 0});
  // Clearing nothing keeps the picture the earlier cameras drew around the panel.
  camera.SetClearFlags(platform::CameraClearFlags::Nothing);
  camera.SetDepth(kCameraDepth);
  panel = &UiKit::Card(root, "Panel", {0, kPanelY, UiDepth::kCard}, {1000, 200}, platform::Color::Rgb(0x1c1a3d, 0.96f), 36);
  lbTitle = &UiKit::Text(*panel, "lbTitle", {0, 44, -1}, "", 40, UiPalette::kText, true);
  lbTitle->SetMaxWidth(920);
  lbDetail = &UiKit::Text(*panel, "lbDetail", {0, -50, -1}, "", 32, UiPalette::kTextDim);
  lbDetail->SetMaxWidth(920);
  progress = &platform::ProgressBar::Create(*panel, "Progress", {900, 24}, platform::Color::Rgb(0x2d2960),
                                            UiPalette::kAccent, 12);
  progress->node().SetLocalPosition({0, -6, -1});
  // The panel is switched, not the root that carries this component.
  panel->SetActive(false);
  Import::ImportQueue::Instance().AddListener(this, [this](const Import::ImportResult& r) { OnImported(r); });
  listening_ = true;
}

void ImportOverlay::OnDestroy() {
  // listening_ is set once Build has registered, so an overlay destroyed before that has nothing
  // to remove.
  if (listening_ && platform::Engine::HasCurrent()) Import::ImportQueue::Instance().RemoveListener(this);
}

// Results wait in messages_ instead of going straight to the labels, so several that arrive
// together are shown in turn.
void ImportOverlay::OnImported(const Import::ImportResult& result) {
  const std::string title =
      result.song ? WithName(Text("import_done"), result.song->song.name) : Text(result.error.key.c_str());
  messages_.emplace_back(title, FileName(result.file));
}

void ImportOverlay::ShowMessage(const std::pair<std::string, std::string>& message) {
  lbTitle->SetText(message.first);
  lbDetail->SetText(message.second);
  progress->node().SetActive(false);
  panel->SetActive(true);
  // Zero starts the clock in Update; any value from zero up means a message holds the panel.
  messageAge_ = 0;
}

void ImportOverlay::Update() {
  const bool popup = SSSceneManager::HasInstance() && !SSSceneManager::Instance().PopUpStack().empty();
  const platform::Vec3 at = panel->localPosition();
  panel->SetLocalPosition({at.x, popup ? kPanelYUnderPopup : kPanelY, at.z});
  Import::ImportQueue& queue = Import::ImportQueue::Instance();
  const std::string current = queue.CurrentFile();
  if (messageAge_ >= 0) {
    messageAge_ += platform::Engine::Current().time().unscaledDeltaTime();
    const bool more = !messages_.empty() || !current.empty();
    // At 2 seconds a message yields if another result or import waits (limit 1.5), but stays if
    // nothing does (limit 4).
    if (messageAge_ < (more ? kShortMessageSeconds : kMessageSeconds)) return;
    // No return here: the same frame goes on to the next message, the progress or hiding, so no
    // stale text stays up.
    messageAge_ = -1;
  }
  if (!messages_.empty()) {
    ShowMessage(messages_.front());
    messages_.pop_front();
    return;
  }
  if (current.empty()) {
    panel->SetActive(false);
    return;
  }
  panel->SetActive(true);
  // ShowMessage switched the bar off, so progress has to switch it on again.
  progress->node().SetActive(true);
  progress->SetValue(queue.Progress());
  lbTitle->SetText(WithName(Text("import_progress"), FileName(current)));
  const int waiting = queue.Waiting();
  lbDetail->SetText(waiting > 0 ? WithName(Text("import_waiting"), std::to_string(waiting)) : "");
}

std::string ImportOverlay::Shown() const {
  if (!panel || !panel->activeSelf()) return {};
  return lbTitle->text();
}

}  // namespace Vellora::KeyRush
