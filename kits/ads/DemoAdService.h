#pragma once
#include "engine/core/Color.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "kits/ads/AdService.h"

#include <functional>
#include <string>

namespace iw::ui {
class Text;
class Image;
class Button;
} // namespace iw::ui

namespace iw::kits {

// House adverts for Ironwing, drawn by the game on a canvas of their own above every other
// ("/DemoAds", made in the current scene the first time something shows, made again after a
// scene load while something still shows). They are ordinary UI, so headless runs lay them out
// and scenarios tap their buttons by path:
//   /DemoAds/Banner (+ /Cta)                  position 0 top, 1 bottom, 2..5 corners, 6 centre
//   /DemoAds/Interstitial/Close, .../Cta      closes at once
//   /DemoAds/Rewarded/Close, .../Countdown    5 s of real time, then the reward; closing early
//                                             gives none
//   /DemoAds/ExitDialog/Yes, .../No           Yes asks the app to quit
//   /DemoAds/Toast                            fades after 2 s
//   <anchor>/DemoNativeAd (+ /Cta)            drawn inside the anchor given to showNativeAd
// The interstitial, the rewarded card and the exit dialog hold game time (time scale 0) while
// they show, as a phone does while a full-screen advert covers the game: nothing may hurt the
// robot behind a card. A time scale the game sets meanwhile is kept and applied when the last of
// them closes. Every request goes to the "ads" journal, like the recording back end.
//
// The service must be added to the engine as a system: it counts real time at the input step
// and keeps game time held after lateUpdate.
class DemoAdService : public AdService, public EngineSystem {
public:
    static constexpr double kRewardedSeconds = 5.0;
    static constexpr double kToastSeconds = 2.0;     // fully shown
    static constexpr double kToastFadeSeconds = 0.5; // then fading out
    static constexpr int kSortOrder = 30000;
    static constexpr const char* kOverlayName = "DemoAds";
    static constexpr const char* kNativeName = "DemoNativeAd";

    DemoAdService();
    ~DemoAdService() override;

    std::string backendName() const override { return "demo"; }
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

    void pollInput() override;
    void lateFrame() override;
    void sceneWillUnload(Scene&) override;
    void sceneLoaded(Scene&) override;

    // House adverts are always ready; scenarios may say otherwise to reach the no-video path.
    bool rewardedAvailable = true;
    bool initialized = false;
    bool consent = false;
    // What the exit dialog's Yes calls; by default the running engine is asked to quit.
    std::function<void()> quitApp;

    // A house promotion: a title, a short line and its accent colour.
    struct Promo {
        const char* title;
        const char* line;
        Color accent;
    };

    enum class Card { None, Interstitial, Rewarded };
    Card card() const { return card_.kind; }
    int cardPlacement() const { return card_.placement; }
    bool rewardEarned() const { return card_.kind == Card::Rewarded && card_.rewarded; }
    double rewardedSecondsLeft() const;
    bool bannerShown() const { return banner_.shown; }
    int bannerPosition() const { return banner_.position; }
    bool toastShown() const { return toast_.shown; }
    const std::string& toastText() const { return toast_.text; }
    bool exitDialogShown() const { return exitShown_; }
    GameObject* nativeAnchor() const { return nativeAnchor_.get(); }
    bool holdingTime() const { return holding_; }

    // The cards' buttons (also for scripts and tests).
    void closeCard();
    // Ends a showing rewarded video as if watched to the end; false when none is counting down.
    bool completeRewardedVideo();
    void answerExit(bool yes);

private:
    struct CardView {
        Ref<GameObject> root;
        Ref<ui::Text> title, line, countdown;
        Ref<ui::Image> frame, progress, cta;
    };

    bool sceneUsable() const;
    void sync();
    void reserveStrip();
    void buildOverlay(Scene& scene);
    void syncNative();
    void showPromo(CardView& view, const Promo& promo) const;
    void updateTimeHold();
    void clicked(const char* what);
    int nextPromo();

    struct {
        bool shown = false;
        int position = 0;
        int promo = 0;
    } banner_;
    struct {
        Card kind = Card::None;
        int placement = 0;
        int promo = 0;
        double startedAt = 0; // real time
        bool rewarded = false;
    } card_;
    struct {
        bool shown = false;
        std::string text;
        double startedAt = 0;
    } toast_;
    bool exitShown_ = false;
    Ref<GameObject> nativeAnchor_;
    int nativePromo_ = 0;
    int promoCounter_ = 0;
    bool holding_ = false;
    float resumeScale_ = 1.0f;
    bool unloading_ = false;

    // Views in the current scene; empty after a scene load until something shows again.
    Ref<GameObject> overlay_;
    CardView bannerView_, interstitialView_, rewardedView_, exitView_, nativeView_;
    Ref<GameObject> toastView_;
    Ref<ui::Text> toastText_;
    Ref<ui::Image> toastBack_;
    Ref<GameObject> builtFor_; // the anchor the native view was made under
};

} // namespace iw::kits
