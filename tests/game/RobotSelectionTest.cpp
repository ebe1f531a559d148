/*
 * Plays the robot selection screen in a loaded "GamePlay" scene, mostly by tapping controls, and
 * checks the handler's fields, the saved store, the journal and GameConstants. Opening seeds the
 * store, loads the scene and enters through a level card, then clears the journal and load count
 * so that later counts cover just the test's own actions. Anything the screen should find on
 * arrival is stored before that. Rewarded videos finish only when a test completes them, which
 * lets it close the screen in between.
 */
#include "game/core/GameConstants.h"
#include "game/core/GameManager.h"
#include "game/core/StoredKeys.h"
#include "game/menus/LevelSelectionScript.h"
#include "game/menus/RobotDisplay.h"
#include "game/menus/RobotSelectionHandler.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "tests/game/SelectionScreens.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Control.h"
#include "engine/input/Input.h"
#include "engine/model/ModelInstance.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

const std::string kRoot = "/RobotSelection";
const std::string kScreen = kRoot + "/Screen";

// Both selection screens inside a routed "GamePlay", as the game has them.
class RobotSelection : public SelectionScreens {
protected:
    // Opens the robot selection from level card `level`, with the guided purchase already done
    // unless `firstVisit`.
    void open(int level = 3, bool firstVisit = false) {
        // Has to be stored before the card is clicked, because the screen decides on the tour as
        // it opens.
        if (!firstVisit) store().setInt(StoredKeys::RobotSelectionFirstTime, 1);
        // High enough for cards 3, 5 and 7, which these tests click, to be unlocked.
        store().setInt(StoredKeys::LevelsUnlocked, 9);
        GameConstants::TakeToSs = true;
        engine.loadSceneNow("GamePlay");
        frames(1);
        levels().LevelCardClicked(level);
        frames(1);
        // Comes last, so clicks and loads made while opening are not counted. Tests that expect
        // exactly one load or three clicks rely on this.
        Journal::clear();
        loads = 0;
    }
    static KeyValueStore& store() { return KeyValueStore::global(); }
    // Looked up afresh on each call, since loading the scene again replaces the handler. A
    // reference kept across a load would dangle.
    RobotSelectionHandler& handler() { return *object(kRoot)->getComponent<RobotSelectionHandler>(); }
    LevelSelectionScript& levels() { return *object("/LevelSelection")->getComponent<LevelSelectionScript>(); }
    // A tap, then a frame for what it changed to show.
    void tap(const std::string& path) {
        touch(path);
        frames(1);
    }
    bool interactable(const Ref<GameObject>& o) { return o->getComponent<Control>()->interactable; }
    bool pulsing(const Ref<GameObject>& o) { return o->getComponent<ClipPlayer>()->isPlaying(); }
    float scale(const Ref<GameObject>& o) { return o->transform().localScale().x; }
    std::string text(const Ref<ui::Text>& t) { return t->text; }
    // Uses at(), so a robot without a listed price throws instead of reading past the end.
    int price(int robot) { return handler().costDetails.at(static_cast<size_t>(robot)); }
    // Steps right from wherever the screen is, so it lands on the wanted robot only when robot 0
    // is on show, as it is after opening. It calls the handler directly and lets no frame pass.
    void showRobot(int robot) {
        for (int i = 0; i < robot; ++i) handler().ArrowClicked(false);
    }

};

TEST_F(RobotSelection, FirstVisitWalksThroughAGuidedPurchaseOnce) {
    open(3, true);
    RobotSelectionHandler& h = handler();
    EXPECT_TRUE(h.isShowingTutorial);
    // Already written when the screen opens, before anything is bought.
    EXPECT_EQ(store().getInt(StoredKeys::RobotSelectionFirstTime, 0), 1);
    EXPECT_TRUE(h.buyButton->activeSelf());
    EXPECT_FALSE(h.selectButton->activeSelf());
    EXPECT_FALSE(h.selectedImage->activeSelf());
    EXPECT_TRUE(pulsing(h.buyButton));
    // Of the tour's controls, only buy and yes are left live, so the player can do nothing but go
    // through with the purchase.
    for (const Ref<GameObject>* inert : {&h.selectButton, &h.backButton, &h.rightArrow, &h.leftArrow, &h.noButton, &h.watchVideoButton})
        EXPECT_FALSE(interactable(*inert)) << (*inert)->name();
    EXPECT_TRUE(interactable(h.yesButton));

    // Real touches, to show that the interactable flag does stop them: the robot stays at 0 and no
    // ad is asked for.
    tap(kScreen + "/WatchVideoButton");
    tap(kScreen + "/RightArrow");
    EXPECT_EQ(h.currentRobot, 0) << "inert controls take no taps";
    EXPECT_TRUE(Journal::channel("ads").empty());

    tap(kScreen + "/BuyButton");
    EXPECT_TRUE(h.confirmationDialogue->activeSelf());
    EXPECT_FALSE(pulsing(h.buyButton));
    // A pulse can be stopped at any point of its swing, so the button must be put back to its
    // resting scale of 0.8. The yes and OK buttons are held to the same rule.
    EXPECT_FLOAT_EQ(scale(h.buyButton), 0.8f);
    EXPECT_TRUE(pulsing(h.yesButton));
    tap(kScreen + "/ConfirmationDialog/Panel/NoButton");
    EXPECT_TRUE(h.confirmationDialogue->activeSelf()) << "yes is the only way on";

    tap(kScreen + "/ConfirmationDialog/Panel/YesButton");
    EXPECT_FALSE(h.confirmationDialogue->activeSelf());
    EXPECT_TRUE(h.purchaseSuccessfulDialogue->activeSelf());
    EXPECT_FALSE(pulsing(h.yesButton));
    EXPECT_FLOAT_EQ(scale(h.yesButton), 0.8f);
    EXPECT_TRUE(pulsing(h.okButton));
    EXPECT_TRUE(h.selectButton->activeSelf()) << "robot 0 is owned";

    tap(kScreen + "/PurchaseDialog/Panel/OkButton");
    EXPECT_FALSE(h.purchaseSuccessfulDialogue->activeSelf());
    EXPECT_FALSE(h.isShowingTutorial);
    EXPECT_FALSE(pulsing(h.okButton));
    EXPECT_FLOAT_EQ(scale(h.okButton), 0.8f);
    // The left arrow is not in this list: robot 0 is the first one, and its left arrow is hidden.
    for (const Ref<GameObject>* live : {&h.selectButton, &h.backButton, &h.rightArrow, &h.noButton, &h.watchVideoButton})
        EXPECT_TRUE(interactable(*live)) << (*live)->name();
    EXPECT_TRUE(h.selectButton->activeSelf());
    EXPECT_TRUE(h.selectedImage->activeSelf());
    EXPECT_FALSE(h.buyButton->activeSelf());
    // The guided purchase is for show. It costs nothing and marks neither of the other robots as
    // bought.
    EXPECT_EQ(store().getInt(StoredKeys::coins, 0), 0);
    EXPECT_EQ(store().getInt(StoredKeys::robot1, 0), 0);
    EXPECT_EQ(store().getInt(StoredKeys::robot2, 0), 0);
    EXPECT_EQ(text(h.totalCoinsText), "0");

    // Back and in again: no second tour.
    tap(kScreen + "/BackButton");
    // Enters by the card without open(), so the key saved by the first visit is what keeps the
    // tour away.
    levels().LevelCardClicked(3);
    EXPECT_FALSE(handler().isShowingTutorial);
    EXPECT_TRUE(handler().selectButton->activeSelf());
    EXPECT_FALSE(pulsing(handler().buyButton));
}

// The tour shows the buy button on robot 0, which is owned: it is free, never "BUY 0".
TEST_F(RobotSelection, TheTourOffersTheOwnedRobotFreeAndPricesTheOthers) {
    open(3, true);
    RobotSelectionHandler& h = handler();
    // Asserted, because the coin is dereferenced from here on.
    ASSERT_TRUE(h.priceCoin);
    EXPECT_TRUE(h.buyButton->activeSelf());
    EXPECT_EQ(text(h.cost), "FREE");
    EXPECT_FALSE(h.priceCoin->activeSelf());
    // A lambda, because the text is moved when the coin is hidden or shown and has to be measured
    // again each time.
    auto priceX = [&] { return h.cost->gameObject().getComponent<ui::RectTransform>()->anchoredPosition.x; };
    const auto* coin = h.priceCoin->getComponent<ui::RectTransform>();
    // The right-hand side is the coin's left edge: with x 20, width 40 and pivot 0.5 it is 20 - 40
    // * 0.5 = 0. FREE has to start left of that, in the space the hidden coin would take.
    EXPECT_LT(priceX(), coin->anchoredPosition.x - coin->sizeDelta.x * coin->pivot.x) << "FREE follows the word, no gap";
    tap(kScreen + "/BuyButton");
    tap(kScreen + "/ConfirmationDialog/Panel/YesButton");
    tap(kScreen + "/PurchaseDialog/Panel/OkButton");
    EXPECT_FALSE(h.buyButton->activeSelf()) << "robot 0 is selected, not bought";
    tap(kScreen + "/RightArrow");
    EXPECT_TRUE(h.buyButton->activeSelf());
    EXPECT_EQ(text(h.cost), std::to_string(price(1)));
    EXPECT_TRUE(h.priceCoin->activeSelf());
    EXPECT_GT(priceX(), coin->anchoredPosition.x) << "a price sits after the coin";
}

TEST_F(RobotSelection, PurchaseNeedsThePriceAndKeepsTheRobot) {
    // Balances are given relative to the price, so the cases hold when prices change. After a
    // purchase the same number is what remains: 50 over the price leaves 50 coins.
    struct Case {
        const char* name;
        int robot;
        int coinsOverPrice; // balance = price + this
        bool bought;
    } cases[] = {
        {"100 short of robot 1", 1, -100, false},
        {"one coin short of robot 2", 2, -1, false},
        {"exactly the price of robot 1", 1, 0, true},
        {"more than robot 2 costs", 2, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty store, or a robot bought in an earlier one would still be
        // owned. The files go first, then the store is opened again on the bare directory.
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        open();
        // The price comes from the handler, so the scene has to be open by now.
        const int balance = price(c.robot) + c.coinsOverPrice;
        // Set after the screen has opened, so the purchase must go by the stored balance and not
        // by one remembered from opening.
        store().setInt(StoredKeys::coins, balance);
        showRobot(c.robot);
        RobotSelectionHandler& h = handler();
        ASSERT_TRUE(h.buyButton->activeSelf());
        EXPECT_FALSE(h.selectButton->activeSelf());

        tap(kScreen + "/BuyButton");
        tap(kScreen + "/ConfirmationDialog/Panel/YesButton");
        EXPECT_FALSE(h.confirmationDialogue->activeSelf());
        // Fits robots 1 and 2 only; any other number would fall through to robot 2's key.
        const std::string key = c.robot == 1 ? StoredKeys::robot1 : StoredKeys::robot2;
        EXPECT_EQ(store().getInt(key, 0), c.bought ? 1 : 0);
        // A refused purchase must leave the balance whole, not just withhold the robot.
        EXPECT_EQ(store().getInt(StoredKeys::coins, 0), c.bought ? c.coinsOverPrice : balance);
        EXPECT_EQ(h.notEnoughCoinsDialogue->activeSelf(), !c.bought);
        EXPECT_EQ(h.purchaseSuccessfulDialogue->activeSelf(), c.bought);
        EXPECT_EQ(h.selectButton->activeSelf(), c.bought);
        EXPECT_EQ(h.buyButton->activeSelf(), !c.bought);
        if (c.bought) {
            EXPECT_EQ(text(h.totalCoinsText), std::to_string(c.coinsOverPrice));
        }

        // Each dialog has its own OK button, so the path must name the one this outcome opened.
        tap(c.bought ? kScreen + "/PurchaseDialog/Panel/OkButton" : kScreen + "/NotEnoughCoinsDialog/Panel/OkButton");
        EXPECT_FALSE(h.notEnoughCoinsDialogue->activeSelf());
        EXPECT_FALSE(h.purchaseSuccessfulDialogue->activeSelf());

        // Leave and come back: the screen starts at robot 0 and the robot is still owned.
        tap(kScreen + "/BackButton");
        levels().LevelCardClicked(5);
        EXPECT_EQ(handler().currentRobot, 0);
        // Stepping back to the robot shows whether ownership came from the store, since the screen
        // was closed and started over.
        showRobot(c.robot);
        EXPECT_EQ(handler().selectButton->activeSelf(), c.bought);
    }
}

TEST_F(RobotSelection, DisplayFollowsTheRobotOnShow) {
    store().setInt(StoredKeys::robot2, 1);
    open();
    RobotSelectionHandler& h = handler();
    struct Expect {
        bool left, right, owned;
    } want[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    auto check = [&](int robot) {
        SCOPED_TRACE(robot);
        const Expect& e = want[robot];
        EXPECT_EQ(h.currentRobot, robot);
        EXPECT_EQ(h.leftArrow->activeSelf(), e.left);
        EXPECT_EQ(h.rightArrow->activeSelf(), e.right);
        EXPECT_EQ(h.selectButton->activeSelf(), e.owned);
        EXPECT_EQ(h.selectedImage->activeSelf(), e.owned);
        EXPECT_EQ(h.buyButton->activeSelf(), !e.owned);
        // Checks all three models and captions, so one left showing from the previous robot is
        // caught too.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(h.robotSprites[static_cast<size_t>(i)]->activeSelf(), i == robot) << "model " << i;
            EXPECT_EQ(active(kScreen + "/StatsPanel/Name" + std::to_string(i)), i == robot) << "caption " << i;
        }
        const auto at = static_cast<size_t>(robot);
        EXPECT_FLOAT_EQ(h.stamina->fillAmount(), h.staminaDetails[at]);
        EXPECT_FLOAT_EQ(h.health->fillAmount(), h.healthDetails[at]);
        EXPECT_FLOAT_EQ(h.energy->fillAmount(), h.energyDetails[at]);
        EXPECT_FLOAT_EQ(h.power->fillAmount(), h.powerDetails[at]);
        // FREE belongs to the tour. On an ordinary visit even robot 0's text holds its listed
        // price, though its buy button is hidden.
        EXPECT_EQ(text(h.cost), std::to_string(h.costDetails[at]));
    };
    check(0);
    tap(kScreen + "/RightArrow");
    check(1);
    tap(kScreen + "/RightArrow");
    check(2);
    tap(kScreen + "/LeftArrow");
    check(1);
    EXPECT_EQ(cues("PlayButtonClickSound"), 3);
}

TEST_F(RobotSelection, EachRobotIsItsOwnWingedModel) {
    open();
    std::vector<std::string> models;
    std::vector<size_t> triangles;
    for (int shown = 0; shown < 3; ++shown) {
        // The first pass takes robot 0 as the screen opened it; each later one moves a single step
        // right.
        if (shown) handler().ArrowClicked(false);
        frames(2);
        const Ref<GameObject>& display = handler().robotSprites[static_cast<size_t>(shown)];
        SCOPED_TRACE(display->name());
        auto* model = display->getComponentInChildren<ModelInstance>(true);
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->built().empty());
        models.push_back(model->built());
        triangles.push_back(model->triangleCount());
        Transform* chest = model->transform().find("Rig/Root/Pelvis/Chest");
        ASSERT_NE(chest, nullptr);
        for (const char* wing : {"WingL", "WingR"}) {
            Transform* w = chest->find(wing);
            ASSERT_NE(w, nullptr) << wing;
            // A wing joint alone is not enough: something under it has to be drawn.
            EXPECT_FALSE(w->gameObject().getComponentsInChildren<MeshRenderer>(true).empty()) << wing;
        }
        // The turntable robot stands in its idle loop, not the rest pose.
        auto* player = model->gameObject().getComponent<ClipPlayer>();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->isPlaying("idle"));
    }
    std::sort(models.begin(), models.end());
    // unique() drops only neighbouring repeats, hence the sort. What remains is the number of
    // different models, so two alike would give 2.
    EXPECT_EQ(std::unique(models.begin(), models.end()) - models.begin(), 3) << "three different models";
    std::sort(triangles.begin(), triangles.end());
    // The same mesh in another colour would have the same triangle count.
    EXPECT_EQ(std::unique(triangles.begin(), triangles.end()) - triangles.begin(), 3) << "not one mesh recoloured";
}

TEST_F(RobotSelection, VideoPaysCoinsOnlyWhileTheScreenIsOpen) {
    store().setInt(StoredKeys::coins, 30);
    open();
    tap(kScreen + "/WatchVideoButton");
    // Journal entries need not have a "call" field, so it is looked for before it is read.
    EXPECT_EQ(std::count_if(Journal::channel("ads").begin(), Journal::channel("ads").end(),
                            [](auto& e) { return e.contains("call") && e["call"] == "showRewardedVideo"; }),
              1);
    ads->completeRewardedVideo();
    // The 100 coins arrive when the video completes, not when it is asked for: 30 + 100 = 130.
    EXPECT_EQ(store().getInt(StoredKeys::coins, 0), 130);
    EXPECT_EQ(text(handler().totalCoinsText), "130");
    EXPECT_TRUE(logged("Adding Coins"));

    // A video that is not watched to the end pays nothing.
    tap(kScreen + "/WatchVideoButton");
    EXPECT_EQ(store().getInt(StoredKeys::coins, 0), 130);

    // The video asked for above is still unfinished when the screen closes. Completing it
    // afterwards must not bring the balance to 230.
    tap(kScreen + "/BackButton");
    ASSERT_FALSE(active(kRoot));
    ads->completeRewardedVideo(); // now the level selection's: it opens the robots again
    EXPECT_EQ(store().getInt(StoredKeys::coins, 0), 130);
}

TEST_F(RobotSelection, SelectStartsTheLevelWithTheRobotOnShow) {
    store().setInt(StoredKeys::robot1, 1);
    open(7);
    // The counter and the consent gate are static and would otherwise carry over from earlier
    // tests.
    AdsUtility::ad_Counter = 0;
    AdsUtility::resetConsentGate(true);
    showRobot(1);
    // Cleared again after stepping to robot 1, so the single click counted below is the select
    // button's.
    Journal::clear();
    tap(kScreen + "/SelectButton");
    EXPECT_EQ(interstitials(), std::vector<int>{6});
    EXPECT_EQ(cues("PlayButtonClickSound"), 1);
    EXPECT_EQ(cues("SetSelectionScreenMusic", 0), 1);
    EXPECT_EQ(GameConstants::currentRobot, 1);
    EXPECT_EQ(loads, 1) << "GamePlay is loaded anew";
    EXPECT_TRUE(logged("starting level 7"));
    EXPECT_FALSE(GameConstants::PlayLevel) << "consumed by the scene flow";
}

TEST_F(RobotSelection, BackAfterAVideoLevelKeepsThatLevelLocked) {
    // Opens the scene by hand, because open() unlocks nine levels and card 7 must stay locked
    // here.
    store().setInt(StoredKeys::RobotSelectionFirstTime, 1);
    store().setInt(StoredKeys::LevelsUnlocked, 3);
    GameConstants::TakeToSs = true;
    engine.loadSceneNow("GamePlay");
    frames(1);
    // The reward lets level 7 through to the robots without unlocking it. Going back has to
    // withdraw that pass.
    levels().watchVideoToPlay(7);
    ads->completeRewardedVideo();
    ASSERT_TRUE(GameConstants::isWatchVideoLevel);
    ASSERT_TRUE(active(kRoot));

    tap(kScreen + "/BackButton");
    EXPECT_FALSE(GameConstants::isWatchVideoLevel);
    EXPECT_FALSE(GameConstants::PlayLevel);
    EXPECT_FALSE(active(kRoot));
    EXPECT_TRUE(active("/LevelSelection"));
    EXPECT_TRUE(active("/LevelSelection/Screen/SimpleLevels/LevelCards/Card7/Lock"));
    // An ordinary click, without a video. If the pass had survived, it would open the robots
    // again.
    levels().LevelCardClicked(7);
    EXPECT_FALSE(active(kRoot)) << "still locked";
}

} // namespace
} // namespace iw::game
