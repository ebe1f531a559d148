#pragma once
#include <nlohmann/json.hpp>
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
