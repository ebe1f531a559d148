#pragma once
#include "engine/core/FieldTraits.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace iw {

// An RGBA8 image kept in memory and uploaded to the GPU when first drawn (again after any
// change). Repeats by default, so facades and roads tile.
class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    glm::u8vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, glm::u8vec4 c);
    void setPixels(std::vector<uint8_t> rgba);
    bool smooth = true;  // linear filtering with mipmaps; off for crisp pixel art
    bool repeat = true;
    std::string name;

    // Loads PNG, JPEG, TGA or BMP through stb_image. Throws std::runtime_error naming the file.
    static std::shared_ptr<Texture> load(const std::string& path);
    // A built-in procedural texture ("windows", "windows_night", "road", "road_cross",
    // "sidewalk", "water", "panels", "grass", "white", "checker"), else a file under the asset
    // folder; the same name returns the same texture. nullptr (logged) when nothing matches.
    static std::shared_ptr<Texture> find(const std::string& name);
    static std::shared_ptr<Texture> white();
    static void setAssetRoot(std::string root);

    // Renderer side.
    unsigned glTexture();
    // For textures whose pixels live only on the GPU (render targets).
    void adoptGl(unsigned id, uint32_t generation);
    bool gpuOnly() const { return gpuOnly_; }

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1, uploaded_ = 0, gen_ = 0;
    unsigned id_ = 0;
    bool gpuOnly_ = false;
};

// Procedural textures made at start, so the game needs no binary image assets.
namespace textures {
std::shared_ptr<Texture> buildingWindows(uint32_t seed = 1, bool night = false);
std::shared_ptr<Texture> roadMarkings();
std::shared_ptr<Texture> roadCrossing();
std::shared_ptr<Texture> sidewalk();
std::shared_ptr<Texture> water();
std::shared_ptr<Texture> panelLines();
std::shared_ptr<Texture> grass();
std::shared_ptr<Texture> checker(int cells = 8);
} // namespace textures

// Texture fields in scene data are names, as Texture::find takes them.
template <>
struct FieldTraits<std::shared_ptr<Texture>> {
    static constexpr const char* name = "texture";
    static void read(std::shared_ptr<Texture>& v, const json& j, FieldContext*);
    static json write(const std::shared_ptr<Texture>& v);
};

} // namespace iw
