// The key and pad binding table.
#include "engine/input/InputBindings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// BindingError is the expected answer to bad text; an exception of another type escapes and stops
// the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        iw::InputBindings::parse(std::string(reinterpret_cast<const char*>(data), size), "bindings.json");
    } catch (const iw::BindingError&) {
    }
    return 0;
}
