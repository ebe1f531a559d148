/*
 * Turns asset names found in data into file paths and reads text files. One process-wide root,
 * replaced by setRoot, is shared by resolve, displayName and readText, so a path resolved earlier
 * keeps the old root. readText goes through resolve, which judges a path by its spelling alone and
 * throws. findMedia uses the caller's folder list instead of the root and refuses by returning an
 * empty path.
 */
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
    // Folds inner ".." first, so only the first element needs a look: "scenes/../ui/a.json"
    // becomes "ui/a.json" and passes, while "scenes/../../a.json" becomes "../a.json" and is
    // refused.
    std::filesystem::path norm = rel.lexically_normal();
    if (norm.empty() || norm == "." || *norm.begin() == "..")
        throw AssetError("asset path \"" + std::string(relative) + "\" leaves the assets folder");
    return rootPath() / norm;
}

std::string Assets::displayName(std::string_view relative) {
    std::filesystem::path r = rootPath();
    std::filesystem::path name = r.filename();
    // A root written with a trailing slash, "data/assets/", has an empty filename; its parent path
    // then yields "assets".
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
        // Kept at once, because the exists call below may change errno.
        int err = errno;
        if (!std::filesystem::exists(p, ec)) throw AssetError("no such file \"" + std::string(relative) + "\"");
        throw AssetError("cannot read \"" + std::string(relative) + "\": " + std::strerror(err));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw AssetError("cannot read \"" + std::string(relative) + "\"");
    return std::move(text).str();
}

std::filesystem::path Assets::findMedia(std::string_view name, const std::vector<std::filesystem::path>& folders,
                                        std::string* why) {
    namespace fs = std::filesystem;
    auto refuse = [&](std::string reason) {
        if (why) *why = "'" + std::string(name) + "' " + reason;
        return fs::path();
    };
    if (name.empty()) return refuse("is empty");
    if (name.find('\0') != std::string_view::npos) return refuse("holds a NUL character");
    // "http:", "rtmp:", "concat:": FFmpeg would take anything before a colon as a protocol.
    size_t colon = name.find(':');
    // A slash before the colon makes the colon part of a file name: "clips/a:b.ogg" goes on to the
    // lookup.
    if (colon != std::string_view::npos && name.substr(0, colon).find('/') == std::string_view::npos)
        return refuse("is not a file of the assets folder (addresses are not opened)");
    fs::path p = fs::path(name).lexically_normal();
    std::error_code ec;
    if (p.is_absolute()) {
        for (const fs::path& f : folders) {
            // Compared by spelling: against the folder "/game/sounds", "/game/music/a.ogg" gives
            // "../music/a.ogg", so this folder does not admit it.
            fs::path base = fs::absolute(f, ec).lexically_normal();
            fs::path rel = p.lexically_relative(base);
            if (!rel.empty() && *rel.begin() != ".." && fs::is_regular_file(p, ec)) return p;
        }
        return refuse("lies outside the assets folder");
    }
    if (p.empty() || *p.begin() == "..") return refuse("leaves the assets folder");
    // The first folder that has the file wins, so the order of the list decides between equal
    // names.
    for (const fs::path& f : folders)
        if (fs::path c = f / p; fs::is_regular_file(c, ec)) return c;
    return refuse("is not in the assets folder");
}

} // namespace iw
