#include "engine/platform/desktop/DesktopPlatform.h"

#include <SDL.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/GuiLayer.h"
#include "engine/platform/Runtime.h"
#include "engine/platform/StartupTimer.h"
#include "engine/platform/desktop/SdlKeys.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/Png.h"
#include "engine/services/Social.h"
#include "engine/ui/Font.h"
#include "engine/ui/SpriteSet.h"

namespace sr {
namespace {

constexpr double kFirstFrame = 1.0 / 60.0;  // real seconds of the first frame, which has no past

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Without a display server SDL would try its console drivers, then quietly open an invisible
// window; a player who asked for a window must hear that there is none. Naming a driver in
// SDL_VIDEODRIVER (offscreen, for screenshots without a display) is a choice and is honoured.
bool HasDisplay() {
  return Set("SDL_VIDEODRIVER") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// A GPU's driver presents a frame over EGL as fast as over GLX. Without one (no render node),
// Mesa draws in software, and its EGL on X11 sends each frame through the X connection where its
// GLX puts it into shared memory: several milliseconds a frame.
bool HasRenderNode() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

bool ChoseDriverOnPurpose() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  return Set("SDL_VIDEODRIVER") || (name != "offscreen" && name != "dummy");
}

}  // namespace

bool DesktopPlatform::DisplayAvailable(std::string& error) {
  if (HasDisplay()) return true;
  error = "cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

DesktopPlatform::DesktopPlatform(Runtime& run) : runtime(run) {}

DesktopPlatform::~DesktopPlatform() {
  Close();
}

void DesktopPlatform::Close() {
  driverPreload.Release();
  if (gui != nullptr) runtime.GetScene().RemoveSystem(*gui);
  if (renderer != nullptr) runtime.GetScene().RemoveSystem(*renderer);
  gui.reset();  // GL objects go while their context is still current
  renderer.reset();
  if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
  glContext = nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  if (sdlStarted) SDL_Quit();
  sdlStarted = false;
}

bool DesktopPlatform::Open(const DesktopOptions& desktopOptions, std::string& error,
                           const std::function<void()>& alongside) {
  options = desktopOptions;
  // The mouse is finger 0 by itself; SDL's own mouse-to-touch copies would count it twice.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!HasDisplay()) {
    error =
        "cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // SDL's X11 driver takes EGL or GLX when its video starts (see CreateContext).
  eglByChoice = !Set(SDL_HINT_VIDEO_X11_FORCE_EGL) && HasRenderNode();
  if (eglByChoice) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  driverPreload.Start();  // while SDL connects to the display
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  sdlStarted = true;
  StartupTimer::Mark("SDL video");
  if (!ChoseDriverOnPurpose()) {
    error = std::string("cannot open a window: no display answered, and SDL fell back to its '") +
            SDL_GetCurrentVideoDriver() + "' driver, which shows nothing";
    Close();
    return false;
  }
  // Painted while the GL driver loads, which takes the main thread's time in the meanwhile.
  ParticleAtlas::PaintAhead();
  SpriteSets::PaintAhead(runtime.Options().assetsDir);
  FontLibrary::BakeAhead();
  // Until `alongside` is done, this thread touches neither the scene nor Screen.
  std::future<void> running;
  if (alongside) {
    Screen::width = options.width;
    Screen::height = options.height;
    running = std::async(std::launch::async, alongside);
  }
  const bool opened = OpenWindow(error);
  if (running.valid()) running.get();
  if (!opened) {
    Close();
    return false;
  }
  UpdateScreenSize();
  runtime.GetScene().AddSystem(*renderer);
  runtime.GetScene().AddSystem(*gui);  // after the renderer: the GUI draws over the scene
  return true;
}

// The window, its context, the renderer and the GUI layer, none of them in the scene yet.
bool DesktopPlatform::OpenWindow(std::string& error) {
  const bool created = CreateContext(error);
  driverPreload.Release();
  if (!created) return false;
  StartupTimer::Mark("GL context");
  SetWindowIcon();
  renderer = std::make_unique<GlRenderer>(runtime.GetScene());
  if (!renderer->Initialise()) {
    error = "the GL context cannot run the renderer (see the log)";
    return false;
  }
  StartupTimer::Mark("renderer");
  gui = std::make_unique<GuiLayer>(gles);
  StartupTimer::Mark("GUI layer");
  return true;
}

// On X11, SDL's GLX path makes a throwaway context of its own (to read GLX's extensions) before
// the real one, and a driver's context costs as much to make as the driver costs to load; over
// EGL only the real one is made. So EGL where there is a GPU, unless the player chose
// (SDL_VIDEO_X11_FORCE_EGL), and GLX where EGL is missing or gives no context: SDL's video
// starts again for it.
bool DesktopPlatform::CreateContext(std::string& error) {
  if (CreateWindowAndContext(error)) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!eglByChoice || driver == nullptr || std::string_view(driver) != "x11") return false;
  Log::Debug("no GL context over EGL (", error, "); trying GLX");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  return CreateWindowAndContext(error);
}

// Desktop GL 3.3 core first; an OpenGL ES 3.0 context (same shaders) where that is all there is.
bool DesktopPlatform::CreateWindowAndContext(std::string& error) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  struct Attempt {
    int profile, major, minor;
  };
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                              {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
  for (const Attempt& attempt : attempts) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              options.width, options.height, flags);
    if (window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    StartupTimer::Mark("window");
    glContext = SDL_GL_CreateContext(window);
    if (glContext != nullptr && SDL_GL_MakeCurrent(window, glContext) == 0) {
      gles = attempt.profile == SDL_GL_CONTEXT_PROFILE_ES;
      return true;
    }
    error = std::string("cannot create an OpenGL 3.3 or OpenGL ES 3 context: ") + SDL_GetError();
    if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  return false;
}

// The icon installed beside the assets (<prefix>/share/icons of <prefix>/share/spellrun), else
// the one the build painted.
std::filesystem::path DesktopPlatform::IconFile() const {
  const std::filesystem::path installed = runtime.Options().assetsDir.parent_path() / "icons" /
                                          "hicolor" / "64x64" / "apps" / "spellrun.png";
  std::error_code ec;
  if (std::filesystem::is_regular_file(installed, ec)) return installed;
#ifdef SPELLRUN_ICON_FILE
  return SPELLRUN_ICON_FILE;
#else
  return {};
#endif
}

void DesktopPlatform::SetWindowIcon() {
  const std::filesystem::path file = IconFile();
  if (file.empty()) return;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    Log::Warning("the window icon ", file.string(), " cannot be read: ", stbi_failure_reason());
    return;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  if (icon != nullptr) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(pixels);
}

void DesktopPlatform::UpdateScreenSize() {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return;  // minimised: keep the last real size
  Screen::width = width;
  Screen::height = height;
}

Vec2 DesktopPlatform::PointsToPixels(Vec2 points) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const float sx = w > 0 ? static_cast<float>(Screen::width) / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? static_cast<float>(Screen::height) / static_cast<float>(h) : 1.0f;
  return Vec2(points.x * sx, points.y * sy);
}

bool DesktopPlatform::Run() {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t last = 0;
  bool running = options.frames != 0;
  while (running) {
    const uint64_t start = SDL_GetPerformanceCounter();
    double delta = last == 0 ? kFirstFrame : static_cast<double>(start - last) / frequency;
    if (options.fixedStep > 0.0) delta = options.fixedStep;
    last = start;
    running = Frame(delta);
    if (running) Pace(start);
  }
  runtime.Quit();
  return !screenshotFailed;
}

bool DesktopPlatform::Frame(double realDelta) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    HandleEvent(event);
  if (quitRequested) return false;
  ApplySwapInterval();
  UpdateGuiView();
  runtime.Tick(realDelta);
  if (StartupTimer::Waiting()) StartupTimer::Mark("first frame ticked");
  const int64_t frame = Time::frameCount;
  bool end = false;
  if (options.screenshotFrame > 0 && frame == options.screenshotFrame) {
    if (!WriteScreenshot(options.screenshotFile)) screenshotFailed = true;
    end = true;
  }
  if (screenshotRequested && !WriteScreenshot(NextNumberedScreenshot())) screenshotFailed = true;
  screenshotRequested = false;
  SDL_GL_SwapWindow(window);
  if (StartupTimer::Waiting()) ShowedFirstFrame();
  if (options.frames >= 0 && frame >= options.frames) end = true;
  return !end;
}

// The first frame's time includes its drawing: a swap may return before the driver has drawn.
void DesktopPlatform::ShowedFirstFrame() {
  if (Log::Level() <= LogLevel::Debug) {
    StartupTimer::Mark("first swap");
    glFinish();
  }
  StartupTimer::FirstFrame();
}

void DesktopPlatform::HandleEvent(const SDL_Event& event) {
  if (gui != nullptr) FeedGui(event);
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false);
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleMouse(event);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleFinger(event);
      break;
    case SDL_MOUSEWHEEL:
      HandleWheel(event);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(event);
      break;
    default:
      break;
  }
}

void DesktopPlatform::HandleWheel(const SDL_Event& event) {
  if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (gui != nullptr && gui->WantsPress(Vec2(static_cast<float>(x), static_cast<float>(y)))) return;
  const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  runtime.GetInput().PushWheel(
      Vec2(static_cast<float>(event.wheel.x) * flip, static_cast<float>(event.wheel.y) * flip));
}

void DesktopPlatform::UpdateGuiView() {
  if (gui == nullptr) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  const Vec2 points(static_cast<float>(w), static_cast<float>(h));
  gui->SetView(points, PointsToPixels(points) / points);
}

// The GUI sees every mouse event in window points, SDL's mouse copies of touches included.
void DesktopPlatform::FeedGui(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      gui->PointerMoved(
          Vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      gui->PointerButton(
          Vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
          event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) gui->PointerLeft();
      break;
    default:
      break;
  }
}

void DesktopPlatform::SetPaused(bool pause) {
  if (pause == paused) return;  // minimise and background can both report one pause
  paused = pause;
  runtime.GetScene().NotifyAppPause(pause);
  Social::NotifyAppHidden(pause);
}

void DesktopPlatform::HandleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      UpdateScreenSize();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      SetPaused(true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      SetPaused(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      runtime.GetScene().NotifyAppFocus(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Releases happen elsewhere now and never arrive: nothing stays held.
      runtime.GetInput().Reset();
      mouseTakenByGui = false;
      fingers.ReleaseAll();
      runtime.GetScene().NotifyAppFocus(false);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      quitRequested = true;
      break;
    default:
      break;
  }
}

void DesktopPlatform::HandleMouse(const SDL_Event& event) {
  // SDL's copies of touches as mouse events serve the GUI only; the touches themselves come as
  // finger events.
  const Uint32 which = event.type == SDL_MOUSEMOTION ? event.motion.which : event.button.which;
  if (which == SDL_TOUCH_MOUSEID) return;
  InputSystem& input = runtime.GetInput();
  if (event.type == SDL_MOUSEMOTION) {
    const Vec2 points(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
    if (!mouseTakenByGui)
      input.PushTouch(TouchPhase::Move, InputSystem::FromTopLeft(PointsToPixels(points)), 0);
    return;
  }
  if (event.button.button != SDL_BUTTON_LEFT) return;
  const Vec2 points(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
  const Vec2 pixels = InputSystem::FromTopLeft(PointsToPixels(points));
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    mouseTakenByGui = gui != nullptr && gui->WantsPress(points);
    if (!mouseTakenByGui) input.PushTouch(TouchPhase::Down, pixels, 0);
    return;
  }
  if (mouseTakenByGui) {
    mouseTakenByGui = false;
    return;
  }
  input.PushTouch(TouchPhase::Up, pixels, 0);
}

void DesktopPlatform::HandleFinger(const SDL_Event& event) {
  if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse already is finger 0
  const bool down = event.type == SDL_FINGERDOWN;
  const int slot = fingers.Find(event.tfinger.fingerId, down);
  if (slot < 0) return;  // more fingers than slots, or a finger we never saw go down
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const Vec2 points(event.tfinger.x * static_cast<float>(w),
                    event.tfinger.y * static_cast<float>(h));
  if (down) fingers.TakenByGui(slot) = gui != nullptr && gui->WantsPress(points);
  const bool taken = fingers.TakenByGui(slot);
  const TouchPhase phase = down                             ? TouchPhase::Down
                           : event.type == SDL_FINGERMOTION ? TouchPhase::Move
                                                            : TouchPhase::Up;
  if (phase == TouchPhase::Up) fingers.Release(slot);
  if (taken) return;
  runtime.GetInput().PushTouch(phase, InputSystem::FromTopLeft(PointsToPixels(points)), slot + 1);
}

void DesktopPlatform::HandleKey(const SDL_Event& event) {
  if (event.key.repeat != 0) return;  // auto-repeat is not a new press
  const bool down = event.type == SDL_KEYDOWN;
  if (down && event.key.keysym.scancode == SDL_SCANCODE_F12) screenshotRequested = true;
  const KeyCode key = KeyFromScancode(event.key.keysym.scancode);
  if (key != KeyCode::None) runtime.GetInput().PushKey(key, down);
}

// Vertical sync is asked for the way displays support it: the adaptive kind first (a frame that
// misses a refresh shows at once instead of waiting for the next), then the plain kind, then
// none. A display that takes none of them keeps its own interval (GLX under Xvfb, for one, takes
// no interval at all); frames are then paced by sleeping, which is no fault worth a warning.
void DesktopPlatform::ApplySwapInterval() {
  const int wanted = Time::vSyncCount < 0 ? 0 : Time::vSyncCount;
  if (wanted == appliedSwapInterval) return;
  appliedSwapInterval = wanted;
  swapWaits = false;
  if (wanted > 0) {
    for (const int interval : {-wanted, wanted}) {
      if (SDL_GL_SetSwapInterval(interval) == 0) {
        swapWaits = true;
        return;
      }
    }
  }
  if (SDL_GL_SetSwapInterval(0) == 0 && wanted == 0) return;
  Log::Debug("the display does not take a swap interval of ", wanted, " refresh(es) per frame (",
             SDL_GetError(), "); frames are paced by sleeping");
}

// The frame rate to hold by sleeping: the target with no vertical sync, a trickle while the app
// is paused (a minimised window's swap does not wait), else none.
int DesktopPlatform::PacedFrameRate() const {
  if (paused) return kPausedFrameRate;
  if (swapWaits || Time::targetFrameRate <= 0) return 0;
  return Time::targetFrameRate;
}

// Sleeps until the next frame is due. Deadlines advance by whole periods, so frames that wake a
// little late do not drift the rate.
void DesktopPlatform::Pace(uint64_t frameStart) {
  const int rate = PacedFrameRate();
  if (rate <= 0) {
    nextFrameDeadline = 0;
    return;
  }
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t period = frequency / static_cast<uint64_t>(rate);
  if (nextFrameDeadline == 0) nextFrameDeadline = frameStart;
  nextFrameDeadline += period;
  const uint64_t now = SDL_GetPerformanceCounter();
  if (now >= nextFrameDeadline) {
    if (now - nextFrameDeadline > period) nextFrameDeadline = now;  // far behind: start afresh
    return;
  }
  const double seconds =
      static_cast<double>(nextFrameDeadline - now) / static_cast<double>(frequency);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::filesystem::path DesktopPlatform::NextNumberedScreenshot() const {
  const std::filesystem::path dir = runtime.Options().dataDir;
  std::error_code ec;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%04d.png", n);
    if (!std::filesystem::exists(dir / name, ec) || n >= 99999) return dir / name;
  }
}

bool DesktopPlatform::WriteScreenshot(const std::filesystem::path& file) {
  const std::vector<uint8_t> pixels = renderer->ReadPixels(Screen::width, Screen::height);
  if (!gl::WritePng(file, Screen::width, Screen::height, pixels)) return false;
  Log::Info("screenshot written to ", file.string());
  return true;
}

}  // namespace sr
