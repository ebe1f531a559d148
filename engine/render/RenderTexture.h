#pragma once
#include "engine/render/Texture.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// A colour and depth target a camera draws into (the minimap); its colour is a Texture that
// materials and the UI can show.
class RenderTexture {
public:
    RenderTexture(int width, int height);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void resize(int width, int height);
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // The render texture of that name, made at the given size on first use.
    static std::shared_ptr<RenderTexture> named(const std::string& name, int width = 256, int height = 256);

    // Renderer side: binds the framebuffer, creating it when needed; false without GL.
    bool bind();
    // RGBA rows, top row first; empty before anything was drawn or without GL.
    std::vector<uint8_t> readPixels();

private:
    int width_, height_;
    std::shared_ptr<Texture> texture_;
    uint32_t gen_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

} // namespace iw
