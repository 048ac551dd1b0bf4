#pragma once

#include "engine/render/gl/GlApi.h"

#include <string>

namespace sr::gl {

/// The #version line (and ES default precisions) for the current context: GLSL 330 core on
/// desktop GL, GLSL ES 300 on GLES and WebGL2.
std::string ShaderPrefix();

/// A linked shader program. Needs a current context for its whole life.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Compiles both stages after `ShaderPrefix()` and links them; false with the driver's log in
  /// `error` when either fails.
  bool Build(const char* vertexBody, const char* fragmentBody, std::string& error);
  GLuint Id() const { return program; }
  /// Location of a uniform, −1 when the program has none of that name (or it was optimised out).
  GLint Uniform(const char* name) const { return glGetUniformLocation(program, name); }

 private:
  GLuint program = 0;
};

}  // namespace sr::gl
