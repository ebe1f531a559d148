// Scene and prefab files: the checker builds them the way the game does, without running them.
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path root = std::filesystem::temp_directory_path() / ("iw-fuzz-scene-" + std::to_string(::getpid()));
    // A static initialiser runs once, so the comma list sets up log, folder and asset root before
    // the first input.
    static bool ready = (iw::log::setQuiet(true), std::filesystem::create_directories(root / "scenes"), iw::Assets::setRoot(root), true);
    (void)ready;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before checkFile reads them.
    std::ofstream(root / "scenes/f.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        // Inputs share one path, so a scene cached from the last one must go first.
        iw::SceneLoader::clearCache();
        iw::SceneLoader::checkFile("scenes/f.json");
    } catch (const iw::SceneError&) {
    }
    iw::log::clearLines();
    return 0;
}
