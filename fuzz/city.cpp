// The city layout.
#include "game/city/CityLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        // The size is passed along, so zero bytes in the input reach the parser without ending the
        // text.
        iw::game::CityLayout::parseText(std::string(reinterpret_cast<const char*>(data), size), "city.json");
    } catch (const iw::game::CityLayoutError&) {
    }
    return 0;
}
