// scene_check [assets-root]: loads every scene and prefab under the assets folder the way the
// game does and prints each problem. Exit 0 when all load, 1 on any error, 2 on bad usage.
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneJson.h"
#include "engine/data/SceneLoader.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

#ifdef IRONWING_ASSET_DIR
constexpr const char* kDefaultRoot = IRONWING_ASSET_DIR;
#else
constexpr const char* kDefaultRoot = "assets";
#endif

// Paths come back relative to root with forward slashes, the form collectIncludes also produces,
// so the two can be compared as keys. A missing folder gives an empty list. Sorting keeps the
// order of checks and messages independent of the file system.
std::vector<std::string> jsonFiles(const fs::path& root, const char* folder) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(root / folder, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            out.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// Null when the file does not parse; checkFile then reports where.
json parseQuietly(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return iw::parseSceneJson(text.str(), p.string());
    } catch (const std::exception&) {
        return json(json::value_t::discarded); // too deep, or a syntax error: checkFile reports where
    }
}

// Gathers the strings found under "include" keys at any depth, duplicates included. Normalising
// turns "scenes/./a.json" into "scenes/a.json", which then matches a name from jsonFiles. A
// discarded document is neither object nor array, so it adds nothing.
void collectIncludes(const json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("include"); it != j.end() && it->is_string())
            out.push_back(fs::path(it->get<std::string>()).lexically_normal().generic_string());
        for (auto& [k, v] : j.items()) collectIncludes(v, out);
    } else if (j.is_array()) {
        for (auto& v : j) collectIncludes(v, out);
    }
}

// Marks a file and whatever it includes, directly or through others. The insert doubles as the
// visited test, so an include cycle ends at the first file met twice.
void reach(const std::string& file, const std::map<std::string, std::vector<std::string>>& includes,
           std::set<std::string>& reached) {
    if (!reached.insert(file).second) return;
    if (auto it = includes.find(file); it != includes.end())
        for (auto& inc : it->second) reach(inc, includes, reached);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Loads every scene and prefab and names the file, object and field of any error.", "scene_check"};
    std::string rootArg = kDefaultRoot;
    app.add_option("assets-root", rootArg, "the assets folder (default: the source tree's)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    const fs::path root = rootArg;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::cerr << "scene_check: no assets folder at " << root << "\n";
        return 2;
    }
    // Must come before the checks, because checkFile is given names relative to this root.
    iw::Assets::setRoot(root);
    iw::log::setQuiet(true);

    // An included file may point at objects of the scene that includes it, so it is checked as
    // part of that scene; files nobody includes (or only a cycle does) are checked on their own.
    std::vector<std::string> scenes;
    std::map<std::string, std::vector<std::string>> includes;
    std::set<std::string> included;
    for (const std::string& f : jsonFiles(root, "scenes")) {
        json doc = parseQuietly(root / f);
        // A file that does not parse counts as a scene, so that checkFile gets to report its
        // error. Other JSON without "objects" is not listed, but its includes still count.
        if (doc.is_discarded() || (doc.is_object() && doc.contains("objects"))) scenes.push_back(f);
        collectIncludes(doc, includes[f]);
        for (auto& inc : includes[f]) included.insert(inc);
    }
    const std::vector<std::string> prefabs = jsonFiles(root, "prefabs");
    for (const std::string& f : prefabs) collectIncludes(parseQuietly(root / f), includes[f]);

    // First come the scenes that no file under scenes includes, then those still unreached, then
    // the prefabs. If c and d include only each other, the first pass skips both; the second takes
    // c, which marks d, so only c is checked directly.
    std::vector<std::string> toCheck;
    std::set<std::string> reached;
    for (const std::string& f : scenes)
        if (!included.count(f)) {
            toCheck.push_back(f);
            reach(f, includes, reached);
        }
    // Prefabs are all checked anyway, so scenes they include are marked before the second pass and
    // not checked again on their own.
    for (const std::string& f : prefabs) reach(f, includes, reached);
    for (const std::string& f : scenes)
        if (!reached.count(f)) {
            toCheck.push_back(f);
            reach(f, includes, reached);
        }
    toCheck.insert(toCheck.end(), prefabs.begin(), prefabs.end());

    int errors = 0;
    // The try sits inside the loop, so a broken file does not stop the others, and each file adds
    // at most one to the count.
    for (const std::string& f : toCheck) {
        try {
            iw::SceneLoader::checkFile(f);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            ++errors;
        }
    }
    // toCheck minus the prefabs leaves the scenes checked directly. With 10 scenes, 4 prefabs and
    // 11 entries, 7 are direct and 3 are checked through includes.
    std::cout << "scene_check: " << scenes.size() << " scene file(s) (" << (scenes.size() - (toCheck.size() - prefabs.size()))
              << " checked through the files that include them), " << prefabs.size() << " prefab(s), " << errors
              << " error(s)\n";
    return errors ? 1 : 0;
}
