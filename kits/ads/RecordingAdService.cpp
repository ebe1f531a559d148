#include "kits/ads/RecordingAdService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"

namespace iw::kits {
namespace {
void note(const std::string& call, nlohmann::json detail = nlohmann::json::object()) {
    detail["call"] = call;
    Journal::record("ads", std::move(detail));
}
} // namespace

void RecordingAdService::initialize(bool withConsent) {
    initialized = true;
    consent = withConsent;
    note("initialize", {{"consent", withConsent}});
    InitializationSucceeded.raise();
}

void RecordingAdService::showInterstitial(int placement) { note("showInterstitial", {{"placement", placement}}); }
void RecordingAdService::showBanner(int position) { note("showBanner", {{"position", position}}); }
void RecordingAdService::hideBanner() { note("hideBanner"); }

bool RecordingAdService::isRewardedVideoAvailable(int placement) {
    note("isRewardedVideoAvailable", {{"placement", placement}, {"available", rewardedAvailable}});
    return rewardedAvailable;
}

void RecordingAdService::showRewardedVideo(int placement) { note("showRewardedVideo", {{"placement", placement}}); }
void RecordingAdService::loadRewardedVideo(int placement) { note("loadRewardedVideo", {{"placement", placement}}); }

void RecordingAdService::showNativeAd(GameObject* anchor) {
    note("showNativeAd", {{"anchor", anchor ? anchor->path() : std::string()}});
}

void RecordingAdService::hideNativeAd() { note("hideNativeAd"); }
void RecordingAdService::showToast(const std::string& text) { note("showToast", {{"text", text}}); }
void RecordingAdService::showExitDialog() { note("showExitDialog"); }

void RecordingAdService::completeRewardedVideo() {
    note("rewardedVideoCompleted");
    RewardedVideoCompleted.raise();
}

} // namespace iw::kits
