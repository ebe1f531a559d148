/*
 * Stands between the game and the ad service, holding ads back until startServices has been called
 * with the consent answer. Until then banner, interstitial and native requests are noted in one
 * shared Waiting record, which startServices replays once the service is initialised. Rewarded
 * videos are not queued but refused with a toast. Requests to show or hide an ad reach the service
 * only if it has a native bridge.
 */
#include "game/services/AdsUtility.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/OpenUrl.h"
#include "kits/ads/AdService.h"

#include <optional>

namespace iw::game {
namespace {
using kits::AdService;
constexpr int kRewardedPlacement = 4;

// Form-style escaping (space as '+'), then every '+' as %20, as mail clients expect.
std::string escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte above 127 neither upsets isalnum nor gives a negative index into
    // hex.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
        else if (c == ' ') out += '+';
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    std::string fixed;
    // A plus in the input has already become %2B, so each plus left stands for a space: "A+B C"
    // gives "A%2BB%20C".
    for (char c : out) fixed += c == '+' ? std::string("%20") : std::string(1, c);
    return fixed;
}
struct Waiting {
    bool started = false;
    std::optional<int> banner; // -1: hidden
    std::optional<int> interstitial;
    bool native = false;
    Ref<GameObject> nativeAnchor;
};
Waiting& waiting() {
    static Waiting w;
    return w;
}
} // namespace

void AdsUtility::resetConsentGate(bool started) {
    // Drops whatever was queued as well as setting the gate.
    waiting() = {};
    waiting().started = started;
}

bool AdsUtility::servicesStarted() { return waiting().started; }

void AdsUtility::startServices(bool consent) {
    AdService::current().initialize(consent);
    // The queue is taken out and the gate opened before the replay; with started still false,
    // showBanner and showNativeAd would merely queue their requests again.
    Waiting w = std::move(waiting());
    waiting() = {};
    waiting().started = true;
    if (w.interstitial) {
        AdService& ads = AdService::current();
        // Goes straight to the service, since showAd already counted this request when it was
        // queued.
        if (ads.hasNativeBridge()) ads.showInterstitial(*w.interstitial);
    }
    if (w.banner) {
        if (*w.banner < 0) hideBanner();
        else showBanner(*w.banner);
    }
    if (w.native) showNativeAd(w.nativeAnchor.get());
}

void AdsUtility::showAd(int placement) {
    ++ad_Counter;
    int shown = placement;
    // Every third request goes out with placement 0 instead of its own: from a counter of 0,
    // requests for 5, 6 and 5 become 5, 6 and 0. Requests made before the gate opens count too.
    if (ad_Counter == 3) {
        shown = 0;
        ad_Counter = 0;
    }
    if (!waiting().started) {
        // Only the first waiting interstitial is kept, so opening the gate does not release
        // several at once.
        if (!waiting().interstitial) waiting().interstitial = shown;
        return;
    }
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.showInterstitial(shown);
}

void AdsUtility::showBanner(int position) {
    if (!waiting().started) {
        // The latest banner request wins, a hide included.
        waiting().banner = position;
        return;
    }
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.showBanner(position);
}

void AdsUtility::hideBanner() {
    log::info("Hiding Banner in Utils.");
    if (!waiting().started) {
        waiting().banner = -1;
        return;
    }
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.hideBanner();
}

void AdsUtility::showRewardedVideo() {
    log::info("Rewarded Button Clicked... showRewardedVideo");
    AdService& ads = AdService::current();
    if (!ads.hasNativeBridge()) return;
    if (!waiting().started) {
        log::info("no rewarded video before the data-consent answer");
        ads.showToast("No Video is Availble, Please Try Later.");
        return;
    }
    if (ads.isRewardedVideoAvailable(kRewardedPlacement)) {
        ads.showRewardedVideo(kRewardedPlacement);
        // Asks for the next video straight away, so that one can be ready for a later tap.
        ads.loadRewardedVideo(kRewardedPlacement);
        log::info("Rewarded Button Clicked... IsRewardedVideoAvailable 4");
    } else {
        ads.loadRewardedVideo(kRewardedPlacement);
        log::info("Rewarded Button Clicked... NotRewardedVideoAvailable 4");
        ads.showToast("No Video is Availble, Please Try Later.");
    }
}

void AdsUtility::showExitAd() {
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.showExitDialog();
}

std::string AdsUtility::feedbackMailto(const std::string& address, const std::string& product, const std::string& platform) {
    // Subject and body are escaped because a raw space or ampersand would break the query part of
    // the link.
    std::string subject = escape("Issues With: " + product + " Platform: " + platform);
    std::string body = escape("Please Type Your Feedback Below");
    return "mailto:" + address + "?subject=" + subject + "&body=" + body;
}

void AdsUtility::sendFeedbackEmail(const std::string& address) {
    openUrl(feedbackMailto(address, "Ironwing", "Linux"));
}

void AdsUtility::showNativeAd(GameObject* anchor) {
    if (!waiting().started) {
        waiting().native = anchor != nullptr;
        waiting().nativeAnchor = anchor;
        return;
    }
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.showNativeAd(anchor);
}

void AdsUtility::hideNativeAd() {
    if (!waiting().started) {
        // Withdraws a native ad that is still waiting, so that it does not appear when the
        // services start.
        waiting().native = false;
        waiting().nativeAnchor = nullptr;
        return;
    }
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.hideNativeAd();
}

void AdsUtility::showToast(const std::string& text) {
    AdService& ads = AdService::current();
    if (ads.hasNativeBridge()) ads.showToast(text);
}

} // namespace iw::game
