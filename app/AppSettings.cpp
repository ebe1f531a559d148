/*
 * Turns the settings JSON into an AppSettings value and collects the problems as text in its error
 * list. load reads the file's bytes and hands them to parse, which looks up each key of the object
 * in a table that pairs a destination string with a check. A check either writes the accepted text
 * to that destination or returns a reason and leaves the default in place. Text that does not
 * parse, or is not an object, yields the defaults with one error.
 */
#include "app/AppSettings.h"

#include "engine/core/OpenUrl.h"
#include "engine/data/JsonFile.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace iw::app {
namespace {

// Three names give "a, b or c", two give "a or b", and an empty list gives an empty string.
std::string oneOf(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

// Returns an error, or empty when `v` is a usable value (written to `out`).
using Check = std::function<std::string(const std::string& v, std::string& out)>;

// The check keeps a reference to the list, not a copy, so the list must live as long as the check
// may be called.
Check backend(const std::vector<std::string>& names) {
    return [&names](const std::string& v, std::string& out) -> std::string {
        if (std::find(names.begin(), names.end(), v) == names.end())
            return "unknown back end '" + v + "' (expected " + oneOf(names) + ")";
        out = v;
        return {};
    };
}

std::string webPage(const std::string& v, std::string& out) {
    // rfind from position 0 can match only at the start, so this is a case-sensitive prefix test.
    // An empty string fails it: a page stays unset by leaving its field out.
    bool web = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
    if (!web || !isOpenableUrl(v)) return "'" + v + "' is not an http or https address without spaces";
    out = v;
    return {};
}

std::string email(const std::string& v, std::string& out) {
    std::string addr = v.rfind("mailto:", 0) == 0 ? v.substr(7) : v;
    // The '@' needs text on both sides: in "a@b" it is at 1 and 2 < 3 holds, while "a@" fails with
    // 2 < 2.
    size_t at = addr.find('@');
    // Subject and body are added to the address: it must not carry its own query.
    bool ok = at != std::string::npos && at > 0 && at + 1 < addr.size() && addr.find('@', at + 1) == std::string::npos &&
              addr.find_first_of("?&#/:") == std::string::npos && isOpenableUrl("mailto:" + addr);
    if (!ok) return "'" + v + "' is not an e-mail address (name@domain)";
    out = addr;
    return {};
}

} // namespace

AppSettings AppSettings::parse(const std::string& text, const std::string& file) {
    AppSettings s;
    nlohmann::json j;
    try {
        JsonLimits limits;
        limits.maxDepth = 16;
        j = parseJsonFile(text, file, limits);
    } catch (const JsonFileError& e) {
        s.errors.push_back(std::string(e.what()) + "; using the defaults");
        return s;
    }
    if (!j.is_object()) {
        s.errors.push_back(file + ": expected a JSON object of settings; using the defaults");
        return s;
    }
    // The table points into s, so s must stay in place while it is used.
    const std::map<std::string, std::pair<std::string*, Check>> fields = {
        {"ads", {&s.ads, backend(kits::AdService::backendNames())}},
        {"analytics", {&s.analytics, backend(kits::AnalyticsSink::backendNames())}},
        {"rateUsUrl", {&s.rateUsUrl, webPage}},
        {"moreAppsUrl", {&s.moreAppsUrl, webPage}},
        {"supportEmail", {&s.supportEmail, email}},
        {"privacyPolicyUrl", {&s.privacyPolicyUrl, webPage}},
        {"facebookUrl", {&s.facebookUrl, webPage}},
        {"youtubeUrl", {&s.youtubeUrl, webPage}},
        {"googlePlusUrl", {&s.googlePlusUrl, webPage}},
        {"twitterUrl", {&s.twitterUrl, webPage}},
    };
    for (auto& [key, value] : j.items()) {
        auto f = fields.find(key);
        if (f == fields.end()) {
            std::string known;
            for (auto& [name, _] : fields) known += (known.empty() ? "" : ", ") + name;
            s.errors.push_back(file + ": unknown field '" + key + "' (known: " + known + ")");
            continue;
        }
        std::string why;
        // The type is tested first because get<std::string> throws on any other kind of value.
        if (!value.is_string()) why = "expects a string, got " + value.dump();
        else why = f->second.second(value.get<std::string>(), *f->second.first);
        if (!why.empty()) s.errors.push_back(file + ": field '" + key + "': " + why + "; keeping '" + *f->second.first + "'");
    }
    return s;
}

AppSettings AppSettings::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        AppSettings s;
        s.errors.push_back(file.string() + ": cannot read the settings file; using the defaults");
        return s;
    }
    std::stringstream ss;
    // An empty file inserts nothing, so parse receives empty text.
    ss << in.rdbuf();
    return parse(ss.str(), file.string());
}

} // namespace iw::app
