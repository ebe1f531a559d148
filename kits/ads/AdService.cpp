/*
 * Holds the one advertising service of the process, makes back ends by name and writes the journal
 * entries that the back ends share.
 */
#include "kits/ads/AdService.h"
#include "kits/ads/DemoAdService.h"
#include "kits/ads/RecordingAdService.h"

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"

namespace iw::kits {
namespace {
// Built on first use, so current() works even during static initialisation.
std::unique_ptr<AdService>& slot() {
    static std::unique_ptr<AdService> s = std::make_unique<NoAdService>();
    return s;
}

} // namespace

AdService& AdService::current() { return *slot(); }

void AdService::setCurrent(std::unique_ptr<AdService> service) {
    // Null turns into the "none" back end, so current() can always dereference the slot. The old
    // service is destroyed here, and references to it end with it.
    slot() = service ? std::move(service) : std::make_unique<NoAdService>();
}

std::unique_ptr<AdService> AdService::make(const std::string& name) {
    if (name == "none") return std::make_unique<NoAdService>();
    if (name == "demo") return std::make_unique<DemoAdService>();
    if (name == "recording") return std::make_unique<RecordingAdService>();
    return nullptr;
}

const std::vector<std::string>& AdService::backendNames() {
    static const std::vector<std::string> names = {"none", "demo", "recording"};
    return names;
}

bool AdService::openMoreAppsPage() const {
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (moreAppsUrl.rfind("http://", 0) != 0 && moreAppsUrl.rfind("https://", 0) != 0) {
        log::warn("no more-apps page is set (got '{}')", moreAppsUrl);
        return false;
    }
    return openUrl(moreAppsUrl);
}

void AdService::journalCall(const std::string& call, nlohmann::json detail) {
    // Overwrites a "call" key already in detail.
    detail["call"] = call;
    Journal::record("ads", std::move(detail));
}

void AdService::journalEvent(const std::string& event, nlohmann::json detail) {
    detail["event"] = event;
    Journal::record("ads", std::move(detail));
}

} // namespace iw::kits
