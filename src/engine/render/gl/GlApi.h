#pragma once

// The GL the renderer calls. On the desktop libepoxy loads GL 3.3 core or OpenGL ES 3 entry
// points alike; in the browser the WebGL2 context is OpenGL ES 3.0, whose functions emscripten
// provides under their GLES names. The renderer uses only what both offer, and its shaders are
// GLSL that compiles as 330 core and as 300 es.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace sr::gl {

/// True on a desktop GL context, false on OpenGL ES and WebGL2.
inline bool IsDesktopGl() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return epoxy_is_desktop_gl();
#endif
}

}  // namespace sr::gl
