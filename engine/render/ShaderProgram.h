#pragma once
#include <stdexcept>

namespace iw::gpu {

// A shader stage that does not compile, or a program that does not link; the message names
// the program, the stage and the driver's log.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compiles both stages and links them into a program of the current GL context. On any failure
// everything made so far is deleted before ShaderError is thrown, so a half-built program is
// never used and nothing leaks.
unsigned buildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

} // namespace iw::gpu
