#pragma once

#include <future>
#include <thread>

namespace sr {

/// Loads the GL driver on a thread of its own while SDL connects to the display, so that the
/// window's EGL display finds the driver's libraries loaded and relocated (for Mesa's drivers,
/// tens of megabytes, LLVM among them) instead of loading them itself: the thread opens and
/// initialises a surfaceless EGL display of its own, which loads the same driver, and holds it
/// until Release, when it lets it go on that thread. Nothing happens where EGL or its
/// surfaceless platform is missing.
class DriverPreload {
 public:
  DriverPreload() = default;
  /// Waits for the thread (after releasing its display, if Release was not called).
  ~DriverPreload();
  DriverPreload(const DriverPreload&) = delete;
  DriverPreload& operator=(const DriverPreload&) = delete;

  /// Starts the thread; at most once.
  void Start();
  /// The window's own display is up: the thread's display is let go of, on the thread.
  void Release();

 private:
  std::thread thread;
  std::promise<void> released;
  bool releasedOnce = false;
};

}  // namespace sr
