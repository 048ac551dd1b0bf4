#pragma once

// Drawing a run's scene into the engine's offscreen GL context (Mesa's llvmpipe without a
// display), and telling the GL driver's own allocations apart from the game's: llvmpipe compiles
// a shader variant with LLVM the first time it meets a pipeline state, which the game does not
// control. For the programs that count allocations through CountingAllocator.h.

#include <dlfcn.h>
#include <execinfo.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "AllocationCount.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/gl/GlRenderer.h"

namespace sr::bench {

/// The renderer on an offscreen context, added to the run's scene for as long as it lives.
class OffscreenDrawing {
 public:
  explicit OffscreenDrawing(Scene& drawnScene)
      : scene(drawnScene), context(Screen::width, Screen::height), renderer(drawnScene) {
    ready = context.Ok() && renderer.Initialise();
    if (ready) scene.AddSystem(renderer);
  }
  ~OffscreenDrawing() {
    if (ready) scene.RemoveSystem(renderer);
  }
  OffscreenDrawing(const OffscreenDrawing&) = delete;
  OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

  bool Ready() const { return ready; }
  const std::string& Why() const { return context.Error(); }
  int DrawCalls() const { return renderer.LastStats().drawCalls; }
  const GlRenderer& Renderer() const { return renderer; }

 private:
  Scene& scene;
  OffscreenContext context;  // before the renderer, whose GL objects need it to the end
  GlRenderer renderer;
  bool ready = false;
};

/// Allocations counted by CountDriver (or a hook that calls FromDriver) inside the GL driver.
inline uint64_t driverAllocations = 0;

/// Whether a shared object whose file name contains one of `names` is on the call stack of
/// the allocation being made.
inline bool FromLibrary(std::initializer_list<std::string_view> names) {
  void* frames[16];
  const int depth = backtrace(frames, 16);
  for (int i = 2; i < depth; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    const std::string_view file = info.dli_fname;
    for (const std::string_view name : names) {
      if (file.find(name) != std::string_view::npos) return true;
    }
  }
  return false;
}

/// Whether the allocation being made comes from inside the GL driver, by the shared object on
/// its call stack.
inline bool FromDriver() {
  return FromLibrary({"libLLVM", "libgallium", "_dri.so"});
}

/// An allocation hook (allocationHook) that counts the driver's allocations.
inline void CountDriver(std::size_t) {
  allocationHook = nullptr;  // backtrace and dladdr may allocate
  if (FromDriver()) ++driverAllocations;
  allocationHook = CountDriver;
}

}  // namespace sr::bench
