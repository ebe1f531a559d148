#pragma once
#include <nlohmann/json.hpp>
#include <functional>
#include <map>
#include <string>

namespace iw {

// Named logs of requests that leave the game's code (sound cues, adverts, analytics), kept for
// the state dump and for tests. Each entry is a JSON value stamped with the frame and game time.
class Journal {
public:
    static void record(const std::string& channel, nlohmann::json entry);
    static const nlohmann::json& channel(const std::string& name);
    static nlohmann::json all();
    static void clear();
};

} // namespace iw

namespace iw {

// Named parts of the state dump that code outside the engine contributes (the game's global
// state, for instance). Each section is produced on demand.
class StateSections {
public:
    static void add(const std::string& name, std::function<nlohmann::json()> produce);
    static nlohmann::json all();
};

} // namespace iw
