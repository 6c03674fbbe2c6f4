/*
 * Gathers log lines from any thread, shows them in a developer window and runs the commands typed
 * or tapped there. The hook added in Start puts lines into a mutex-guarded inbox; on the game
 * thread Drain moves them to listLog, and FillLogView rebuilds the visible entries from that list,
 * newest first. Update redraws an open window when the number of lines has changed. Awake must run
 * before Start, since it makes the inbox and the nodes. The window can be switched by the tool or
 * from outside, and isShow keeps both paths in step.
 */
#include "devtools/gm/GMTool.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "devtools/console/ConsoleCommands.h"
#include "devtools/gm/GMCommand.h"
#include "devtools/gm/RichText.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {

// Lines reach the log from any thread; they wait here until the game thread takes them.
struct GMTool::Capture {
  // Guards inbox and filling. The log hook takes it too, so nothing may be logged while it is
  // held, or the thread would wait for itself.
  std::mutex mutex;
  std::vector<LogInfo> inbox;
  // While the view is filled, lines the filling itself logs are not kept; lines other threads log
  // meanwhile are.
  std::optional<std::thread::id> filling;
};

namespace {

using platform::Color;
using platform::Vec2;
using platform::Vec3;

constexpr float kHalfWidth = 540, kHalfHeight = 960;
constexpr float kTopBarHeight = 220, kBottomBarHeight = 230;
// The layout is 1080 by 1920 units around the origin with y upwards. The log area runs from 960 -
// 220 = 740 down to -960 + 230 = -730, which makes it 1470 high.
constexpr float kAreaTop = kHalfHeight - kTopBarHeight;
constexpr float kAreaBottom = -kHalfHeight + kBottomBarHeight;
constexpr float kAreaHeight = kAreaTop - kAreaBottom;
constexpr float kContentMargin = 20;
constexpr float kMinContentHeight = 10;
constexpr float kButtonFont = 34;
constexpr const char* kSeparator = "\n-------------------------";
constexpr const char* kLimitShow = "\n... (limit show)";
constexpr size_t kShowLimit = 1001;  // texts this long or longer are cut
constexpr size_t kWindowStart = 1000, kWindowLength = 999;

// Far to near inside the window.
constexpr float kZPanel = 5, kZEntries = 0, kZBar = -2;

constexpr Color kPanel{0.035f, 0.035f, 0.06f, 0.97f};
constexpr Color kBar{0.09f, 0.09f, 0.15f, 1};
constexpr Color kButton{0.2f, 0.2f, 0.32f, 1};
constexpr Color kButtonAccent{0.16f, 0.42f, 0.58f, 1};
constexpr Color kMark{0.3f, 0.85f, 1.0f, 1};
constexpr Color kText{0.95f, 0.95f, 0.97f, 1};
constexpr Color kTextDim{0.55f, 0.55f, 0.62f, 1};
constexpr Color kSeparatorColor{0.42f, 0.42f, 0.5f, 1};

// Gives only the opening tag; EntryText adds the closing one. Levels without a case of their own
// are shown in white.
const char* ColorTag(platform::LogLevel level) {
  switch (level) {
    case platform::LogLevel::Exception: return "<color=magenta>";
    case platform::LogLevel::Error: return "<color=red>";
    case platform::LogLevel::Warning: return "<color=yellow>";
    default: return "<color=white>";
  }
}

// The window node tells the tool when something else (the navigation's debug overlay) shows or
// hides it.
class GMWindowSync : public platform::Component {
 public:
  // Null until Build sets it and again after the tool's OnDestroy; while it is null, enabling and
  // disabling are ignored.
  GMTool* tool = nullptr;
  void OnEnable() override {
    if (tool) tool->OnWindowActivated(true);
  }
  void OnDisable() override {
    if (tool) tool->OnWindowActivated(false);
  }
};

// Dragging the log area scrolls the entries.
class GMLogScroll : public platform::PointerTarget {
 public:
  GMTool* tool = nullptr;
  bool ReceivesDrag() const override { return true; }
  // Dragging up raises the scroll position, and PlaceContent adds that to the content's y, so the
  // entries follow the pointer. SetScrollPosition stops the movement at both ends.
  void OnDrag(const platform::PointerEvent& e) override {
    if (tool) tool->SetScrollPosition(tool->scrollPosition() + e.worldDelta.y);
  }
};

// One shown entry: its text as built, drawn as plain lines grouped by colour.
class GMLogEntry : public platform::Component {
 public:
  std::string text;
  float height = 0;

  // Splits the text into coloured lines and adds labels for them under this node. Call it once per
  // entry: labels from an earlier call would stay. The style label lends its font size, width and
  // sorting order.
  void Set(std::string richText, const platform::Label& style) {
    text = richText.empty() ? " " : std::move(richText);
    const float line = style.fontSize();
    std::vector<RichLine> lines = RichTextLines(text, GMTool::kWrapColumns, kSeparatorColor);
    // The font size serves as the line height, here and in the placing below. Blank lines count,
    // so FillLogView can stack entries by this height alone.
    height = static_cast<float>(lines.size()) * line;
    // One label per run of lines of one colour; blank lines at a run's ends only take room.
    size_t i = 0;
    while (i < lines.size()) {
      size_t end = i;
      while (end < lines.size() && lines[end].color == lines[i].color) ++end;
      // The run is narrowed from both ends to its lines with text. If all are blank, first meets
      // last and no label is made.
      size_t first = i, last = end;
      while (first < last && lines[first].text.empty()) ++first;
      while (last > first && lines[last - 1].text.empty()) --last;
      if (first < last) {
        std::string block;
        for (size_t k = first; k < last; ++k) block += (k > first ? "\n" : "") + lines[k].text;
        platform::Node& n = node().AddChild("Lines");
        const float middle = (static_cast<float>(first) + static_cast<float>(last - first) / 2) * line;
        n.SetLocalPosition({0, -middle, 0});
        auto& label = n.AddComponent<platform::Label>(std::move(block), line, lines[i].color, platform::TextAlign::Left);
        // Wide enough that the drawing never wraps again: the lines are already cut.
        label.SetMaxWidth(style.maxWidth());
        label.SetSortingOrder(style.sortingOrder());
      }
      i = end;
    }
  }
};

class FpsCounter : public platform::Component {
 public:
  platform::Label* label = nullptr;
  // Counting starts afresh on each showing; otherwise the time spent hidden would drag the first
  // value down.
  void OnEnable() override {
    const auto& time = platform::Engine::Current().time();
    since_ = time.realtimeSinceStartup();
    frames_ = 0;
    if (label) label->SetText("FPS --");
  }
  void Update() override {
    ++frames_;
    const double now = platform::Engine::Current().time().realtimeSinceStartup();
    // A value covers at least half a second, which keeps the number readable. With 30 frames in
    // 0.5 seconds it is 60; adding 0.5 before the cast rounds to the nearest whole number.
    if (now - since_ < 0.5 || !label) return;
    const double fps = frames_ / (now - since_);
    label->SetText("FPS " + std::to_string(static_cast<int>(fps + 0.5)));
    since_ = now;
    frames_ = 0;
  }

 private:
  double since_ = 0;
  int frames_ = 0;
};

platform::Sprite& AddSprite(platform::Node& node, Vec2 size, Color color, float corner = 0) {
  return node.AddComponent<platform::Sprite>(size, color, corner);
}

}  // namespace

// ---- capture and state ----

GMCommand* GMTool::cmdInstance() { return ExistingGmCommands(); }

GMCommand& GMTool::GetCommands() { return EnsureGmCommands(); }

// Takes in waiting lines first, so the caller sees what was logged up to now and not just up to
// the last frame.
const std::vector<LogInfo>& GMTool::ListLog() {
  Drain();
  return listLog;
}

void GMTool::Drain() {
  if (!capture_) return;
  std::vector<LogInfo> arrived;
  {
    std::lock_guard lock(capture_->mutex);
    // Swapping keeps the lock short: logging threads wait only for this, not for the moves into
    // listLog, which the game thread alone does.
    arrived.swap(capture_->inbox);
  }
  for (LogInfo& info : arrived) listLog.push_back(std::move(info));
}

void GMTool::Awake() {
  node().SetDontDestroyOnLoad(true);
  node().SetLocalPosition(kWorldOrigin);
  // Must exist before Start, which gives the hook its own share of it, and before FillLogView,
  // which locks it without a null check.
  capture_ = std::make_shared<Capture>();
  Build();
}

void GMTool::Start() {
  EnsureGmCommands();
  // The hook holds the inbox, not the tool: a line logged on another thread while the tool goes
  // away lands in an inbox nobody reads.
  std::shared_ptr<Capture> capture = capture_;
  hook_ = platform::Log::AddHook([capture](const platform::LogEntry& entry) {
    std::lock_guard lock(capture->mutex);
    // With no filling under way the optional is empty and unequal to every thread id, so the line
    // is kept. During a filling only lines from the filling thread are dropped.
    if (capture->filling != std::this_thread::get_id()) capture->inbox.push_back({entry.message, {}, entry.level});
  });
  SceneManager::Instance().SetGmCommand(objShowGM);
  // Remembers that the window was handed over, so OnDestroy takes it back only if Start got this
  // far.
  registered_ = true;
}

void GMTool::Update() {
  Drain();
  // Comparing counts avoids rebuilding the labels every frame. Clear relies on it as well: after
  // 12 drawn lines the list holds 0, and the next Update empties an open view.
  if (isShow && static_cast<int32_t>(listLog.size()) != cacheLength) FillLogView();
}

void GMTool::OnDestroy() {
  if (hook_) platform::Log::RemoveHook(hook_);
  hook_ = 0;
  // The window node can still be disabled during teardown; without the tool pointer its sync
  // component no longer calls back here.
  if (objShowGM)
    if (auto* sync = objShowGM->GetComponent<GMWindowSync>()) sync->tool = nullptr;
  if (registered_ && SceneManager::HasInstance()) SceneManager::Instance().SetGmCommand(nullptr);
}

// ---- window ----

void GMTool::ShowGM(bool show) {
  // Set before the nodes are switched: activating objShowGM calls OnWindowActivated, which then
  // finds the flag already matching and returns.
  isShow = show;
  if (objHideGM) objHideGM->SetActive(!show);
  if (objShowGM) objShowGM->SetActive(show);
  if (show && inputField) inputField->Focus();
}

void GMTool::OnWindowActivated(bool active) {
  // Only a change made from outside gets past this line. It then does the rest of what ShowGM and
  // Open do, apart from focusing the input field.
  if (active == isShow) return;
  isShow = active;
  if (objHideGM) objHideGM->SetActive(!active);
  if (active) FillLogView();
}

void GMTool::Open() {
  ShowGM(true);
  // ShowGM does not fill the view, and its change of isShow keeps OnWindowActivated from doing so,
  // hence the explicit call.
  FillLogView();
}

void GMTool::Back() { ShowGM(false); }

void GMTool::ProcessGM() {
  if (!isUseGM) return;
  const float t = static_cast<float>(platform::Engine::Current().time().realtimeSinceStartup());
  // Three quick presses open the window. The first, after a pause, sets the count to 0, the second
  // makes it 1 and the third 2. Each gap is measured from the press before, and a gap of
  // kQuickPress or longer starts over.
  if (t - lastTimePress < kQuickPress) {
    lastTimePress = t;
    ++timePress;
    if (timePress >= 2) {
      ShowGM(true);
      FillLogView();
      // Moves the last press far into the past, so the next one normally counts as the first of a
      // new series.
      lastTimePress = 0;
    }
  } else {
    lastTimePress = t;
    timePress = 0;
  }
}

void GMTool::Command() {
  const std::string input = inputField ? inputField->text() : std::string();
  if (input.empty()) {
    platform::Log::Info("Input command are empty");
    return;
  }
  // The provider has to be registered before the lookup, or the typed names would not be found.
  // The answer goes to the log and so comes back into this window through the hook.
  EnsureGmCommands();
  platform::Log::Warning(Utils::ConsoleCommands::Instance().ExecuteCommand(input));
}

namespace {
// Takes the same route as a typed line, so the quick buttons go through the same name lookup and
// parameter parsing.
void RunLine(const char* line) {
  EnsureGmCommands();
  platform::Log::Warning(Utils::ConsoleCommands::Instance().ExecuteCommand(line));
}
}  // namespace

void GMTool::Add1000Exp() { RunLine("exp 1000"); }
void GMTool::Add1000Diamonds() { RunLine("gem 1000"); }
void GMTool::Autoplay() { RunLine("auto"); }
void GMTool::OpenInterstitial() { RunLine("ad"); }

void GMTool::Clear() {
  // Lines still in the inbox are taken in first; otherwise the next Drain would bring them back
  // after the clearing.
  Drain();
  listLog.clear();
}

void GMTool::ShowFull() {
  isShowLogFull = true;
  RefreshMarkers();
  FillLogView();
}

void GMTool::ShowNormal() {
  isShowLogFull = false;
  RefreshMarkers();
  FillLogView();
}

void GMTool::OnLogFilterChange(int32_t value) {
  // Keeps the number within the five filters: -1 becomes 0 and 9 becomes 4. RefreshMarkers uses
  // the same number as an index into the marks.
  logInfo = static_cast<LogInfoFilter>(std::clamp<int32_t>(value, 0, 4));
  RefreshMarkers();
  FillLogView();
}

void GMTool::SetFpsVisible(bool visible) {
  if (fps_) fps_->SetActive(visible);
}

bool GMTool::fpsVisible() const { return fps_ && fps_->activeSelf(); }

// ---- the log view ----

bool GMTool::Passes(LogInfoFilter filter, platform::LogLevel level) {
  // The filters are exact, not thresholds: WARNING shows warnings but no errors. Only VERBOSE lets
  // several levels through.
  switch (filter) {
    case LogInfoFilter::VERBOSE: return true;
    case LogInfoFilter::INFO: return level == platform::LogLevel::Info;
    case LogInfoFilter::WARNING: return level == platform::LogLevel::Warning;
    case LogInfoFilter::ERROR: return level == platform::LogLevel::Error;
    case LogInfoFilter::EXCEPTION: return level == platform::LogLevel::Exception;
  }
  return true;
}

std::string GMTool::EntryText(const LogInfo& info, bool showFull) {
  // The window is cut from the line itself, so the colour tag survives; characters, not bytes, so
  // the cut never splits one.
  std::string body = info.logString + "\n";
  // The added line break counts. For 1500 characters the window starts at 500 and takes 999, so
  // the tail of the line is kept and only the final break is lost; kLimitShow brings its own.
  const size_t length = Utf8Length(body);
  if (length >= kShowLimit) body = Utf8Substr(body, length - kWindowStart, kWindowLength) + kLimitShow;
  std::string text = ColorTag(info.logType) + body;
  if (showFull && !info.logTrace.empty()) text += "<= " + info.logTrace;
  // The colour is closed before the separator, so the dashes do not take on the level's colour.
  return text + "</color>" + kSeparator;
}

// Rebuilds all entries for the current filter and view. It needs the nodes and the inbox from
// Awake, and must run on the game thread because it changes nodes.
void GMTool::FillLogView() {
  Drain();
  {
    std::lock_guard lock(capture_->mutex);
    // Set in a short locked block of its own: creating nodes below may log, and the hook needs the
    // same mutex.
    capture_->filling = std::this_thread::get_id();
  }
  std::vector<platform::Node*> old;
  // The pointers are copied first, so the walk over children() is finished before any child is
  // destroyed.
  for (const auto& child : contentRoot->children()) old.push_back(child.get());
  for (platform::Node* n : old) {
    // Hidden at once: destruction waits for the end of the frame, after this frame is drawn.
    n->SetActive(false);
    n->Destroy();
  }
  float y = 0;
  int shown = 0;
  for (auto it = listLog.rbegin(); it != listLog.rend() && shown < limitLog; ++it) {
    // A filtered line does not use up the limit: limitLog counts shown entries, so the search goes
    // further back for matching ones.
    if (!Passes(logInfo, it->logType)) continue;
    platform::Node& entry = contentRoot->AddChild("Entry" + std::to_string(shown));
    entry.SetLocalScale({1, 1});
    entry.SetLocalPosition({0, -y, 0});
    auto& view = entry.AddComponent<GMLogEntry>();
    view.Set(EntryText(*it, isShowLogFull), *textGeneration);
    // y is the height used so far. Entries 90 and 60 high put the first at 0, the second at -90
    // and a third at -150.
    y += view.height;
    ++shown;
  }
  contentHeight_ = std::max(y, kMinContentHeight);
  // The new content may be shorter than the old, so the kept scroll position is clamped again and
  // the content placed.
  SetScrollPosition(scroll_);
  {
    std::lock_guard lock(capture_->mutex);
    capture_->filling.reset();
  }
  // Counts the lines this filling had before it, filtered ones included. Lines from other threads
  // are still in the inbox, so the next Drain changes the count and triggers another filling.
  cacheLength = static_cast<int32_t>(listLog.size());
}

std::vector<std::string> GMTool::ShownTexts() const {
  std::vector<std::string> out;
  if (!contentRoot) return out;
  // Entries replaced in this frame remain children until it ends, so those waiting for destruction
  // are left out.
  for (const auto& child : contentRoot->children())
    if (!child->pendingDestroy())
      if (auto* e = child->GetComponent<GMLogEntry>()) out.push_back(e->text);
  return out;
}

void GMTool::SetScrollPosition(float position) {
  // The visible height is 1470 - 40 = 1430. Content of 2000 scrolls from 0 to 570, content of 800
  // not at all. The inner max also keeps the upper bound from falling below 0, which std::clamp
  // requires.
  scroll_ = std::clamp(position, 0.f, std::max(0.f, contentHeight_ - (kAreaHeight - 2 * kContentMargin)));
  PlaceContent();
}

void GMTool::PlaceContent() {
  // At scroll 0 the first entry begins at x -520 and y 720, a margin inside the log area;
  // scrolling moves the whole content up.
  if (contentRoot) contentRoot->SetLocalPosition({-kHalfWidth + kContentMargin, kAreaTop - kContentMargin + scroll_, kZEntries});
}

void GMTool::RefreshMarkers() {
  if (objShowLogFull) objShowLogFull->SetActive(isShowLogFull);
  if (objShowLogNormal) objShowLogNormal->SetActive(!isShowLogFull);
  for (size_t i = 0; i < filterMarks_.size(); ++i) filterMarks_[i]->SetActive(static_cast<int32_t>(i) == static_cast<int32_t>(logInfo));
}

// ---- building ----

platform::Button& GMTool::AddButton(platform::Node& parent, const std::string& name, const std::string& text, Vec3 at,
                                    Vec2 size, Color color) {
  platform::Node& n = parent.AddChild(name);
  n.SetLocalPosition(at);
  AddSprite(n, size, color, 14);
  // The collider has the size of the sprite, so the button reacts exactly where it is drawn.
  n.AddComponent<platform::BoxCollider2D>().SetSize(size);
  auto& button = n.AddComponent<platform::Button>();
  platform::Node& caption = n.AddChild("Label");
  caption.SetLocalPosition({0, 0, -0.5f});
  caption.AddComponent<platform::Label>(text, kButtonFont, kText);
  return button;
}

void GMTool::Build() {
  platform::Node& root = node();

  cameraGM = &root.AddChild("CameraGM");
  cameraGM->SetLocalPosition({0, 0, -10});
  auto& camera = cameraGM->AddComponent<platform::Camera>();
  // The view is as high as the layout, 1920 units, so the bars meet its top and bottom edges.
  camera.SetViewHeight(2 * kHalfHeight);
  camera.SetDepth(kCameraDepth);
  camera.SetClearFlags(platform::CameraClearFlags::Depth);

  // Closed: the hidden opening button in the top-left corner, marked by a faint dot.
  objHideGM = &root.AddChild("HideGM");
  // The centre lies half a button in from the left and top edges, which puts the square's corner
  // on the view's corner at (-540, 960).
  objHideGM->SetLocalPosition({-kHalfWidth + kOpenButtonSize / 2, kHalfHeight - kOpenButtonSize / 2, 0});
  objHideGM->AddComponent<platform::BoxCollider2D>().SetSize({kOpenButtonSize, kOpenButtonSize});
  openButton_ = &objHideGM->AddComponent<platform::Button>();
  openButton_->SetTintEnabled(false);
  openButton_->onClick.Add([this] { ProcessGM(); });
  platform::Node& dot = objHideGM->AddChild("Marker");
  dot.SetLocalPosition({-kOpenButtonSize / 2 + 14, kOpenButtonSize / 2 - 14, 0});
  AddSprite(dot, {10, 10}, {1, 1, 1, 0.14f}, 5);

  // The frame rate sits in the strip above the menu's top bar, on a dark plate of its own.
  fps_ = &root.AddChild("FPS");
  fps_->SetLocalPosition({0, kHalfHeight - 24, -1});
  AddSprite(*fps_, {150, 40}, {0, 0, 0, 0.6f}, 10);
  platform::Node& fpsText = fps_->AddChild("Text");
  fpsText.SetLocalPosition({0, 0, -0.5f});
  auto& fpsLabel = fpsText.AddComponent<platform::Label>("FPS --", 28, Color{0.4f, 1.0f, 0.5f, 1});
  fps_->AddComponent<FpsCounter>().label = &fpsLabel;
  fps_->SetActive(false);

  objShowGM = &root.AddChild("ShowGM");
  BuildWindow(*objShowGM);
  objShowGM->AddComponent<GMWindowSync>().tool = this;
  objShowGM->SetActive(false);
  // Runs after BuildWindow because that creates the marks; before this call all of them would be
  // switched on.
  RefreshMarkers();
  PlaceContent();
}

void GMTool::BuildWindow(platform::Node& window) {
  platform::Node& panel = window.AddChild("Panel");
  panel.SetLocalPosition({0, 0, kZPanel});
  AddSprite(panel, {2 * kHalfWidth, 2 * kHalfHeight}, kPanel);
  // Touches stop at the window: nothing below takes them while it is open.
  panel.AddComponent<platform::BoxCollider2D>().SetSize({2 * kHalfWidth, 2 * kHalfHeight});

  logArea_ = &window.AddChild("LogArea");
  // At depth 4 the area lies just in front of the panel at 5, so drags reach it first, and behind
  // the entries at 0 and the bars at -2.
  logArea_->SetLocalPosition({0, (kAreaTop + kAreaBottom) / 2, kZPanel - 1});
  logArea_->AddComponent<platform::BoxCollider2D>().SetSize({2 * kHalfWidth, kAreaHeight});
  logArea_->AddComponent<GMLogScroll>().tool = this;
  contentRoot = &window.AddChild("Content");

  // This label is never shown itself; FillLogView passes it to the entries as their style.
  platform::Node& templateNode = window.AddChild("TextGeneration");
  textGeneration = &templateNode.AddComponent<platform::Label>("", kEntryFontSize, kText, platform::TextAlign::Left);
  textGeneration->SetMaxWidth(2 * kHalfWidth - kContentMargin);
  templateNode.SetActive(false);

  // Top bar: close, clear, the two views, the level filter.
  platform::Node& top = window.AddChild("TopBar");
  top.SetLocalPosition({0, kHalfHeight - kTopBarHeight / 2, kZBar});
  AddSprite(top, {2 * kHalfWidth, kTopBarHeight}, kBar);
  // Rows are measured from the bar's centre: 110 - 58 = 52 for the upper one and 110 - 160 = -50
  // for the lower.
  const float row1 = kTopBarHeight / 2 - 58, row2 = kTopBarHeight / 2 - 160;
  const Vec2 wide{196, 84};
  AddButton(top, "Back", "Back", {-428, row1, -1}, wide, kButtonAccent).onClick.Add([this] { Back(); });
  AddButton(top, "Clear", "Clear", {-216, row1, -1}, wide, kButton).onClick.Add([this] { Clear(); });
  auto mark = [](platform::Node& button, float width) -> platform::Node* {
    platform::Node& m = button.AddChild("Selected");
    m.SetLocalPosition({0, -38, -0.4f});
    AddSprite(m, {width - 40, 7}, kMark, 3);
    return &m;
  };
  platform::Button& normal = AddButton(top, "Normal", "Normal", {216, row1, -1}, wide, kButton);
  normal.onClick.Add([this] { ShowNormal(); });
  objShowLogNormal = mark(normal.node(), wide.x);
  platform::Button& full = AddButton(top, "Full", "Full", {428, row1, -1}, wide, kButton);
  full.onClick.Add([this] { ShowFull(); });
  objShowLogFull = mark(full.node(), wide.x);
  const char* filters[] = {"All", "Info", "Warning", "Error", "Exception"};
  const Vec2 narrow{204, 76};
  // i is both the filter number and the index of its mark, so names and marks must keep the order
  // of LogInfoFilter. The centres run from -432 to 432 in steps of 216, leaving 12 units between
  // buttons 204 wide.
  for (int i = 0; i < 5; ++i) {
    platform::Button& b = AddButton(top, std::string("Filter") + filters[i], filters[i],
                                    {-432 + 216.f * static_cast<float>(i), row2, -1}, narrow, kButton);
    b.onClick.Add([this, i] { OnLogFilterChange(i); });
    filterMarks_.push_back(mark(b.node(), narrow.x));
  }

  // Bottom bar: the quick commands, then the command line.
  platform::Node& bottom = window.AddChild("BottomBar");
  // The bars lie in front of the entries, so text scrolled beyond the log area disappears behind
  // them.
  bottom.SetLocalPosition({0, -kHalfHeight + kBottomBarHeight / 2, kZBar});
  AddSprite(bottom, {2 * kHalfWidth, kBottomBarHeight}, kBar);
  const float quickRow = kBottomBarHeight / 2 - 60, inputRow = kBottomBarHeight / 2 - 166;
  const Vec2 quick{250, 84};
  AddButton(bottom, "AddExp", "+1000 Exp", {-405, quickRow, -1}, quick, kButton).onClick.Add([this] { Add1000Exp(); });
  AddButton(bottom, "AddDiamonds", "+1000 Gems", {-135, quickRow, -1}, quick, kButton).onClick.Add([this] {
    Add1000Diamonds();
  });
  AddButton(bottom, "Autoplay", "Autoplay", {135, quickRow, -1}, quick, kButton).onClick.Add([this] { Autoplay(); });
  AddButton(bottom, "Interstitial", "Test ad", {405, quickRow, -1}, quick, kButton).onClick.Add([this] {
    OpenInterstitial();
  });

  const Vec2 fieldSize{818, 92};
  platform::Node& field = bottom.AddChild("Input");
  field.SetLocalPosition({-120, inputRow, -1});
  AddSprite(field, fieldSize, {0.14f, 0.14f, 0.22f, 1}, 12);
  field.AddComponent<platform::BoxCollider2D>().SetSize(fieldSize);
  inputField = &field.AddComponent<platform::TextInput>();
  inputField->SetTintEnabled(false);
  // The field stays focused after a command, so the next one can be typed straight away.
  inputField->SetKeepFocusOnSubmit(true);
  platform::Node& textNode = field.AddChild("Text");
  textNode.SetLocalPosition({-fieldSize.x / 2 + 22, 0, -0.5f});
  inputField->SetTextLabel(&textNode.AddComponent<platform::Label>("", kButtonFont, kText, platform::TextAlign::Left));
  platform::Node& hint = field.AddChild("Placeholder");
  hint.SetLocalPosition({-fieldSize.x / 2 + 22, 0, -0.5f});
  hint.AddComponent<platform::Label>("Type a command (Help lists them)", kButtonFont, kTextDim, platform::TextAlign::Left);
  inputField->SetPlaceholder(&hint);
  // The submitted text is ignored because Command reads the field itself; that way Enter and the
  // Run button share one path.
  inputField->onSubmit.Add([this](const std::string&) { Command(); });
  AddButton(bottom, "Run", "Run", {420, inputRow, -1}, {200, 92}, kButtonAccent).onClick.Add([this] { Command(); });
}

}  // namespace Vellora::KeyRush
