/*
 * Runs an advert service inside a headless engine and checks what a player and the game would
 * notice of it: overlay objects in the scene, the time scale, rewards, journal entries and opened
 * addresses. A test makes a request on the service, steps the engine by a number of frames, then
 * looks up overlay objects by path and taps their buttons. Because the clock, input, journal,
 * reward signal and URL opener are shared by the whole process, the fixture resets or hooks them
 * on entry and unhooks its callbacks on exit. Card timing is real time counted in frames, while
 * game time stands still behind a full-screen card.
 */
#include "kits/ads/DemoAdService.h"

#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace iw::kits {
namespace {

// Waits in these tests are counted in frames of this length, so 60 frames are one second and 300
// are five.
constexpr double kFrame = 1.0 / 60;
constexpr glm::ivec2 kScreen{1280, 720};

// A headless run as the app wires it: the service joins the frame before the canvas UI.
class DemoAds : public ::testing::Test {
protected:
    DemoAds() {
        // These three are static and would otherwise carry time, touches and journal entries over
        // from the test that ran before.
        Time::reset();
        Input::reset();
        Journal::clear();
        ui.setScreenSize(kScreen);
        engine.addSystem(&ads);
        engine.addSystem(&ui);
        engine.loadSceneNow("play");
        // The signal is static and outlives this fixture, and the callback captures this, so it
        // has to be removed again in the destructor.
        AdService::RewardedVideoCompleted.subscribe(this, [this] { ++rewards; });
        // Addresses are recorded instead of being handed to the platform. Returning true reports
        // them as opened.
        setUrlOpener([this](const std::string& u) {
            opened.push_back(u);
            return true;
        });
    }
    // The engine goes first (members in reverse), telling the service its scene unloads.
    ~DemoAds() override {
        AdService::RewardedVideoCompleted.unsubscribe(this);
        setUrlOpener(nullptr);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // May return an object that is there but inactive, which is why shown() also asks for
    // activeInHierarchy().
    GameObject* find(const std::string& path) { return engine.scene().find(path, true); }
    // A missing object and an inactive one both count as not shown. A test that needs the object
    // to be really gone compares find() with nullptr instead.
    bool shown(const std::string& path) {
        GameObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // Presses the control directly, without a pointer position, so it succeeds even if something
    // covers the button; tests about covering use ui.pointerDown and ui.pointerUp. A failed ASSERT
    // leaves only this helper, and the calling test carries on.
    void tap(const std::string& path) {
        GameObject* o = find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->getComponent<Control>()->tap()) << path;
    }
    // Follows both pointers unchecked, so the path must name an existing object with a
    // RectTransform.
    ui::Rect rectOf(const std::string& path) { return find(path)->getComponent<ui::RectTransform>()->rect(); }
    // Gathers one field from the entries of the "ads" channel, oldest first, skipping entries
    // without it. Asking for "event" and for "call" therefore gives two separate lists from the
    // same journal.
    std::vector<std::string> journal(const char* key) {
        std::vector<std::string> out;
        for (auto& e : Journal::channel("ads"))
            if (e.contains(key)) out.push_back(e[key]);
        return out;
    }

    DemoAdService ads;
    ui::UiSystem ui;
    // Must stay below ads and ui: it holds their addresses and has to be destroyed while they are
    // still alive.
    Engine engine;
    // This counter and the list below are destroyed before the engine, so the callbacks that write
    // to them must already be unhooked when the engine unloads its scene.
    int rewards = 0;
    std::vector<std::string> opened;
};

TEST_F(DemoAds, RewardedVideoPaysAfterFiveRealSecondsWhileGameTimeIsHeld) {
    frames(1);
    double gameTime = Time::time();
    ads.showRewardedVideo(4);
    frames(1);
    EXPECT_TRUE(shown("/DemoAds/Rewarded"));
    // rfind with position 0 tests only the start of the text. After one frame 4.98 s remain and
    // the label still reads 5, so the countdown rounds up.
    EXPECT_EQ(find("/DemoAds/Rewarded/Card/Countdown")->getComponent<ui::Text>()->text.rfind("Reward in 5 s", 0), 0u);

    // With the frame above this makes 299 frames, 299 / 60 = 4.98 s; the single frame further down
    // is the 300th and reaches 5 s.
    frames(298); // 4.98 s after the request
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(ads.card(), DemoAdService::Card::Rewarded);
    frames(1);
    EXPECT_EQ(rewards, 1) << "watched to the end at 5 s of real time";
    EXPECT_DOUBLE_EQ(Time::time(), gameTime) << "the game stood still behind the card";
    // Two more seconds with the card open must neither pay again nor close it.
    frames(120);
    EXPECT_EQ(rewards, 1) << "paid once";
    EXPECT_TRUE(shown("/DemoAds/Rewarded")) << "the player closes it";

    tap("/DemoAds/Rewarded/Close");
    EXPECT_FALSE(shown("/DemoAds/Rewarded"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    frames(1);
    EXPECT_GT(Time::time(), gameTime);
    EXPECT_EQ(journal("event"), (std::vector<std::string>{"rewardedVideoCompleted", "closed"}));
}

TEST_F(DemoAds, RewardedVideoClosedEarlyOrUnavailablePaysNothing) {
    ads.showRewardedVideo(4);
    // Two of the five seconds, so the close comes before the reward is earned.
    frames(120);
    tap("/DemoAds/Rewarded/Close");
    // 400 frames are 6.7 s, longer than a whole video, so a countdown still running after the
    // close would have paid by now.
    frames(400);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(ads.completeRewardedVideo()) << "nothing left to complete";
    EXPECT_FALSE(Journal::channel("ads").back()["rewarded"].get<bool>());

    // With no video on offer the request opens no card at all, and waiting past five seconds pays
    // nothing.
    ads.rewardedAvailable = false;
    EXPECT_FALSE(ads.isRewardedVideoAvailable(4));
    ads.showRewardedVideo(4);
    frames(400);
    EXPECT_EQ(ads.card(), DemoAdService::Card::None);
    EXPECT_EQ(rewards, 0);
}

TEST_F(DemoAds, FullScreenCardsHoldGameTimeAndKeepTheGamesNewScale) {
    // One full-screen card: how to open it and the button that dismisses it. The exit dialog is
    // dismissed with No, since Yes would ask the engine to quit.
    struct Case {
        const char* name;
        std::function<void(DemoAdService&)> show;
        const char* close;
    };
    const std::vector<Case> cases = {
        {"interstitial", [](DemoAdService& a) { a.showInterstitial(2); }, "/DemoAds/Interstitial/Close"},
        {"rewarded", [](DemoAdService& a) { a.showRewardedVideo(4); }, "/DemoAds/Rewarded/Close"},
        {"exit dialog", [](DemoAdService& a) { a.showExitDialog(); }, "/DemoAds/ExitDialog/No"},
    };
    for (const Case& c : cases) {
        // The pause dialog's near-zero scale comes back as it was.
        Time::setTimeScale(0.00001f);
        c.show(ads);
        // Read before any frame has run: opening the card stops game time at once.
        EXPECT_EQ(Time::timeScale(), 0.0f) << c.name;
        frames(2);
        tap(c.close);
        // Closing gives the scale back within the tap itself, again without waiting for a frame.
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.00001f) << c.name;

        // A scale the game sets behind the card waits until the card closes.
        Time::setTimeScale(1.0f);
        c.show(ads);
        frames(1);
        // The game writes 0.6 while the card is open. One frame later the scale must be 0 again,
        // with 0.6 remembered, so that closing yields 0.6 and not the 1.0 in force when the card
        // opened.
        Time::setTimeScale(0.6f);
        frames(1);
        EXPECT_EQ(Time::timeScale(), 0.0f) << c.name;
        double held = Time::time();
        frames(10);
        EXPECT_DOUBLE_EQ(Time::time(), held) << c.name;
        tap(c.close);
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.6f) << c.name;
        Time::setTimeScale(1.0f);
    }
}

TEST_F(DemoAds, InterstitialClosesAtOnceAndCoversTheGame) {
    // A game button under the card must not be pressed through it.
    GameObject* hud = engine.scene().createObject("Hud");
    hud->addComponent<ui::Canvas>();
    GameObject* fire = engine.scene().createObject("Fire", hud);
    fire->addComponent<ui::RectTransform>()->sizeDelta = {400, 400};
    fire->addComponent<ui::Image>();
    int fired = 0;
    fire->addComponent<ui::Button>()->onClick.addListener(this, [&](const json&) { ++fired; });

    ads.showInterstitial(5);
    // Refused while the first card is open, so the placement stays 5, yet the journal still
    // records both calls.
    ads.showInterstitial(6); // one full-screen advert at a time
    frames(1);
    // The point (640, 300), a little below the middle of the screen. The last press at this same
    // point does fire the button, which proves that the earlier zero came from the card and not
    // from missing the button.
    glm::vec2 centre = glm::vec2(kScreen) * 0.5f + glm::vec2(0, -60);
    ui.pointerDown(0, centre);
    ui.pointerUp(0, centre);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(ads.cardPlacement(), 5);

    // The close mark is a painted image: solid on its strokes, clear in its corners; the tap on
    // it reaches the button.
    GameObject* cross = find("/DemoAds/Interstitial/Close/Cross");
    ASSERT_NE(cross, nullptr);
    const auto& sprite = cross->getComponent<ui::Image>()->sprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->pixel(sprite->width() / 2, sprite->height() / 2).a, 255);
    EXPECT_EQ(sprite->pixel(2, 2).a, 0);
    // Halfway along the top edge, between the upper arms of the cross: a filled shape would be
    // solid here.
    EXPECT_EQ(sprite->pixel(sprite->width() / 2, 4).a, 0);

    ui::Rect close = rectOf("/DemoAds/Interstitial/Close");
    // Goes through the pointer and hit test rather than tap(), because the painted cross lies over
    // the button and must not swallow the press.
    ui.pointerDown(0, close.center());
    ui.pointerUp(0, close.center());
    EXPECT_EQ(ads.card(), DemoAdService::Card::None);
    frames(1);
    ui.pointerDown(0, centre);
    ui.pointerUp(0, centre);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(journal("call"), (std::vector<std::string>{"showInterstitial", "showInterstitial"}));
}

// The banner sits flush with the edge it was asked for, at the network size for the screen
// (1280x720 is a phone of 2 pixels a point: 640x100), and a canvas of the game keeps out of its
// strip while it shows.
TEST_F(DemoAds, BannerSitsWhereAskedInItsReservedStrip) {
    GameObject* game = engine.scene().createObject("Game");
    game->addComponent<ui::Canvas>();
    game->addComponent<ui::RectTransform>();
    struct Case {
        int position;
        glm::vec2 centre; // screen pixels, 0 0 bottom-left
        glm::vec2 strip;  // kept at the top, at the bottom
        bool shows;
    };
    // With a 640x100 banner, a top centre sits at 720 - 50 = 670, a right-hand one at 1280 - 320 =
    // 960 and a left-hand one at 320. Position 6 floats mid-screen and reserves no strip; position
    // 9 shows no banner.
    const std::vector<Case> cases = {
        {0, {640, 670}, {100, 0}, true}, {1, {640, 50}, {0, 100}, true}, {3, {960, 670}, {100, 0}, true},
        {4, {320, 50}, {0, 100}, true},  {6, {640, 360}, {0, 0}, true},  {9, {}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        // Clears the previous row's banner first; in the first row nothing is showing and the call
        // must do no harm.
        ads.hideBanner();
        ads.showBanner(c.position);
        frames(1);
        ASSERT_EQ(shown("/DemoAds/Banner"), c.shows) << c.position;
        EXPECT_EQ(ui.advertStrip(), c.strip) << c.position;
        ui::Rect game = find("/Game")->getComponent<ui::RectTransform>()->rect();
        // A top strip of 100 leaves the game's canvas 720 - 100 = 620 high.
        EXPECT_FLOAT_EQ(game.height(), kScreen.y - c.strip.x - c.strip.y) << c.position;
        // The rest measures the banner, which a row without one cannot offer.
        if (!c.shows) continue;
        ui::Rect r = rectOf("/DemoAds/Banner");
        EXPECT_NEAR(r.width(), 640.0f, 1.0f) << c.position;
        EXPECT_NEAR(r.height(), 100.0f, 1.0f) << c.position;
        EXPECT_NEAR(r.center().x, c.centre.x, 1.0f) << c.position;
        EXPECT_NEAR(r.center().y, c.centre.y, 1.0f) << c.position;
    }
    ads.hideBanner();
    frames(1);
    EXPECT_FALSE(shown("/DemoAds/Banner"));
    EXPECT_EQ(ui.advertStrip(), glm::vec2(0.0f));
}

// Phones get 320x50 points, tablets 728x90, never wider than the safe area.
TEST_F(DemoAds, BannerSizeFollowsTheScreen) {
    struct Case {
        glm::ivec2 screen;
        glm::vec4 insets;
        glm::vec2 size;
    };
    // In the wide phone rows the pixels per point equal the shorter side over 360: 480 gives 1.33,
    // so 320x50 becomes 427x67, and 1080 gives 3, so 960x150. The notched row has 800 - 200 - 200
    // = 400 pixels of width left, and the height shrinks in proportion to about 63.
    const std::vector<Case> cases = {
        {{800, 480}, {}, {427, 67}},      // phone, 1.33 px a point
        {{1024, 768}, {}, {728, 90}},     // 4:3 tablet
        {{2400, 1080}, {}, {960, 150}},   // 20:9 phone
        {{2048, 1536}, {}, {1456, 180}},  // dense tablet
        {{600, 360}, {0, 0, 0, 0}, {320, 50}},
        {{800, 480}, {200, 0, 200, 0}, {400, 400.0f * 67 / 427}}, // squeezed between notches
        {{640, 480}, {}, {320, 50}},      // a small 4:3 screen: too narrow for the tablet banner
    };
    // Requested once, before the loop, so the same banner has to follow every change of screen and
    // insets.
    ads.showBanner(0);
    for (const Case& c : cases) {
        ui.setScreenSize(c.screen);
        ui.setSafeAreaInsets(c.insets.x, c.insets.y, c.insets.z, c.insets.w);
        frames(1);
        ui::Rect r = rectOf("/DemoAds/Banner");
        EXPECT_NEAR(r.width(), c.size.x, 1.5f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(r.height(), c.size.y, 1.5f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(r.max.y, c.screen.y - c.insets.y, 0.5f) << "flush with the safe top";
    }
}

TEST_F(DemoAds, ToastFadesAfterTwoSecondsAndNeverTakesTouches) {
    ads.showToast("No Video is Availble, Please Try Later.");
    frames(1);
    auto* text = find("/DemoAds/Toast/Text")->getComponent<ui::Text>();
    EXPECT_EQ(text->text, "No Video is Availble, Please Try Later.");
    EXPECT_EQ(ui.raycast(rectOf("/DemoAds/Toast").center()), nullptr);
    // 119 frames in all, 1.98 s: still fully opaque. The next 15 bring it to 2.23 s, about halfway
    // through the fade, and 16 more make 150 frames, 2.5 s, when it is gone.
    frames(118);
    EXPECT_FLOAT_EQ(text->opacity, 1.0f);
    frames(15); // 2.25 s
    EXPECT_NEAR(text->opacity, 0.5f, 0.05f);
    frames(16);
    EXPECT_FALSE(shown("/DemoAds/Toast"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "a toast holds nothing";
}

TEST_F(DemoAds, ExitDialogYesQuitsNoStays) {
    ads.showExitDialog();
    frames(1);
    EXPECT_EQ(find("/DemoAds/ExitDialog/Card/Question")->getComponent<ui::Text>()->text, "Do you want to exit?");
    tap("/DemoAds/ExitDialog/No");
    frames(1);
    EXPECT_FALSE(shown("/DemoAds/ExitDialog"));
    EXPECT_FALSE(engine.quitRequested());

    ads.showExitDialog();
    frames(1);
    tap("/DemoAds/ExitDialog/Yes");
    // Yes only raises the engine's quit request, and does so within the tap; nothing here stops
    // the run.
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_EQ(journal("event"), (std::vector<std::string>{"exitCancelled", "exitConfirmed"}));
}

TEST_F(DemoAds, NativeAdFillsItsAnchorAndFollowsIt) {
    ads.moreAppsUrl = "https://play.google.com/store/apps/developer?id=Ironwing+Studio";
    GameObject* dialog = engine.scene().createObject("Dialog");
    dialog->addComponent<ui::Canvas>();
    // Makes a 600x300 anchor under the dialog. The two anchors are 800 apart, so their rectangles
    // do not overlap.
    auto make = [&](const char* name, glm::vec2 pos) {
        GameObject* a = engine.scene().createObject(name, dialog);
        auto* rt = a->addComponent<ui::RectTransform>();
        rt->sizeDelta = {600, 300};
        rt->anchoredPosition = pos;
        return a;
    };
    GameObject* first = make("NativeAnchor", {-400, 0});
    GameObject* second = make("OtherAnchor", {400, 0});

    ads.showNativeAd(first);
    frames(1);
    ASSERT_TRUE(shown("/Dialog/NativeAnchor/DemoNativeAd"));
    EXPECT_EQ(rectOf("/Dialog/NativeAnchor/DemoNativeAd"), rectOf("/Dialog/NativeAnchor"));
    tap("/Dialog/NativeAnchor/DemoNativeAd/Cta");
    EXPECT_EQ(opened, (std::vector<std::string>{ads.moreAppsUrl})) << "opens the settings' more-apps page";

    // There is one native advert at a time: asking for a second anchor takes it away from the
    // first.
    ads.showNativeAd(second);
    frames(1);
    EXPECT_EQ(find("/Dialog/NativeAnchor/DemoNativeAd"), nullptr);
    EXPECT_TRUE(shown("/Dialog/OtherAnchor/DemoNativeAd"));

    ads.hideNativeAd();
    frames(1);
    EXPECT_EQ(find("/Dialog/OtherAnchor/DemoNativeAd"), nullptr);

    // An anchor that is not UI gets nothing.
    ads.showNativeAd(engine.scene().createObject("NotUi"));
    frames(1);
    EXPECT_EQ(ads.nativeAnchor(), nullptr);
}

// Clears the banner and asks for another while its scene is torn down, as the HUD does when a
// level ends by reloading the scene.
class BannerOnDisable : public Component {
public:
    DemoAdService* ads = nullptr;
    // Runs while the old scene is being dismantled, so both calls reach the service in the middle
    // of the scene change. The ads pointer must have been set by then.
    void onDisable() override {
        ads->hideBanner();
        ads->showBanner(1);
    }
};

TEST_F(DemoAds, ViewsComeBackAfterASceneLoadAndRequestsDuringTeardownAreKept) {
    engine.scene().createObject("Hud")->addComponent<BannerOnDisable>()->ads = &ads;
    ads.showBanner(0);
    ads.showInterstitial(1);
    frames(1);
    engine.loadSceneNow("again");
    frames(1);
    EXPECT_TRUE(shown("/DemoAds/Banner"));
    // Position 1 was asked for during teardown and replaces the 0 from before it.
    EXPECT_EQ(ads.bannerPosition(), 1);
    EXPECT_TRUE(shown("/DemoAds/Interstitial")) << "a card stays over the scene change";
    // The Hud went with the old scene, so the only root left is the overlay, rebuilt once for both
    // banner and card.
    EXPECT_EQ(engine.scene().roots().size(), 1u) << "one overlay";
    tap("/DemoAds/Interstitial/Close");
}

TEST_F(DemoAds, OverlayIsOnlyMadeWhenSomethingShowsAndDrawsOnTop) {
    frames(3);
    EXPECT_EQ(find("/DemoAds"), nullptr) << "scenes without adverts stay as they are";
    // A game canvas with a high sort order of its own; the overlay must still come last in the
    // draw order, which puts it on top.
    engine.scene().createObject("Menu")->addComponent<ui::Canvas>()->sortOrder = 100;
    ads.showBanner(0);
    frames(1);
    std::vector<ui::Canvas*> order = ui::Canvas::drawOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back()->gameObject().name(), "DemoAds");
}

TEST_F(DemoAds, ButtonsOfAServiceThatIsGoneDoNothing) {
    auto other = std::make_unique<DemoAdService>();
    // The fixture's own service has shown nothing, so the overlay found below belongs to this
    // second one.
    engine.addSystem(other.get());
    other->showInterstitial(1);
    frames(1);
    GameObject* close = find("/DemoAds/Interstitial/Close");
    ASSERT_NE(close, nullptr);
    // The engine has to let go of the service before it is destroyed, or the next frame would use
    // a dangling pointer.
    engine.removeSystem(other.get());
    other.reset();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "the held time is given back";
    // The overlay's objects outlive the service until the next frame, so this pointer is still
    // good and its button can still be pressed.
    close->getComponent<Control>()->tap(); // must not reach the destroyed service
    frames(1);
    EXPECT_EQ(find("/DemoAds"), nullptr);
}

} // namespace
} // namespace iw::kits
