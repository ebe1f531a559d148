// Replay files: the player's data folder holds them and --replay reads any file given.
#include "app/Replay.h"
#include "engine/data/JsonFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iw::JsonLimits limits;
    limits.maxDepth = 16;
    iw::app::Replay r;
    try {
        auto j = iw::parseJsonFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", limits);
        r = iw::app::Replay::fromJson(j, "fuzz.json");
    } catch (const iw::JsonFileError&) {
        return 0;
    } catch (const iw::app::ReplayError&) {
        return 0;
    }
    // What loads writes back to a file that loads the same (an exception here is a find).
    if (!(iw::app::Replay::fromJson(r.toJson(), "again.json").inputs == r.inputs)) __builtin_trap();
    return 0;
}
