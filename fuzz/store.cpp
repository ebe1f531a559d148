// The save file: whatever prefs.json holds, opening the store keeps what reads and never crashes.
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {
std::filesystem::path folder() {
    // tmpfs where there is one: the store flushes every write to disk.
    static const std::filesystem::path f =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
        ("iw-fuzz-store-" + std::to_string(::getpid()));
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (iw::log::setQuiet(true), true);
    (void)quiet;
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "prefs.json", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        iw::KeyValueStore s(folder());
        (void)s.toJson().dump();
        s.setInt("fuzz", 1);
    }
    iw::log::clearLines();
    return 0;
}
