// assets/settings.json. The back-end names come from the advert and analytics kits, which this
// target does not link: the lists below are theirs.
#include "app/AppSettings.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <cstddef>
#include <cstdint>
#include <string>

const std::vector<std::string>& iw::kits::AdService::backendNames() {
    static const std::vector<std::string> n{"none", "demo", "recording"};
    return n;
}
const std::vector<std::string>& iw::kits::AnalyticsSink::backendNames() {
    static const std::vector<std::string> n{"log", "file", "recording"};
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)iw::app::AppSettings::parse(std::string(reinterpret_cast<const char*>(data), size), "settings.json");
    return 0;
}
