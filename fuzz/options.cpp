// The player's touch_layout.json and key_bindings.json, read as the game reads them: the
// save-file JSON limits, then each file's own checks.
#include "engine/data/JsonFile.h"
#include "game/ui/KeyRebinding.h"
#include "game/ui/TouchLayout.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json j;
    try {
        iw::JsonLimits limits;
        limits.maxDepth = 8;
        j = iw::parseJsonFile(std::string(reinterpret_cast<const char*>(data), size), "", limits);
    } catch (const iw::JsonFileError&) {
        return 0;
    }
    try {
        (void)iw::game::TouchLayout::fromJson(j).toJson();
    } catch (const std::runtime_error&) {
    }
    try {
        (void)iw::game::KeyRebinding::toJson(iw::game::KeyRebinding::fromJson(j));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
