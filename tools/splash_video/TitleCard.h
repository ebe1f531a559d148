#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace iw::splash {

// The animated title card: a dusk city skyline with searchlights, the robot's silhouette in
// front, and "IRONWING" catching a sweep of light. Frames are RGBA, top row first.
class TitleCard {
public:
    TitleCard(int width, int height, int frameCount, const std::string& fontPath);
    bool ok() const { return !title_.a.empty(); }
    void draw(int frame, std::vector<uint8_t>& rgba) const;

private:
    struct Building {
        float x0, x1, top;
        uint32_t seed;
    };
    struct Mask {
        int w = 0, h = 0;
        std::vector<float> a;
        float at(float x, float y) const; // bilinear, 0 outside
    };
    float skyline(const std::vector<Building>& layer, float x, float scroll, const Building** hit) const;
    float robot(float x, float y) const; // coverage 0..1 of the silhouette
    bool robotVisor(float x, float y) const;

    int w_, h_, frames_;
    Mask title_, glow_;
    std::vector<Building> back_, front_;
    std::vector<uint32_t> stars_;
};

} // namespace iw::splash
