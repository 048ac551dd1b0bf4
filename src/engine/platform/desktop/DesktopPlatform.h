#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/platform/FingerSlots.h"
#include "engine/platform/desktop/DriverPreload.h"

struct SDL_Window;
union SDL_Event;

namespace sr {

class GlRenderer;
class GuiLayer;
class Runtime;

/// How the desktop window opens and when the run ends by itself.
struct DesktopOptions {
  int width = 540;                       ///< window width, points (portrait 9:16 by default)
  int height = 960;                      ///< window height, points
  bool fullscreen = false;               ///< fill the desktop instead of a window
  bool resizable = true;                 ///< the player may resize the window
  std::filesystem::path screenshotFile;  ///< write frame `screenshotFrame` here, then end
  int64_t screenshotFrame = 0;           ///< the frame to write; 0 = no screenshot
  int64_t frames = -1;                   ///< end after this many frames; -1 = when closed
  double fixedStep = 0.0;  ///< real seconds per frame; 0 = measured (repeatable pictures: 1/60)
  std::string title = "Spellrun";  ///< window title
};

/// The desktop platform: an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3) context, the
/// renderer and the immediate-mode GUI on it, and the loop that feeds SDL's events into the app
/// run and paces frames.
///
/// Events: the left mouse button and mouse motion are finger 0 and real touches fingers 1 and
/// up; mouse events that SDL makes up from touches are left to the GUI. A press the GUI takes
/// (GuiLayer::WantsPress) never reaches the game, nor do the moves and release that follow it.
/// Window size changes write Screen. Minimising and going to the background pause the app
/// (OnAppPause(true)), restoring and coming back resume it; focus changes go out as OnAppFocus
/// and let go of every held input; closing the window ends the run (OnAppQuit once).
///
/// Frames: real time between frames comes from SDL's performance counter. Time::vSyncCount is
/// the swap interval, asked for adaptive first, then plain, and reapplied whenever the game
/// changes it; when swaps do not wait (no vertical sync asked, or the display takes none), a
/// Time::targetFrameRate above 0 paces frames by sleeping, and -1 runs as fast as possible.
/// While paused (minimised, in the background) frames keep running, slowly.
/// F12 saves the picture as the next free screenshot-NNNN.png in the data directory. The window
/// shows the app icon installed beside the assets, or the one the build painted.
class DesktopPlatform {
 public:
  /// Works on `runtime`, which must outlive the platform.
  explicit DesktopPlatform(Runtime& runtime);
  /// Takes the renderer and GUI out of the scene, closes the window and shuts SDL down.
  ~DesktopPlatform();
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  /// False with `error` saying why when no window can be shown: no display server is named
  /// (DISPLAY, WAYLAND_DISPLAY) and no SDL video driver was chosen (SDL_VIDEODRIVER).
  static bool DisplayAvailable(std::string& error);

  /// Opens the window, its GL context, the renderer and the GUI, and writes Screen. False with
  /// `error` saying why (no display, no suitable GL) — nothing is left open then.
  ///
  /// `alongside`, when given, runs on a thread of its own while the window and its GL driver
  /// open (the scene's load, which needs neither), seeing Screen at the size the window is asked
  /// for; Open returns only after it has run, and puts the renderer and the GUI into the scene
  /// after it. It is not run when no window can be opened at all (no display, SDL fails).
  bool Open(const DesktopOptions& options, std::string& error,
            const std::function<void()>& alongside = {});

  /// Runs frames until the window is closed, the frame limit is reached or the screenshot has
  /// been written, then quits the app run (OnAppQuit). False when a screenshot could not be
  /// written.
  bool Run();
  /// One frame of the loop: every queued SDL event, then the frame of `realDelta` seconds, the
  /// screenshots it asks for and the buffer swap, without pacing. False once the run should end.
  bool Frame(double realDelta);
  /// Translates one SDL event (Frame does this for every queued event).
  void HandleEvent(const SDL_Event& event);

  /// True once the window was closed or a quit was asked for.
  bool QuitRequested() const { return quitRequested; }
  /// True when some screenshot could not be written.
  bool ScreenshotFailed() const { return screenshotFailed; }
  /// The file the next F12 screenshot goes to.
  std::filesystem::path NextNumberedScreenshot() const;

  GlRenderer& Renderer() { return *renderer; }
  GuiLayer& GetGui() { return *gui; }

 private:
  void Close();
  bool OpenWindow(std::string& error);
  bool CreateContext(std::string& error);
  bool CreateWindowAndContext(std::string& error);
  std::filesystem::path IconFile() const;
  void SetWindowIcon();
  void UpdateScreenSize();
  void UpdateGuiView();
  void FeedGui(const SDL_Event& event);
  void HandleWindowEvent(const SDL_Event& event);
  void HandleMouse(const SDL_Event& event);
  void HandleFinger(const SDL_Event& event);
  void HandleWheel(const SDL_Event& event);
  void HandleKey(const SDL_Event& event);
  void SetPaused(bool paused);
  Vec2 PointsToPixels(Vec2 points) const;
  void ApplySwapInterval();
  int PacedFrameRate() const;
  void Pace(uint64_t frameStart);
  bool WriteScreenshot(const std::filesystem::path& file);
  void ShowedFirstFrame();

  static constexpr int kPausedFrameRate = 10;  // frames per second while paused

  Runtime& runtime;
  DesktopOptions options;
  SDL_Window* window = nullptr;
  void* glContext = nullptr;
  bool gles = false;
  bool sdlStarted = false;
  bool eglByChoice = false;  // EGL on X11 is our choice, not the player's: GLX may stand in
  DriverPreload driverPreload;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<GuiLayer> gui;

  bool quitRequested = false;
  bool paused = false;
  bool mouseTakenByGui = false;      // the held mouse press belongs to the GUI
  FingerSlots<int64_t> fingers;      // by SDL finger id
  bool screenshotRequested = false;  // F12 this frame
  bool screenshotFailed = false;
  int appliedSwapInterval = -1000;  // not yet applied
  bool swapWaits = false;           // the applied swap interval waits for the display
  uint64_t nextFrameDeadline = 0;   // performance-counter ticks; 0 = no pacing yet
};

}  // namespace sr
