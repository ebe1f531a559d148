/*
 * Holds two process-wide maps behind static functions: logs of stamped JSON entries by channel,
 * and callbacks that build named sections when the dump is asked for.
 */
#include "engine/core/Journal.h"
#include "engine/core/Time.h"

namespace iw {
namespace {
std::map<std::string, nlohmann::json>& channels() {
    static std::map<std::string, nlohmann::json> c;
    return c;
}
constexpr size_t kMaxEntries = 10000;
} // namespace

void Journal::record(const std::string& channel, nlohmann::json entry) {
    auto& list = channels()[channel];
    if (!list.is_array()) list = nlohmann::json::array();
    // Entry 10001 pushes out the oldest, so a channel keeps its latest 10000.
    if (list.size() >= kMaxEntries) list.erase(list.begin());
    nlohmann::json stamped = {{"frame", Time::frameCount()}, {"time", Time::time()}};
    // Fields of an object entry are merged over the stamp, so its own "time" would replace the
    // game time. Other values, such as 5, are stored under "value".
    if (entry.is_object()) stamped.update(entry);
    else stamped["value"] = std::move(entry);
    list.push_back(std::move(stamped));
}

const nlohmann::json& Journal::channel(const std::string& name) {
    // Asking for an unknown channel returns this shared empty list and does not create the
    // channel.
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = channels().find(name);
    return it == channels().end() ? empty : it->second;
}

nlohmann::json Journal::all() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [k, v] : channels()) out[k] = v;
    return out;
}

void Journal::clear() { channels().clear(); }

} // namespace iw

namespace iw {
namespace {
std::map<std::string, std::function<nlohmann::json()>>& sections() {
    static std::map<std::string, std::function<nlohmann::json()>> s;
    return s;
}
} // namespace

void StateSections::add(const std::string& name, std::function<nlohmann::json()> produce) {
    // Adding a name again replaces its earlier callback.
    sections()[name] = std::move(produce);
}

nlohmann::json StateSections::all() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [k, f] : sections()) out[k] = f();
    return out;
}

} // namespace iw
