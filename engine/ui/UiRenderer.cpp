/*
 * Uploads a UiMesh and draws its batches in order with one shader that handles both shapes and
 * glyphs. Each draw first calls ensure, which builds the program, vertex array and buffer once per
 * context generation, then streams the vertices and binds two textures per batch. Font pages get
 * their GL texture the first time a batch needs them. The attribute locations in the vertex
 * shader, the attr calls in ensure and the layout of UiVertex have to change together.
 */
#include "engine/ui/UiRenderer.h"
#include "engine/core/Log.h"
#include "engine/render/Gpu.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiMesh.h"

#include <cstddef>
#include <epoxy/gl.h>
#include <string>

namespace iw::ui {
namespace {

// GLSL 3.30 core within what GLSL ES 3.00 also accepts.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec2 aRadiusBorder;
layout(location = 6) in vec4 aBorderColor;
layout(location = 7) in float aGlyph;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec2 vHalf;
flat out vec2 vRadiusBorder;
flat out vec4 vBorderColor;
flat out float vGlyph;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vRadiusBorder = aRadiusBorder;
    vBorderColor = aBorderColor;
    vGlyph = aGlyph;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The roundedBox result is a signed distance in pixels, negative inside. With half size (50, 20)
// and radius 10, the point (50, 0) gives q = (10, -10) and distance 0, so the edge gets coverage
// 0.5 and fades over one pixel. A border of 2 reaches half strength at distance -2. Glyphs return
// before any of this and take only their alpha from the font page's red channel.
const char* const kFragment = R"(#version 330 core
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec2 vHalf;
flat in vec2 vRadiusBorder;
flat in vec4 vBorderColor;
flat in float vGlyph;
uniform sampler2D uTex;
uniform sampler2D uFont;
layout(location = 0) out vec4 fragColor;
float roundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    if (vGlyph > 0.5) {
        fragColor = vec4(vColor.rgb, vColor.a * texture(uFont, vUv).r);
        return;
    }
    vec4 c = vColor * texture(uTex, vUv);
    if (vHalf.x > 0.0 && vHalf.y > 0.0) {
        float d = roundedBox(vLocal, vHalf, vRadiusBorder.x);
        if (vRadiusBorder.y > 0.0) {
            // The border band composited over the fill.
            float ba = vBorderColor.a * clamp(d + vRadiusBorder.y + 0.5, 0.0, 1.0);
            float a = ba + c.a * (1.0 - ba);
            vec3 rgb = a > 0.0 ? (vBorderColor.rgb * ba + c.rgb * c.a * (1.0 - ba)) / a : c.rgb;
            c = vec4(rgb, a);
        }
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

// The handle and its generation are kept on the page itself, so later batches and other renderers
// reuse the texture. While it is alive the page's pixels are not read again.
unsigned fontTexture(const FontPage& page) {
    if (page.glTexture && gpu::alive(page.glGeneration)) return page.glTexture;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are tightly packed single bytes. The default alignment of 4 would misread a page whose
    // width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE, page.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    page.glTexture = id;
    page.glGeneration = gpu::generation();
    return id;
}

} // namespace

UiRenderer::~UiRenderer() {
    // If the generation has changed, these names no longer belong to this renderer and must not be
    // deleted.
    if (!gpu::alive(gen_)) return;
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

bool UiRenderer::ensure() {
    // A shader that failed once fails again: log it once per context.
    if (gpu::alive(gen_)) return program_ != 0;
    // Recorded before the build, so after a shader failure the next call finds this generation
    // alive and program_ at 0, and returns false without compiling again.
    gen_ = gpu::generation();
    if (gen_ == 0) return false;
    // Names from an earlier generation are dropped, not deleted. Zero capacity makes the next draw
    // allocate storage for the new buffer.
    program_ = vao_ = vbo_ = 0;
    capacity_ = 0;
    try {
        program_ = gpu::buildProgram("UI", kVertex, kFragment);
    } catch (const gpu::ShaderError& e) {
        // The game goes on without its UI drawn rather than stopping mid-frame.
        log::error("{}", e.what());
        return false;
    }
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uFont_ = glGetUniformLocation(program_, "uFont");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    auto attr = [](GLuint loc, int n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offset));
    };
    attr(0, 2, offsetof(UiVertex, pos));
    attr(1, 2, offsetof(UiVertex, uv));
    attr(2, 4, offsetof(UiVertex, color));
    attr(3, 2, offsetof(UiVertex, local));
    attr(4, 2, offsetof(UiVertex, half));
    attr(5, 2, offsetof(UiVertex, radius)); // radius and border sit side by side
    attr(6, 4, offsetof(UiVertex, borderColor));
    attr(7, 1, offsetof(UiVertex, glyph));
    glBindVertexArray(0);
    return true;
}

void UiRenderer::draw(const UiMesh& mesh, glm::ivec2 size) {
    if (mesh.vertices().empty() || !ensure()) return;
    // These three switches are put back at the end. The viewport and blend function stay as set
    // here, and depth writes are left on.
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE), blend = glIsEnabled(GL_BLEND);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha uses a source factor of ONE so that coverage adds up properly: 0.5 drawn over 0 gives
    // 0.5, where SRC_ALPHA would give 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);

    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(size.x), static_cast<float>(size.y));
    glUniform1i(uTex_, 0);
    glUniform1i(uFont_, 1);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = mesh.vertices().size() * sizeof(UiVertex);
    // Doubling leaves room to grow: a mesh of 1000 bytes allocates 2000, and storage is replaced
    // only when a later mesh needs more than that.
    if (bytes > capacity_) {
        capacity_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), mesh.vertices().data());

    for (const UiBatch& b : mesh.batches()) {
        if (b.count == 0) continue;
        // White leaves the vertex colour unchanged, so solid shapes need no shader of their own.
        // The font unit gets it too when a batch has no glyphs.
        Texture* tex = b.texture ? b.texture : Texture::white().get();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex->glTexture());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, b.font ? fontTexture(*b.font) : Texture::white()->glTexture());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (!blend) glDisable(GL_BLEND);
}

} // namespace iw::ui
