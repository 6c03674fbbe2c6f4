#pragma once
// The hidden developer window: the most recent log lines in their level colours, a filter by
// level, a full view with stack traces, and a line where GM commands are typed. It lives on a node
// that survives screen changes, far from every screen, seen only by its own camera drawn on top.
//
// Closed, only a small hidden button in the top-left corner is there: three presses, each within
// half a second of the one before, open the window. The navigation front's debug overlay is the
// window too, so SceneManager::ShowGmCommand / HideGmCommand open and close it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/SingletonMono.h"

namespace platform {
class Button;
class Camera;
class Label;
class Node;
class TextInput;
}  // namespace platform

namespace Vellora::KeyRush {

class GMCommand;

struct LogInfo {
  std::string logString;
  std::string logTrace;  // stack trace; the engine log has none to give
  platform::LogLevel logType = platform::LogLevel::Info;
};

class GMTool : public platform::SingletonMono<GMTool> {
 public:
  static constexpr const char* kTypeName = "GMTool";

  enum class LogInfoFilter { VERBOSE = 0, INFO = 1, WARNING = 2, ERROR = 3, EXCEPTION = 4 };

  // Seconds between presses of the opening button that still count as one gesture.
  static constexpr double kQuickPress = 0.5;
  // Window layout, in world units around the GM node (the camera sees 1080 x 1920).
  static constexpr platform::Vec3 kWorldOrigin{-200000, -200000, 0};
  static constexpr float kCameraDepth = 1000;
  static constexpr float kOpenButtonSize = 96;
  static constexpr float kEntryFontSize = 28;
  static constexpr int kWrapColumns = 74;

  // Fields, in order.
  platform::TextInput* inputField = nullptr;
  int32_t limitLog = 20;
  platform::Node* objShowGM = nullptr;
  platform::Node* objHideGM = nullptr;
  platform::Node* cameraGM = nullptr;
  platform::Node* objShowLogFull = nullptr;
  platform::Node* objShowLogNormal = nullptr;
  platform::Label* textGeneration = nullptr;
  platform::Node* contentRoot = nullptr;
  bool isUseGM = true;
  bool isShowLogFull = false;
  int32_t cacheLength = 0;
  bool isShow = false;
  int32_t timePress = 0;
  float lastTimePress = 0;
  LogInfoFilter logInfo = LogInfoFilter::VERBOSE;

  // Every captured log line, oldest first, never trimmed (lines logged on other threads join it on
  // the game thread).
  const std::vector<LogInfo>& ListLog();

  // The command provider.
  static GMCommand* cmdInstance();
  GMCommand& GetCommands();

  void Open();
  void Back();
  void ShowGM(bool show);
  // A press of the opening button.
  void ProcessGM();
  // Runs the typed line; its result is logged as a warning.
  void Command();
  void Add1000Exp();
  void Add1000Diamonds();
  void Autoplay();
  void OpenInterstitial();
  void Clear();
  void ShowFull();
  void ShowNormal();
  void OnLogFilterChange(int32_t value);
  // Rebuilds the shown entries from the captured log.
  void FillLogView();

  // The frame-rate counter in the top-right corner, for the remote console.
  void SetFpsVisible(bool visible);
  bool fpsVisible() const;

  // The text an entry shows: colour tag by level, the line (its last 999 characters when it is
  // 1000 or longer), the stack trace in full mode, and a dashed separator.
  static std::string EntryText(const LogInfo& info, bool showFull);
  static bool Passes(LogInfoFilter filter, platform::LogLevel level);

  // Shown entries, newest first: their texts, and the height of the content (at least 10).
  std::vector<std::string> ShownTexts() const;
  float contentHeight() const { return contentHeight_; }
  float scrollPosition() const { return scroll_; }
  void SetScrollPosition(float position);

  // The opening button, for scripted presses.
  platform::Button* openButton() const { return openButton_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Kept in step when something else shows or hides the window node.
  void OnWindowActivated(bool active);

  struct Capture;

 private:
  void Build();
  void BuildWindow(platform::Node& window);
  platform::Button& AddButton(platform::Node& parent, const std::string& name, const std::string& text,
                              platform::Vec3 at, platform::Vec2 size, platform::Color color);
  void RefreshMarkers();
  void Drain();
  void PlaceContent();

  std::shared_ptr<Capture> capture_;
  int hook_ = 0;
  std::vector<LogInfo> listLog;
  platform::Button* openButton_ = nullptr;
  platform::Node* fps_ = nullptr;
  platform::Node* logArea_ = nullptr;
  std::vector<platform::Node*> filterMarks_;
  float contentHeight_ = 10;
  float scroll_ = 0;
  bool registered_ = false;
};

}  // namespace Vellora::KeyRush
