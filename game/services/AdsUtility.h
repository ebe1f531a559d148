#pragma once
#include <string>

namespace iw {
class GameObject;
}

namespace iw::game {

// The game's only door to the advertising service and the host's utility plugin.
struct AdsUtility {
    // showAd calls since the last reset: every third shows the placement-0 interstitial.
    static inline int ad_Counter = 0;
    // Class names of the host's utility plugin and activity (the Android build's settings).
    static inline std::string fullClassName = "com.ironwing.game.NativeUtility";
    static inline std::string mainActivityClassName = "org.libsdl.app.SDLActivity";

    // No advert request reaches the service before the player answered the data-consent
    // question and the service was started with that answer: until then the last banner
    // request, the first interstitial and the native panel wait, and are made at the start.
    static void startServices(bool consent);
    static bool servicesStarted();
    // A new run (or test) begins with the question unanswered, or as given.
    static void resetConsentGate(bool started = false);

    static void showAd(int placement);
    static void showBanner(int position); // 0 top, 1 bottom
    static void hideBanner();
    static void showRewardedVideo();
    static void showExitAd();
    static void sendFeedbackEmail(const std::string& address);
    static void showNativeAd(GameObject* anchor);
    static void hideNativeAd();
    static void showToast(const std::string& text);

    // The mailto address sendFeedbackEmail opens.
    static std::string feedbackMailto(const std::string& address, const std::string& product, const std::string& platform);
};

} // namespace iw::game
