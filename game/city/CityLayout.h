#pragma once
#include "engine/core/Color.h"

#include <array>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace iw::game {

// A mistake in a city layout file. The message names the file and the field, the way scene
// errors do:  assets/city/city.json: field "districts[2].hieght": unknown field
class CityLayoutError : public std::runtime_error {
public:
    CityLayoutError(std::string file, std::string field, std::string detail);
    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }
    const std::string& detail() const { return detail_; }

private:
    std::string file_, field_, detail_;
};

enum class DistrictStyle { Offices, Apartments, Houses, Industrial, Park, OldTown };

struct CityDistrict {
    std::string name;
    glm::vec4 area{0.0f}; // minX, minZ, maxX, maxZ in metres
    DistrictStyle style = DistrictStyle::Offices;
    float density = 0.8f;              // share of lots that get a building
    glm::vec2 height{9.0f, 30.0f};     // metres, min and max
    std::vector<Color> palette;        // facade colours
    Color roof{0.42f, 0.42f, 0.46f, 1.0f};
    bool streetTrees = true;
};

struct CityLandmark {
    std::string name;
    std::string kind;
    glm::vec3 position{0.0f};
    glm::vec3 size{20.0f, 10.0f, 20.0f}; // width (x), height, depth (z) before turning
    int facing = 0;                        // degrees about Y: 0 (front to +Z), 90, 180 or 270
    Color color{0.9f, 0.88f, 0.82f, 1.0f};
    bool hasColor = false;
    std::vector<std::pair<std::string, glm::vec3>> points; // named child points, landmark-local
};

// The compact description a level designer edits; CityPlan turns it into geometry.
// The format is documented in assets/city/README.md.
struct CityLayout {
    uint32_t seed = 1;
    struct Grid {
        float min = -400, max = 400, spacing = 80, roadWidth = 14, pavementWidth = 3;
    } grid;
    float ringDistance = 440;
    struct River {
        float south = -250, north = -210, waterLevel = -1.2f, bedLevel = -4.0f, bridgeDeck = 2.0f, rampLength = 20.0f;
    } river;
    struct Sea {
        float coast = -520, waterLevel = -1.2f, bedLevel = -6.0f;
    } sea;
    float groundExtent = 1400;
    struct Streets {
        float lightSpacing = 40, treeSpacing = 24, parkedCarChance = 0.3f;
        std::vector<Color> carColors;
    } streets;
    std::vector<CityDistrict> districts;
    std::vector<CityLandmark> landmarks;
    // [minX, minZ, maxX, maxZ] of the ground the levels' walks and rides cross: street
    // furniture there is drawn but has no collider, so it never stops a body.
    std::vector<glm::vec4> clearways;

    // Throws CityLayoutError; `file` is only used in messages.
    static CityLayout parse(const nlohmann::json& j, const std::string& file);
    static CityLayout parseText(const std::string& text, const std::string& file);
    // An asset path ("city/city.json"), read through Assets.
    static CityLayout load(const std::string& assetPath);

    const CityLandmark* landmark(const std::string& name) const;
};

// Landmark kinds the builder knows how to draw.
const std::vector<std::string>& cityLandmarkKinds();

} // namespace iw::game
