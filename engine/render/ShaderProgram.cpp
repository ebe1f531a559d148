/*
 * Turns GLSL source text into a linked GL program, or into a ShaderError that carries the driver's
 * log. buildProgram sends both sources through compile, links the two stages and checks the
 * result, while infoLog serves both kinds of failure and has to run before the failed object is
 * deleted. The ids are plain numbers with no owning type, so the failing paths delete them by
 * hand.
 */
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>
#include <string>

namespace iw::gpu {
namespace {

// The driver's log of a shader or a program (their calls differ only in name).
template <class GetIv, class GetLog>
std::string infoLog(GLuint id, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(id, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating zero in this length, so 1 already means an empty log.
    if (length <= 1) return "(the driver gave no log)";
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(id, length, &written, text.data());
    // The written count leaves out the terminating zero, so the resize drops it.
    text.resize(static_cast<size_t>(written));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

GLuint compile(const char* name, GLenum stage, const char* source) {
    const char* stageName = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    GLuint shader = glCreateShader(stage);
    if (!shader) throw ShaderError(std::string(name) + " shader: cannot create the " + stageName + " stage");
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    std::string message = std::string(name) + " shader: the " + stageName + " stage does not compile: " + infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    throw ShaderError(message);
}

} // namespace

unsigned buildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
    GLuint vertex = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The fragment stage cleans up after itself in compile; the vertex shader is still held
        // here and would leak.
        glDeleteShader(vertex);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps what it needs; the stages go once it is linked (or has failed to).
    glDeleteShader(vertex);
    // Both are still attached, so GL only marks them and frees them along with the program.
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    std::string message = std::string(name) + " shader: the program does not link: " + infoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    throw ShaderError(message);
}

} // namespace iw::gpu
