#pragma once

#include <epoxy/egl.h>

#include <string>

namespace sr::test {

/// An OpenGL 3.3 core context on an offscreen pbuffer through EGL's surfaceless platform (Mesa's
/// llvmpipe without a display), current for the life of the object. Tests that need it skip
/// when the machine offers none.
class GlTestContext {
 public:
  GlTestContext(int width, int height);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  /// True when the context exists and is current.
  bool Ok() const { return ok; }
  /// Why there is no context.
  const std::string& Error() const { return error; }

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  bool ok = false;
  std::string error;
};

}  // namespace sr::test
