/*
 * Shows nothing: requests become journal entries, and initialization and a finished rewarded video
 * are also raised as events. Asking for a rewarded video leaves nothing pending, so
 * completeRewardedVideo() raises its event whether or not one was requested.
 */
#include "kits/ads/RecordingAdService.h"

#include "engine/core/GameObject.h"

namespace iw::kits {

void RecordingAdService::initialize(bool withConsent) {
    // Both fields are set before the event is raised, so a handler that reads them sees the new
    // values.
    initialized = true;
    consent = withConsent;
    journalCall("initialize", {{"consent", withConsent}});
    InitializationSucceeded.raise();
}

void RecordingAdService::showInterstitial(int placement) { journalCall("showInterstitial", {{"placement", placement}}); }
void RecordingAdService::showBanner(int position) { journalCall("showBanner", {{"position", position}}); }
void RecordingAdService::hideBanner() { journalCall("hideBanner"); }

bool RecordingAdService::isRewardedVideoAvailable(int placement) {
    journalCall("isRewardedVideoAvailable", {{"placement", placement}, {"available", rewardedAvailable}});
    return rewardedAvailable;
}

void RecordingAdService::showRewardedVideo(int placement) { journalCall("showRewardedVideo", {{"placement", placement}}); }
void RecordingAdService::loadRewardedVideo(int placement) { journalCall("loadRewardedVideo", {{"placement", placement}}); }

void RecordingAdService::showNativeAd(GameObject* anchor) {
    // A null anchor is still recorded, with an empty path.
    journalCall("showNativeAd", {{"anchor", anchor ? anchor->path() : std::string()}});
}

void RecordingAdService::hideNativeAd() { journalCall("hideNativeAd"); }
void RecordingAdService::showToast(const std::string& text) { journalCall("showToast", {{"text", text}}); }
void RecordingAdService::showExitDialog() { journalCall("showExitDialog"); }

void RecordingAdService::completeRewardedVideo() {
    // Journalled first, so this entry precedes whatever the event's handlers record.
    journalEvent("rewardedVideoCompleted");
    RewardedVideoCompleted.raise();
}

} // namespace iw::kits
