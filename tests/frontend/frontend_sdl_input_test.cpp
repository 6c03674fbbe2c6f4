/*
 * Checks the SDL window front end in layers. SdlInputTest hands made-up events to a translator,
 * starts an input frame and reads the touches, keys and text that came of them, with no window or
 * engine. SdlFrontendTest mostly opens a front end on SDL's dummy video driver and lets Frame() or
 * Run() carry queued events and key presses to the engine, the preferences and the song importer.
 * Window placement is worked out separately, from remembered settings and from a usable area. SDL
 * counts y down from the top, the engine up from the bottom.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "frontend/sdl/SdlFrontend.h"
#include "frontend/sdl/SdlInput.h"
#include "frontend/sdl/SdlWindowPlace.h"
#include "platform/storage/Preferences.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Screen.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportQueue.h"
#include "support/EngineFixture.h"

namespace {

using platform::Input;
using platform::Key;
using platform::TouchPhase;
using platform::Vec2;

constexpr int kW = 540, kH = 960;

// The union is zeroed first, so fields a test does not set are 0. A which of SDL_TOUCH_MOUSEID
// marks a mouse event that SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
// x and y run from 0 to 1 across the window, with y downwards. The default device is just a number
// unlike SDL_MOUSE_TOUCHID, which marks touches SDL made from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat;
  return e;
}
SDL_Event Window(Uint8 event, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}
SDL_Event Plain(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  // Contacts, keys and text go to input, where the tests read them after Frame(). The return value
  // carries what concerns the engine instead: pause, quit and a new size.
  platform::SdlEventEffects Send(const SDL_Event& e) { return translator.Translate(e, kW, kH, input); }
  // Applies what was sent, as the engine does at the start of a frame.
  const std::vector<platform::Touch>& Frame() {
    input.BeginFrame();
    return input.touches();
  }
  platform::SdlInputTranslator translator;
  Input input;
};

TEST_F(SdlInputTest, LeftMouseButtonIsFingerZeroWithTheOriginBottomLeft) {
  Send(MouseMotion(10, 10));  // not pressed: no touch
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
  auto touches = Frame();
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].fingerId, 0);
  EXPECT_EQ(touches[0].phase, TouchPhase::Began);
  // The pixel's centre with y flipped: 100 + 0.5 and 960 - 200 - 0.5 = 759.5.
  EXPECT_EQ(touches[0].position, (Vec2{100.5f, 759.5f}));

  Send(MouseMotion(120, 100));
  touches = Frame();
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(touches[0].position, (Vec2{120.5f, 859.5f}));
  EXPECT_EQ(touches[0].deltaPosition, (Vec2{20, 100}));

  Send(MouseButton(SDL_MOUSEBUTTONUP, 120, 100));
  touches = Frame();
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
  Send(MouseMotion(130, 100));
  EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInputTest, EventsCarryTheirMomentOnTheEngineClock) {
  using T = platform::SdlInputTranslator;
  // Frame at 10 s of engine time, SDL at 5000 ticks; the frame spans 20 ms.
  EXPECT_DOUBLE_EQ(T::EventTime(4990, 5000, 10.0, 0.02), 9.99);
  // The event is a full second old, but the frame spans 20 ms, so it is held to 10 - 0.02.
  EXPECT_DOUBLE_EQ(T::EventTime(4000, 5000, 10.0, 0.02), 9.98);   // older than the frame: its start
  EXPECT_DOUBLE_EQ(T::EventTime(5003, 5000, 10.0, 0.02), 10.0);   // came in while polling
  // 0xFFFFFFF6 is 10 ticks before the 32-bit counter wraps and 4 is after it: 14 ticks apart, so
  // 10 - 0.014. A plain signed difference of wider numbers would be far off.
  EXPECT_DOUBLE_EQ(T::EventTime(0xFFFFFFF6u, 4, 10.0, 0.02), 9.986);  // across the counter's wrap
  // The moments survive the queue: the frame begins at 10.0, yet the press reports 9.99, so input
  // can be timed finer than the frame.
  translator.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1), kW, kH, input, 9.99);
  translator.Translate(KeyEvent(SDL_KEYDOWN, SDLK_j), kW, kH, input, 9.985);
  input.BeginFrame(10.0);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_DOUBLE_EQ(input.GetTouch(0).time, 9.99);
  EXPECT_DOUBLE_EQ(input.GetKeyTime(Key::J), 9.985);
}

TEST_F(SdlInputTest, OtherButtonsAndMouseCopiesOfTouchesAreIgnored) {
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT));
  // SDL can report one touch as a mouse event as well, and a mouse press as a touch. Counting the
  // copies would make two contacts of one, so they are dropped by their marker ids.
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  Send(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
  EXPECT_TRUE(Frame().empty());
  EXPECT_FALSE(translator.mouseDown());
}

TEST_F(SdlInputTest, TouchFingersGetSmallIdsAndNormalisedPositionsBecomePixels) {
  Send(Finger(SDL_FINGERDOWN, 900, 0.25f, 0.75f));
  Send(Finger(SDL_FINGERDOWN, 901, 0.5f, 0.5f));
  auto touches = Frame();
  ASSERT_EQ(touches.size(), 2u);
  // Finger ids start at 1 because the mouse has 0.
  EXPECT_EQ(touches[0].fingerId, 1);
  // 0.25 * 540 = 135 and (1 - 0.75) * 960 = 240. No half pixel is added, unlike for the mouse.
  EXPECT_EQ(touches[0].position, (Vec2{135, 240}));
  EXPECT_EQ(touches[1].fingerId, 2);

  Send(Finger(SDL_FINGERMOTION, 901, 0.5f, 0.25f));
  Send(Finger(SDL_FINGERUP, 900, 0.25f, 0.75f));
  Send(Finger(SDL_FINGERMOTION, 555, 0.1f, 0.1f));  // never went down
  touches = Frame();
  ASSERT_EQ(touches.size(), 2u);
  // The lifted finger stays in the list for the frame in which it ends. Finger 555 adds nothing,
  // as it has no contact to move.
  EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(touches[1].phase, TouchPhase::Moved);
  EXPECT_EQ(touches[1].position, (Vec2{270, 720}));

  Send(Finger(SDL_FINGERDOWN, 902, 0.9f, 0.9f));  // takes the freed id
  touches = Frame();
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[1].fingerId, 1);
  EXPECT_EQ(translator.fingersDown(), 2);
}

TEST_F(SdlInputTest, KeysMapToEngineKeysAndEscapeIsTheBackKey) {
  // SDL's back key and Escape both arrive as Key::Escape; a key with no counterpart in this table,
  // Caps Lock, becomes Unknown.
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_ESCAPE, Key::Escape}, {SDLK_a, Key::A},           {SDLK_z, Key::Z},
      {SDLK_d, Key::D},           {SDLK_0, Key::Num0},        {SDLK_9, Key::Num9},
      {SDLK_F1, Key::F1},         {SDLK_F12, Key::F12},       {SDLK_RETURN, Key::Return},
      {SDLK_BACKSPACE, Key::Backspace}, {SDLK_BACKQUOTE, Key::Backquote}, {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},   {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down},
      {SDLK_AC_BACK, Key::Escape}, {SDLK_CAPSLOCK, Key::Unknown},
  };
  for (auto [sdl, key] : table) EXPECT_EQ(platform::KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);

  Send(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  Send(KeyEvent(SDL_KEYDOWN, SDLK_f));
  Frame();
  EXPECT_TRUE(input.backKeyDown());
  EXPECT_TRUE(input.GetKeyDown(Key::F));
  Send(KeyEvent(SDL_KEYDOWN, SDLK_f, 1));  // auto-repeat is not a new press
  Frame();
  // GetKeyDown holds for the frame of the press alone, GetKey for as long as the key is down.
  EXPECT_FALSE(input.GetKeyDown(Key::F));
  EXPECT_TRUE(input.GetKey(Key::F));
  Send(KeyEvent(SDL_KEYUP, SDLK_f));
  Frame();
  EXPECT_TRUE(input.GetKeyUp(Key::F));
  EXPECT_FALSE(input.GetKey(Key::F));
}

TEST_F(SdlInputTest, TypedTextReachesTheFrame) {
  SDL_Event e = Plain(SDL_TEXTINPUT);
  // The last two bytes are one accented letter in UTF-8: text passes through as bytes, and two
  // events in one frame are joined in order.
  std::strcpy(e.text.text, "h\xc3\xa9");
  Send(e);
  std::strcpy(e.text.text, "!");
  Send(e);
  Frame();
  EXPECT_EQ(input.textThisFrame(), "h\xc3\xa9!");
}

TEST_F(SdlInputTest, WindowAndApplicationEventsBecomeEffects) {
  Send(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  Send(Finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f));
  Frame();
  // Losing focus mid-press cancels the contacts: their release may never come.
  auto fx = Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  // paused is optional: true asks for a pause, false for going on, and empty, as after the resize
  // below, leaves the state alone.
  EXPECT_EQ(fx.paused, true);
  auto touches = Frame();
  ASSERT_EQ(touches.size(), 2u);
  // Canceled rather than Ended, so a broken-off press can be told from a finished one. The
  // translator forgets the contacts too, so a later motion has nothing to move.
  EXPECT_EQ(touches[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(touches[1].phase, TouchPhase::Canceled);
  EXPECT_FALSE(translator.mouseDown());
  EXPECT_EQ(translator.fingersDown(), 0);

  EXPECT_EQ(Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED)).paused, false);
  EXPECT_EQ(Send(Plain(SDL_APP_DIDENTERBACKGROUND)).paused, true);
  EXPECT_EQ(Send(Plain(SDL_APP_DIDENTERFOREGROUND)).paused, false);
  fx = Send(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
  EXPECT_EQ(fx.newWidth, 800);
  EXPECT_EQ(fx.newHeight, 600);
  EXPECT_FALSE(fx.paused.has_value());
  EXPECT_TRUE(Send(Window(SDL_WINDOWEVENT_CLOSE)).quit);
  EXPECT_TRUE(Send(Plain(SDL_QUIT)).quit);
  EXPECT_FALSE(Send(Window(SDL_WINDOWEVENT_MOVED)).quit);
}

// The window front end over SDL's dummy video driver, which needs no display.
class PauseProbe : public platform::Component {
 public:
  void OnApplicationPause(bool paused) override { events.push_back(paused); }
  std::vector<bool> events;
};

class SdlFrontendTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // SDL reads this hint when video starts, so it has to be set before Open(). TearDown clears
    // it, so the choice does not carry over into later tests.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  }
  void TearDown() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    EngineFixture::TearDown();
  }
};

TEST_F(SdlFrontendTest, WindowEventsReachTheEngine) {
  auto& probe = engine().scene().CreateNode("probe").AddComponent<PauseProbe>();
  platform::SdlFrontend window(engine(), {300, 400});
  ASSERT_TRUE(window.Open()) << SDL_GetError();
  EXPECT_EQ(engine().screen().width(), 300);
  EXPECT_EQ(engine().screen().height(), 400);

  SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 30, 40);
  SDL_PushEvent(&down);
  ASSERT_TRUE(window.Frame(1.0 / 60));
  ASSERT_EQ(engine().input().touchCount(), 1);
  EXPECT_EQ(engine().input().GetTouch(0).position, (Vec2{30.5f, 359.5f}));

  SDL_Event lost = Window(SDL_WINDOWEVENT_FOCUS_LOST), gained = Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_PushEvent(&lost);
  ASSERT_TRUE(window.Frame(1.0 / 60));
  EXPECT_TRUE(engine().applicationPaused());
  // Both events wait in the queue for the same Frame(), which has to take more than one.
  SDL_PushEvent(&gained);
  SDL_Event resized = Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
  SDL_PushEvent(&resized);
  ASSERT_TRUE(window.Frame(1.0 / 60));
  EXPECT_FALSE(engine().applicationPaused());
  EXPECT_EQ(probe.events, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine().screen().width(), 800);
  // In a wide window the canvas is bounded by the height, so 800 x 600 leaves it the full 600.
  EXPECT_FLOAT_EQ(engine().screen().canvasRect().height, 600);

  EXPECT_TRUE(window.SavePng((dataDir() / "window.png").string()));
  EXPECT_TRUE(std::filesystem::exists(dataDir() / "window.png"));

  SDL_Event quit = Plain(SDL_QUIT);
  SDL_PushEvent(&quit);
  // The quit event is read before a first frame counts, so Run reports 0.
  EXPECT_EQ(window.Run(100), 0u);
}

TEST_F(SdlFrontendTest, RunStopsAfterTheFramesAskedForOrWhenTheGameQuits) {
  platform::SdlFrontend window(engine(), {100, 100});
  ASSERT_TRUE(window.Open()) << SDL_GetError();
  EXPECT_EQ(window.Run(3), 3u);
  EXPECT_EQ(engine().time().frameCount(), 3u);
  // Real frame time, capped: never more than the cap per frame.
  EXPECT_LE(engine().time().unscaledDeltaTime(), 0.1f + 1e-6f);
  engine().Quit();
  EXPECT_EQ(window.Run(3), 0u);
}

}  // namespace

TEST_F(SdlFrontendTest, TheWindowComesBackAsItWasLeftUnlessASizeIsAskedFor) {
  // No front end is opened here to start video, and display bounds need the subsystem running. The
  // last line of the test pairs with this call.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0) << SDL_GetError();
  platform::Preferences& prefs = engine().preferences();
  platform::SdlFrontendOptions o{.width = 360, .height = 640, .minWidth = 360, .minHeight = 640};
  using F = platform::SdlFrontend;
  // Nothing remembered: the size asked for, in the middle of the display.
  platform::WindowPlace p = platform::PlaceWindow(prefs, o);
  EXPECT_EQ(p.width, 360);
  EXPECT_TRUE(p.centred);
  EXPECT_EQ(p.x, display.x + (display.w - 360) / 2);
  EXPECT_FALSE(p.fullscreen);

  prefs.SetInt(F::kPrefWidth, 400);
  prefs.SetInt(F::kPrefHeight, 680);
  prefs.SetInt(F::kPrefX, 40);
  prefs.SetInt(F::kPrefY, 50);
  prefs.SetInt(F::kPrefFullscreen, 1);
  p = platform::PlaceWindow(prefs, o);
  EXPECT_EQ(p.width, 400);
  EXPECT_EQ(p.height, 680);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 50);
  EXPECT_FALSE(p.centred);
  EXPECT_TRUE(p.fullscreen);

  // A place no display shows any more is centred; a damaged size is held to the minimum.
  prefs.SetInt(F::kPrefX, 90000);
  prefs.SetInt(F::kPrefWidth, 12);
  p = platform::PlaceWindow(prefs, o);
  // x 90000 lies on no display, so the place is dropped; the width of 12 is raised to minWidth,
  // 360, on its own.
  EXPECT_TRUE(p.centred);
  EXPECT_EQ(p.width, 360);

  // A size asked for is kept, even one larger than the display.
  o.restoreWindow = false;
  o.width = display.w + 100;
  p = platform::PlaceWindow(prefs, o);
  EXPECT_EQ(p.width, display.w + 100);
  EXPECT_EQ(p.height, 640);
  // The preference still says 1: with restoreWindow off, the remembered fullscreen is passed over
  // along with the remembered height of 680.
  EXPECT_FALSE(p.fullscreen);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(WindowFit, TheFramedWindowLiesOnTheUsableAreaKeepingItsShape) {
  using platform::WindowPlace;
  // SDL's marker for a position to be worked out, not a coordinate. In the first row x becomes
  // (1366 - 419) / 2 + 1 = 474, rounded down, where 419 is the width plus both side borders.
  const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const platform::WindowArea laptop{0, 0, 1366, 768}, desk{0, 0, 1600, 1200}, second{1366, 0, 1366, 768};
  // Top 20, bottom 5 and 1 on either side. Places and sizes are those of the area inside the
  // frame, so y 20 puts the title bar at the very top of the display.
  const platform::WindowFrame frame{20, 1, 5, 1};
  struct Case {
    const char* what;
    WindowPlace want;
    platform::WindowArea area;
    WindowPlace expect;
  };
  // Places read x, y, width, height. Pushed back from the bottom right, x is 1366 - 1 - 417 = 948;
  // on the second display y is 768 - 5 - 732 = 31. In the last row 640 + 25 rows cannot fit in
  // 500, so the top is kept and the bottom hangs over.
  const Case cases[] = {
      // 768 - 25 of frame leaves 743 rows: 9:16 of them is 417 wide (rounded down).
      {"too tall, centred", {centred, centred, 540, 960}, laptop, {474, 20, 417, 743}},
      {"fits, centred", {centred, centred, 540, 960}, desk, {530, 127, 540, 960}},
      {"fits, kept where it was", {100, 60, 540, 960}, desk, {100, 60, 540, 960}},
      {"hangs off the bottom right", {1200, 500, 540, 960}, laptop, {948, 20, 417, 743}},
      {"above the top: the title bar comes back", {300, -76, 411, 732}, laptop, {300, 20, 411, 732}},
      {"on the second display", {2000, 40, 411, 732}, second, {2000, 31, 411, 732}},
      {"shrinking stops at the minimum, the title bar kept on the screen", {centred, centred, 540, 960}, {0, 0, 800, 500}, {220, 20, 360, 640}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowPlace got = platform::FitOnArea(c.want, c.area, frame, 360, 640);
    EXPECT_EQ(got.x, c.expect.x);
    EXPECT_EQ(got.y, c.expect.y);
    EXPECT_EQ(got.width, c.expect.width);
    EXPECT_EQ(got.height, c.expect.height);
  }
}

TEST_F(SdlFrontendTest, F11AndAltEnterToggleFullscreenAndTheChoiceIsKept) {
  platform::SdlFrontend window(engine(), {.width = 400, .height = 700});
  ASSERT_TRUE(window.Open()) << SDL_GetError();
  ASSERT_FALSE(window.fullscreen());
  // Keys go down together and come up in a second frame, so that the next press counts as a new
  // one. The ASSERTs return from this lambda alone, not from the test.
  auto press = [&](std::initializer_list<Key> keys) {
    for (Key k : keys) engine().input().PushKey(k, true);
    ASSERT_TRUE(window.Frame(1.0 / 60));
    for (Key k : keys) engine().input().PushKey(k, false);
    ASSERT_TRUE(window.Frame(1.0 / 60));
  };
  press({Key::F11});
  EXPECT_TRUE(window.fullscreen());
  EXPECT_EQ(engine().preferences().GetInt(platform::SdlFrontend::kPrefFullscreen), 1);
  // The window's own size is what comes back next time, not the screen's.
  EXPECT_EQ(engine().preferences().GetInt(platform::SdlFrontend::kPrefWidth), 400);
  press({Key::Return});
  EXPECT_TRUE(window.fullscreen()) << "Enter alone belongs to the game";
  press({Key::Alt, Key::Return});
  EXPECT_FALSE(window.fullscreen());
  EXPECT_EQ(engine().preferences().GetInt(platform::SdlFrontend::kPrefFullscreen), 0);
}

namespace {

// A MIDI file dropped on the window goes to the importer and comes back a song.
TEST_F(SdlFrontendTest, AFileDroppedOnTheWindowBecomesASong) {
  namespace Import = Vellora::KeyRush::Import;
  platform::SdlFrontendOptions options{300, 400};
  // Called from within Frame() when a drop event is read, so it just queues the path and leaves
  // the slow work to the importer's worker.
  options.onFileDropped = [](const std::string& path) { Import::ImportQueue::Instance().Enqueue(path); };
  platform::SdlFrontend window(engine(), options);
  ASSERT_TRUE(window.Open()) << SDL_GetError();
  const std::string file = std::string(KEYRUSH_TEST_ASSETS) + "/streaming/midi/kr_ode_to_joy.mid";
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // In SDL2 the receiver of a drop event frees the string with SDL_free, so it has to come from
  // SDL's allocator, not from the std::string.
  drop.drop.file = SDL_strdup(file.c_str());
  SDL_PushEvent(&drop);
  ASSERT_TRUE(window.Frame(1.0 / 60));
  EXPECT_TRUE(Import::ImportQueue::Instance().Busy());
  // The worker takes real time; the frames only bring its result in.
  for (int frame = 0; frame < 60000 && Import::ImportQueue::Instance().Busy(); ++frame) {
    ASSERT_TRUE(window.Frame(1.0 / 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(Import::ImportLibrary::Instance().Songs().size(), 1u);
  // The song's author is the dropped file's name without its folder.
  EXPECT_EQ(Import::ImportLibrary::Instance().Songs()[0]->author, "kr_ode_to_joy.mid");
}

}  // namespace
