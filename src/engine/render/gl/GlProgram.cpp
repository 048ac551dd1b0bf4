/*
 * Compiles two shader stages and links them into one program, handing back the driver's log as
 * text when a step fails. Build puts the version lines for the current context before both bodies
 * and replaces the held program only after a successful link, so a failed rebuild leaves the
 * earlier program in place.
 */
#include "engine/render/gl/GlProgram.h"

#include <vector>

namespace sr::gl {
namespace {

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The buffer holds at least one zero byte, so an empty log still reads as a terminated string.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  error =
      std::string(stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

std::string ShaderPrefix() {
  if (IsDesktopGl()) return "#version 330 core\n";
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

GlProgram::~GlProgram() {
  if (program != 0) glDeleteProgram(program);
}

bool GlProgram::Build(const char* vertexBody, const char* fragmentBody, std::string& error) {
  const std::string prefix = ShaderPrefix();
  const GLuint vs = Compile(GL_VERTEX_SHADER, prefix + vertexBody, error);
  if (vs == 0) return false;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + fragmentBody, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return false;
  }
  const GLuint linked = glCreateProgram();
  glAttachShader(linked, vs);
  glAttachShader(linked, fs);
  glLinkProgram(linked);
  // The shaders are still attached, so this only marks them for deletion; GL frees them together
  // with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(linked, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(linked, sizeof log, nullptr, log);
    error = std::string("link: ") + log;
    glDeleteProgram(linked);
    return false;
  }
  if (program != 0) glDeleteProgram(program);
  program = linked;
  return true;
}

}  // namespace sr::gl
