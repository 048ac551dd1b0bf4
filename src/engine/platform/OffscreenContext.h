#pragma once

#include <epoxy/egl.h>

#include <string>

namespace sr {

/// An OpenGL 3.3 core context drawing into an offscreen pbuffer through EGL's surfaceless
/// platform (Mesa's llvmpipe without any display), current for the life of the object. Headless
/// screenshots render through it; framebuffer 0 is the pbuffer.
class OffscreenContext {
 public:
  /// Creates the context and its `width` × `height` pixel pbuffer and makes them current; see
  /// Ok() and Error() for the outcome.
  OffscreenContext(int width, int height);
  /// Releases the context; nothing of it may be current afterwards.
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  /// True when the context exists and is current.
  bool Ok() const { return ok; }
  /// Why there is no context; empty when Ok().
  const std::string& Error() const { return error; }

 private:
  bool Create(int width, int height);

  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  bool ok = false;
  std::string error;
};

}  // namespace sr
