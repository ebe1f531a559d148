#pragma once
#include "engine/core/Event.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace iw {
class GameObject;
}

namespace iw::kits {

// The advertising mediation service and the host's utility plugin, as the game sees them.
// Back ends: "none" (no native bridge: every request is skipped), "recording" (tests: every
// request goes to the "ads" journal, rewarded availability set by the test) and "demo"
// (house adverts drawn by the game).
class AdService {
public:
    static inline Event<> InitializationSucceeded;
    static inline Event<> RewardedVideoCompleted;

    virtual ~AdService() = default;
    virtual std::string backendName() const = 0;
    // False when no native bridge exists: callers skip their requests.
    virtual bool hasNativeBridge() const = 0;

    virtual void initialize(bool consent) = 0;
    virtual void showInterstitial(int placement) = 0;
    virtual void showBanner(int position) = 0;
    virtual void hideBanner() = 0;
    virtual bool isRewardedVideoAvailable(int placement) = 0;
    virtual void showRewardedVideo(int placement) = 0;
    virtual void loadRewardedVideo(int placement) = 0;
    virtual void showNativeAd(GameObject* anchor) = 0;
    virtual void hideNativeAd() = 0;
    virtual void showToast(const std::string& text) = 0;
    virtual void showExitDialog() = 0;

    // Addresses from the settings file: two web pages and a bare e-mail address.
    std::string rateUsUrl;
    std::string moreAppsUrl;
    std::string supportEmail;
    // Opens the more-apps page in the user's browser (http/https only, never through a shell).
    bool openMoreAppsPage() const;

    // The process-wide service; "none" until the app picks one.
    static AdService& current();
    static void setCurrent(std::unique_ptr<AdService> service);
    // "none", "demo" or "recording"; nullptr for an unknown name.
    static std::unique_ptr<AdService> make(const std::string& name);
    static const std::vector<std::string>& backendNames();

protected:
    // One entry of the "ads" journal: `call` is a request the game made, `event` something the
    // player or the service did (a card closed, a video watched to the end).
    static void journalCall(const std::string& call, nlohmann::json detail = nlohmann::json::object());
    static void journalEvent(const std::string& event, nlohmann::json detail = nlohmann::json::object());
};

// No native bridge: the desktop run of a build without adverts.
class NoAdService : public AdService {
public:
    std::string backendName() const override { return "none"; }
    bool hasNativeBridge() const override { return false; }
    void initialize(bool) override {}
    void showInterstitial(int) override {}
    void showBanner(int) override {}
    void hideBanner() override {}
    bool isRewardedVideoAvailable(int) override { return false; }
    void showRewardedVideo(int) override {}
    void loadRewardedVideo(int) override {}
    void showNativeAd(GameObject*) override {}
    void hideNativeAd() override {}
    void showToast(const std::string&) override {}
    void showExitDialog() override {}
};

} // namespace iw::kits
