/*
 * Keeps an off-screen framebuffer whose colour attachment doubles as a `Texture`. GL objects are
 * made late, in `bind()`, and tagged with the GL generation they belong to. A resize or a new
 * generation makes that tag stale, and the next `bind()` builds them again.
 */
#include "engine/render/RenderTexture.h"
#include "engine/render/Gpu.h"

#include <epoxy/gl.h>
#include <map>

namespace iw {

RenderTexture::RenderTexture(int width, int height)
    : width_(width), height_(height), texture_(std::make_shared<Texture>(width, height)) {}

RenderTexture::~RenderTexture() {
    // Handles from a generation that has ended are not deleted, since the same numbers could name
    // other objects by now.
    if (gpu::alive(gen_)) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
}

void RenderTexture::resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (gpu::alive(gen_)) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &color_);
        glDeleteRenderbuffers(1, &depth_);
    }
    // Marks the target as unbuilt, so the next `bind()` allocates at the new size.
    gen_ = 0;
}

std::shared_ptr<RenderTexture> RenderTexture::named(const std::string& name, int width, int height) {
    static std::map<std::string, std::shared_ptr<RenderTexture>> all;
    // The size counts only on first use; later callers get the existing target whatever size they
    // pass. The map keeps its own reference, so named targets stay until the program ends.
    auto& slot = all[name];
    if (!slot) {
        slot = std::make_shared<RenderTexture>(width, height);
        slot->texture_->name = name;
    }
    return slot;
}

bool RenderTexture::bind() {
    if (gpu::generation() == 0) return false;
    if (!gpu::alive(gen_)) {
        gen_ = gpu::generation();
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        // The `Texture` object stays the same across rebuilds, so holders of it need not fetch it
        // again.
        texture_->adoptGl(color_, gen_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

std::vector<uint8_t> RenderTexture::readPixels() {
    if (!gpu::alive(gen_)) return {};
    std::vector<uint8_t> px(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(width_) * 4;
    // GL returns the bottom row first, so the rows are copied in reverse.
    for (int y = 0; y < height_; ++y) std::copy_n(&px[(height_ - 1 - y) * row], row, &flipped[y * row]);
    return flipped;
}

} // namespace iw

