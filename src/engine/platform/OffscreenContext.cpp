/*
 * Brings up desktop GL without a window system. The constructor hands over to Create, which goes
 * from display to configuration to context and pbuffer and stops at the first check that fails,
 * leaving the reason in `error` and `ok` false. Handles obtained before a failure stay in the
 * members, and the destructor releases them.
 */
#include "engine/platform/OffscreenContext.h"

namespace sr {

OffscreenContext::OffscreenContext(int width, int height) {
  ok = Create(width, height);
}

bool OffscreenContext::Create(int width, int height) {
  if (width <= 0 || height <= 0) {
    error = "an offscreen view needs a positive size";
    return false;
  }
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform";
    return false;
  }
  display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    // With no initialised display the destructor must have nothing to undo, and it recognises that
    // case by this value.
    display = EGL_NO_DISPLAY;
    error = "cannot initialise the surfaceless EGL display";
    return false;
  }
  // clang-format off
  const EGLint configAttributes[] = {
      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
      EGL_DEPTH_SIZE, 24, EGL_NONE};
  const EGLint contextAttributes[] = {
      EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  // clang-format on
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Finding no match still counts as success for EGL, so the count has to be tested as well.
  if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0) {
    error = "EGL offers no pbuffer configuration for desktop GL";
    return false;
  }
  // EGL creates contexts for the bound API, which is OpenGL ES by default; the core profile
  // attributes need desktop GL.
  eglBindAPI(EGL_OPENGL_API);
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE ||
      eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
    error = "cannot create a current GL 3.3 core context of " + std::to_string(width) + "x" +
            std::to_string(height) + " pixels";
    return false;
  }
  return true;
}

OffscreenContext::~OffscreenContext() {
  if (display == EGL_NO_DISPLAY) return;
  // Unbinding comes first, because EGL puts off destroying a surface or context that is still
  // current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
}

}  // namespace sr
