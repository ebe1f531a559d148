#pragma once
#include "app/GameApp.h"

#include <filesystem>

namespace iw::app {

// A headless, quiet run of the shipped game that keeps its saves and log in `dataDir`.
inline Options headlessRun(const std::filesystem::path& dataDir) {
    Options o;
    o.headless = true;
    o.quiet = true;
    o.assetsDir = IRONWING_ASSET_DIR;
    o.dataDir = dataDir.string();
    return o;
}

} // namespace iw::app
