/*
 * Keeps image pixels in memory and mirrors them into a GL texture on demand. Edits raise a version
 * number, and glTexture compares it with the version last uploaded to decide whether to send the
 * pixels again. It also checks the GL generation, so a texture made in a context that is gone gets
 * a new id. find maps names from scene data to cached textures, built in or loaded from disk, and
 * the field traits turn such names into pointers and back.
 */
#include "engine/render/Texture.h"
#include "engine/core/Log.h"
#include "engine/render/Gpu.h"

#include <epoxy/gl.h>
#include <map>
#include <stb/stb_image.h>
#include <stdexcept>

namespace iw {
namespace {
std::string& assetRoot() {
    static std::string root;
    return root;
}
} // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("texture size must be positive");
    // Omitted pixels mean opaque white, which white() relies on for its single pixel.
    if (rgba.empty()) rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    if (rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::invalid_argument("texture pixels do not match its size");
    pixels_ = std::move(rgba);
}

Texture::~Texture() {
    // An id from a dead generation may name another texture in a newer context, so it is not
    // deleted.
    if (id_ && gpu::alive(gen_)) glDeleteTextures(1, &id_);
}

glm::u8vec4 Texture::pixel(int x, int y) const {
    // Four bytes per pixel, row by row: at width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
    // 36.
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::setPixel(int x, int y, glm::u8vec4 c) {
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    for (int k = 0; k < 4; ++k) pixels_[i + k] = c[k];
    ++version_;
}

void Texture::setPixels(std::vector<uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) throw std::invalid_argument("texture pixels do not match its size");
    pixels_ = std::move(rgba);
    ++version_;
}

std::shared_ptr<Texture> Texture::load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // Row 0 at the bottom, as GL samples it.
    stbi_set_flip_vertically_on_load(1);
    // The 4 asks for RGBA whatever the file holds, so the buffer is w * h * 4 bytes; n receives
    // the file's own channel count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) throw std::runtime_error("cannot load texture '" + path + "': " + stbi_failure_reason());
    std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture>(w, h, std::move(px));
    t->name = path;
    return t;
}

void Texture::setAssetRoot(std::string root) { assetRoot() = std::move(root); }

std::shared_ptr<Texture> Texture::white() {
    static std::shared_ptr<Texture> t = [] {
        auto w = std::make_shared<Texture>(1, 1);
        w->name = "white";
        return w;
    }();
    return t;
}

std::shared_ptr<Texture> Texture::find(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    if (name.empty()) return nullptr;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name == "white") t = white();
    else if (name == "windows") t = textures::buildingWindows(1, false);
    else if (name == "windows_night") t = textures::buildingWindows(1, true);
    else if (name == "road") t = textures::roadMarkings();
    else if (name == "road_cross") t = textures::roadCrossing();
    else if (name == "sidewalk") t = textures::sidewalk();
    else if (name == "water") t = textures::water();
    else if (name == "panels") t = textures::panelLines();
    else if (name == "grass") t = textures::grass();
    else if (name == "checker") t = textures::checker();
    else {
        std::string path = name;
        if (!path.empty() && path[0] != '/' && !assetRoot().empty()) path = assetRoot() + "/" + path;
        try {
            t = load(path);
        } catch (const std::exception& e) {
            // A failure is not cached, so a later call with the same name tries the disk again.
            log::error("{}", e.what());
            return nullptr;
        }
    }
    // The name as asked for replaces the full path set by load, so a written scene holds a name
    // that find accepts again.
    t->name = name;
    cache.emplace(name, t);
    return t;
}

void Texture::adoptGl(unsigned id, uint32_t generation) {
    id_ = id;
    gen_ = generation;
    gpuOnly_ = true;
}

unsigned Texture::glTexture() {
    // Adopted textures have no pixels here to send again, so a lost context gives 0 until adoptGl
    // is called with a new id.
    if (gpuOnly_) return gpu::alive(gen_) ? id_ : 0;
    if (!gpu::alive(gen_)) {
        gen_ = gpu::generation();
        glGenTextures(1, &id_);
        // Zero differs from version_, which starts at 1, so the new GL texture gets its pixels
        // below.
        uploaded_ = 0;
    }
    if (uploaded_ != version_) {
        glBindTexture(GL_TEXTURE_2D, id_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // smooth and repeat take effect with an upload, so set them before the first draw.
        GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
        uploaded_ = version_;
    }
    return id_;
}

void FieldTraits<std::shared_ptr<Texture>>::read(std::shared_ptr<Texture>& v, const json& j, FieldContext*) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) throw FieldError("expected a texture name, got " + jsonKind(j));
    v = Texture::find(j.get<std::string>());
    if (!v) throw FieldError("no texture named '" + j.get<std::string>() + "'");
}

json FieldTraits<std::shared_ptr<Texture>>::write(const std::shared_ptr<Texture>& v) {
    return v ? json(v->name) : json(nullptr);
}

} // namespace iw
