/*
 * Tests the main menu in a small hand-built scene: when the rating prompt appears, how the menu
 * and the level selection swap, the back key, and which addresses the links open. The fixture
 * replaces the ad service and the URL opener with recorders and rebuilds the scene on each load,
 * while the key-value store carries the showing count from one load to the next. Results are read
 * from the objects' active flags, the stored integers, the opened addresses and the journal.
 */
#include "game/menus/AboutUsHandler.h"
#include "game/menus/MainMenuHandler.h"
#include "game/services/MenuLinks.h"
#include "game/menus/RateUsHandler.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/RecordingAdService.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"

#include <filesystem>
#include "game/services/AdsUtility.h"
#include "tests/game/GameTest.h"
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class MainMenu : public GameTest {
protected:
    MainMenu() {
        kits::RecordingAdService& ads = useRecordingAds();
        ads.rateUsUrl = "https://rate.example.com/ironwing";
        ads.moreAppsUrl = "https://apps.example.com/";
        ads.supportEmail = "support@example.com";
        AdsUtility::resetConsentGate(true);
        MenuLinks::privacyPolicy = "https://example.com/privacy";
        // The entries are in the order Fb, Yt, Gplus, Tw; the empty third one stands for a link
        // that is not configured.
        MenuLinks::social = {"https://fb.example.com", "https://yt.example.com", "", "https://tw.example.com"};
        // Addresses are collected instead of opened, and the true return reports success to the
        // caller.
        setUrlOpener([this](const std::string& u) { opened.push_back(u); return true; });
        engine.setSceneBuilder([this](Scene& s, const std::string&) { build(s); });
    }
    ~MainMenu() override {
        // MenuLinks is static and would otherwise carry these addresses into tests that run later.
        MenuLinks::privacyPolicy.clear();
        MenuLinks::social = {};
    }
    void build(Scene& s) {
        s.createObject("SoundManager")->addComponent<SoundManager>();
        auto inactive = [&](const char* name) {
            GameObject* o = s.createObject(name);
            o->setActive(false);
            return o;
        };
        // The menu is built inactive and switched on last, so that its handler has all its
        // references before it starts. The dialogs and the level selection stay inactive.
        GameObject* menu = inactive("Menu");
        auto* h = menu->addComponent<MainMenuHandler>();
        h->levelSelection = inactive("LevelSelection");
        h->rateUsDialogue = inactive("RatePrompt");
        h->rateUsDialogue.get()->addComponent<RateUsHandler>();
        h->aboutUsDialogue = inactive("About");
        h->aboutUsDialogue.get()->addComponent<AboutUsHandler>();
        h->dummyEnvironment = s.createObject("Backdrop");
        menu->setActive(true);
    }
    // A fresh load of the scene shows the main menu once.
    void showMenu() {
        engine.loadSceneNow("GamePlay");
        engine.frame(1.0 / 60);
    }
    GameObject* object(const char* name) { return engine.scene().find(name, true); }
    MainMenuHandler& handler() { return *object("Menu")->getComponent<MainMenuHandler>(); }
    bool promptShown() { return object("RatePrompt")->activeSelf(); }
    int storedInt(const char* key, int def) { return KeyValueStore::global().getInt(key, def); }

    std::vector<std::string> opened;
};

// RateIt counts from a default of 1 and grows by one per showing, so it reads i + 2 after pass i.
// The prompt is due when it stands at a multiple of three beforehand: 3 on the third showing, 6 on
// the sixth. "Not now" leaves the cycle running.
TEST_F(MainMenu, RatePromptEveryThirdShowingUntilAnswered) {
    // Showing number -> prompt offered, "RateIt" afterwards; "Not now" on the third.
    const bool offered[] = {false, false, true, false, false, true};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        showMenu();
        EXPECT_EQ(promptShown(), offered[i]);
        EXPECT_EQ(storedInt("RateIt", 1), i + 2);
        if (promptShown()) object("RatePrompt")->getComponent<RateUsHandler>()->NotNowClicked();
    }
    // Rate on the sixth: never again, but the count goes on.
    showMenu();
    showMenu();
    showMenu(); // ninth
    ASSERT_TRUE(promptShown());
    object("RatePrompt")->getComponent<RateUsHandler>()->RateUsClicked();
    EXPECT_EQ(storedInt("RateUs", 0), 1);
    EXPECT_EQ(opened.back(), "https://rate.example.com/ironwing");
    // Three more showings cover a full cycle, including the twelfth, which would have been due had
    // RateUs not been stored.
    for (int i = 0; i < 3; ++i) {
        showMenu();
        EXPECT_FALSE(promptShown());
    }
    // Twelve showings in all, six, three and three, on top of the starting 1.
    EXPECT_EQ(storedInt("RateIt", 1), 13);
}

TEST_F(MainMenu, DislikeStopsThePromptAndOpensAFeedbackMail) {
    // Puts the count where two showings would have left it, so the very next one is due.
    KeyValueStore::global().setInt("RateIt", 3);
    showMenu();
    ASSERT_TRUE(promptShown());
    object("RatePrompt")->getComponent<RateUsHandler>()->DislikeClicked();
    EXPECT_FALSE(promptShown());
    EXPECT_EQ(storedInt("RateUs", 0), 1);
    ASSERT_FALSE(opened.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the question mark is left open.
    EXPECT_EQ(opened.back().rfind("mailto:support@example.com?", 0), 0u) << opened.back();
}

TEST_F(MainMenu, PlayAndBackSwapScreensWithoutCountingAShowing) {
    showMenu();
    handler().PlayButtonClicked();
    EXPECT_FALSE(object("Menu")->activeSelf());
    EXPECT_TRUE(object("LevelSelection")->activeSelf());
    EXPECT_FALSE(object("Backdrop")->activeSelf());
    handler().BackFromLeveSelection();
    engine.frame(1.0 / 60);
    EXPECT_TRUE(object("Menu")->activeSelf());
    EXPECT_FALSE(object("LevelSelection")->activeSelf());
    EXPECT_TRUE(object("Backdrop")->activeSelf());
    EXPECT_EQ(storedInt("RateIt", 1), 2) << "start runs once per load";
    std::vector<std::string> cues;
    // Flattens each sound entry to its cue name, with + or - when it carries an on flag and
    // nothing when it does not. The comparison then fixes the order as well as the number of cues:
    // the old screen's music goes off before the new one's comes on when playing, and the other
    // way round when going back.
    for (const auto& e : Journal::channel("sound")) cues.push_back(e["cue"].get<std::string>() + (e.contains("on") ? (e["on"] ? "+" : "-") : ""));
    const std::vector<std::string> want = {"SetMainMenuMusic+", "PlayButtonClickSound", "SetMainMenuMusic-", "SetSelectionScreenMusic+",
                                           "PlayButtonClickSound", "SetMainMenuMusic+", "SetSelectionScreenMusic-"};
    EXPECT_EQ(cues, want);
}

TEST_F(MainMenu, BackKeyAsksForTheExitDialog) {
    showMenu();
    Input::pressBack();
    engine.frame(1.0 / 60);
    int exits = 0;
    // Each comparison adds 1 or 0, so exactly one dialog request passes and other ad calls do not
    // disturb the count.
    for (const auto& e : Journal::channel("ads")) exits += e["call"] == "showExitDialog";
    EXPECT_EQ(exits, 1);
}

TEST_F(MainMenu, LinksOpenTheirAddressesAndEmptyOnesNothing) {
    showMenu();
    auto* about = object("About")->getComponent<AboutUsHandler>();
    about->Fb();
    about->Yt();
    about->Gplus(); // not configured
    about->Tw();
    about->PrivacyPolicy();
    handler().MoreAppsButton();
    // Six links are called but five addresses are expected: the empty one must not reach the
    // opener at all, not even as an empty string. The last address comes from the ad service, not
    // from MenuLinks.
    const std::vector<std::string> want = {"https://fb.example.com", "https://yt.example.com", "https://tw.example.com",
                                           "https://example.com/privacy", "https://apps.example.com/"};
    EXPECT_EQ(opened, want);
}

} // namespace
} // namespace iw::game
