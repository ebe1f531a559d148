// Scenario scripts: parsed whole before a run, so every line is checked here.
#include "app/ScriptRunner.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)iw::app::Script::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    } catch (const iw::app::ScriptError&) {
    }
    return 0;
}
