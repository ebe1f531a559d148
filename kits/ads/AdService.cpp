#include "kits/ads/AdService.h"
#include "kits/ads/RecordingAdService.h"

namespace iw::kits {
namespace {
std::unique_ptr<AdService>& slot() {
    static std::unique_ptr<AdService> s = std::make_unique<NoAdService>();
    return s;
}
} // namespace

AdService& AdService::current() { return *slot(); }

void AdService::setCurrent(std::unique_ptr<AdService> service) {
    slot() = service ? std::move(service) : std::make_unique<NoAdService>();
}

std::unique_ptr<AdService> AdService::make(const std::string& name) {
    if (name == "none") return std::make_unique<NoAdService>();
    if (name == "recording") return std::make_unique<RecordingAdService>();
    return nullptr;
}

} // namespace iw::kits
