#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace iw {

// A path that is not a readable file under the assets root.
struct AssetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The assets folder: scenes, prefabs, sounds, textures. Paths given to the game are relative to
// it ("scenes/demo.json") and may not leave it, so a scene file cannot read arbitrary files.
class Assets {
public:
    static void setRoot(const std::filesystem::path& root);
    static const std::filesystem::path& root();

    // Throws AssetError for an empty or absolute path, or one that climbs out with "..".
    static std::filesystem::path resolve(std::string_view relative);
    // The path as people read it in messages: "assets/scenes/demo.json".
    static std::string displayName(std::string_view relative);
    // Whole file as text; throws AssetError when it is missing or unreadable.
    static std::string readText(std::string_view relative);
    // The media file (sound, video) a name from data stands for: a relative name is looked up in
    // each of `folders` in turn, an absolute one must lie inside one of them. Empty, with `why`
    // set, for addresses ("http://..."), names that climb out with ".." and missing files, so
    // data never makes the game open anything outside its assets.
    static std::filesystem::path findMedia(std::string_view name, const std::vector<std::filesystem::path>& folders,
                                           std::string* why);
};

} // namespace iw
