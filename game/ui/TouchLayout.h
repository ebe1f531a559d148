#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <string>

namespace iw::game {

// Where the player moved, how much they resized and how see-through they made each on-screen
// control, kept in `touch_layout.json` in the data folder. Keys are "<set>/<control name>"
// ("robot/FireButton"); a control without an entry keeps the scene's default layout.
struct TouchLayout {
    struct Entry {
        glm::vec2 offset{0.0f}; // canvas units from the default position
        float scale = 1.0f;
        float opacity = 1.0f;
        bool operator==(const Entry&) const = default;
    };
    static constexpr float kMinScale = 0.5f, kMaxScale = 2.0f, kMinOpacity = 0.2f;
    // No control of a 1920-unit canvas needs to move further than this.
    static constexpr float kMaxOffset = 4000.0f;

    std::map<std::string, Entry> entries;
    bool operator==(const TouchLayout&) const = default;

    Entry entry(const std::string& key) const;
    // In range: scale and opacity clamped, offsets bounded; what is not a number is the default.
    static Entry clamped(Entry e);

    nlohmann::json toJson() const;
    // Throws std::runtime_error naming the entry that is wrong.
    static TouchLayout fromJson(const nlohmann::json& j);
    static std::filesystem::path file();

    // The layout of this run: read once from the data folder (a file that does not read is
    // moved aside and the defaults are used).
    static const TouchLayout& current();
    // Stores it and bumps revision(), so the HUD lays its controls out again.
    static void set(const TouchLayout& layout);
    static uint64_t revision();
    // Forgets what was read, so the next current() reads the file again (a new data folder).
    static void reload();
};

} // namespace iw::game
