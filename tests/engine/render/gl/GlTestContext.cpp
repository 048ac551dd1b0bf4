/*
 * Brings EGL up in stages, from display to config to a context and pbuffer made current, and stops
 * at the first stage that fails, leaving the reason in `error`. `ok` turns true only after the
 * last stage. The destructor goes by the handles rather than by `ok`, so a construction that
 * stopped halfway still gives back what it had made.
 */
#include "engine/render/gl/GlTestContext.h"

namespace sr::test {

GlTestContext::GlTestContext(int width, int height) {
  // This is a client extension, so it can be asked for before any display exists. Returning here
  // leaves `display` empty and the destructor with nothing to do.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform";
    return;
  }
  display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    error = "cannot initialise the surfaceless EGL display";
    return;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     24,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also returns EGL_TRUE when no configuration matches, so the count has to be
  // checked too.
  if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0) {
    error = "no pbuffer configuration";
    return;
  }
  // EGL's current API starts out as OpenGL ES; unless desktop GL is bound first, eglCreateContext
  // below would not make a desktop core context.
  eglBindAPI(EGL_OPENGL_API);
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE ||
      eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
    error = "cannot create a current GL 3.3 core context";
    return;
  }
  ok = true;
}

GlTestContext::~GlTestContext() {
  if (display == EGL_NO_DISPLAY) return;
  // A context or surface that is still current is only marked for deletion, so both are released
  // before they are destroyed.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
}

}  // namespace sr::test
