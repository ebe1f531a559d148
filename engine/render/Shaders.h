#pragma once

namespace iw::shaders {

// GLSL 3.30 core, kept to what GLSL ES 3.00 also has (the Android path): no geometry stages,
// no texture2D, explicit attribute and output locations.
extern const char* const litVertex;
extern const char* const litFragment;
extern const char* const litPlainVertex;
extern const char* const litPlainFragment;
extern const char* const depthVertex;
extern const char* const depthFragment;
extern const char* const skyVertex;
extern const char* const skyFragment; // CLEAR_SKY defined: no cloud layer
extern const char* const particleVertex;
extern const char* const particleFragment;
extern const char* const screenVertex;
extern const char* const postFragment;
extern const char* const fadeFragment;
extern const char* const bloomDownFragment;
extern const char* const bloomBlurFragment;
extern const char* const bloomAddFragment;

} // namespace iw::shaders
