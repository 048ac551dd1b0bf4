#include "engine/platform/desktop/DriverPreload.h"

#include <epoxy/egl.h>

namespace sr {

DriverPreload::~DriverPreload() {
  Release();
  if (thread.joinable()) thread.join();
}

void DriverPreload::Start() {
  if (thread.joinable()) return;
  thread = std::thread([done = released.get_future()] {
    // epoxy_has_egl asks without giving up the process when libEGL is not installed.
    if (!epoxy_has_egl() ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
      return;
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    const bool up = display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE;
    // Held until the window's display has the driver too: terminating unloads the driver when
    // nothing else holds it.
    done.wait();
    if (up) eglTerminate(display);
    eglReleaseThread();
  });
}

void DriverPreload::Release() {
  if (releasedOnce) return;
  releasedOnce = true;
  released.set_value();
}

}  // namespace sr
