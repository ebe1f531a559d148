#pragma once
#include "kits/ads/AdService.h"

namespace iw::kits {

// Writes every request to the "ads" journal. Tests and scenarios decide whether a rewarded
// video is available and finish one with completeRewardedVideo().
class RecordingAdService : public AdService {
public:
    std::string backendName() const override { return "recording"; }
    bool hasNativeBridge() const override { return true; }
    void initialize(bool consent) override;
    void showInterstitial(int placement) override;
    void showBanner(int position) override;
    void hideBanner() override;
    bool isRewardedVideoAvailable(int placement) override;
    void showRewardedVideo(int placement) override;
    void loadRewardedVideo(int placement) override;
    void showNativeAd(GameObject* anchor) override;
    void hideNativeAd() override;
    void showToast(const std::string& text) override;
    void showExitDialog() override;

    bool rewardedAvailable = true;
    bool initialized = false;
    bool consent = false;
    // Raises the completion event as a watched-to-the-end video would.
    void completeRewardedVideo();
};

} // namespace iw::kits
