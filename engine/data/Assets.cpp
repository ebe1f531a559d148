#include "engine/data/Assets.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace iw {
namespace {

#ifdef IRONWING_ASSET_DIR
constexpr const char* kDefaultRoot = IRONWING_ASSET_DIR;
#else
constexpr const char* kDefaultRoot = "assets";
#endif

std::filesystem::path& rootPath() {
    static std::filesystem::path p = kDefaultRoot;
    return p;
}

} // namespace

void Assets::setRoot(const std::filesystem::path& root) { rootPath() = root; }

const std::filesystem::path& Assets::root() { return rootPath(); }

std::filesystem::path Assets::resolve(std::string_view relative) {
    if (relative.empty()) throw AssetError("empty asset path");
    std::filesystem::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name())
        throw AssetError("asset path \"" + std::string(relative) + "\" must be relative to the assets folder");
    std::filesystem::path norm = rel.lexically_normal();
    if (norm.empty() || norm == "." || *norm.begin() == "..")
        throw AssetError("asset path \"" + std::string(relative) + "\" leaves the assets folder");
    return rootPath() / norm;
}

std::string Assets::displayName(std::string_view relative) {
    std::filesystem::path r = rootPath();
    std::filesystem::path name = r.filename();
    if (name.empty()) name = r.parent_path().filename();
    std::filesystem::path shown = name / std::filesystem::path(relative).lexically_normal();
    return shown.generic_string();
}

std::string Assets::readText(std::string_view relative) {
    std::filesystem::path p = resolve(relative);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) throw AssetError("\"" + std::string(relative) + "\" is a folder, not a file");
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        int err = errno;
        if (!std::filesystem::exists(p, ec)) throw AssetError("no such file \"" + std::string(relative) + "\"");
        throw AssetError("cannot read \"" + std::string(relative) + "\": " + std::strerror(err));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw AssetError("cannot read \"" + std::string(relative) + "\"");
    return std::move(text).str();
}

} // namespace iw
