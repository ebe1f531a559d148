/*
 * Lets the player browse three robots, buy them with coins and start the level with one.
 * currentRobot is the state the rest hangs on: the arrows change it, and displayRefresh then
 * redraws picture, stats, buttons, price and arrows from it. Buying runs from BuyClicked through
 * the confirmation to YesClicked, and OkButtonClicked closes the result. The first visit sends the
 * same buttons through a guided purchase that costs nothing, with isShowingTutorial choosing the
 * branch. Ownership lives in the key-value store, and totalCoins is merely a copy of storedCoins()
 * for display.
 */
#include "game/menus/RobotSelectionHandler.h"
#include "game/core/StoredValues.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Control.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/StoredKeys.h"
#include "game/services/AdsUtility.h"
#include "game/ui/SoundManager.h"
#include "kits/ads/AdService.h"

namespace iw::game {

using H = RobotSelectionHandler;

static const auto reg = registerComponent<H>("RobotSelectionHandler", [](TypeBuilder<H>& t) {
    t.field("currentRobot", &H::currentRobot)
        .field("totalCoins", &H::totalCoins)
        .field("stamina", &H::stamina)
        .field("health", &H::health)
        .field("energy", &H::energy)
        .field("power", &H::power)
        .field("cost", &H::cost)
        .field("staminaDetails", &H::staminaDetails)
        .field("healthDetails", &H::healthDetails)
        .field("energyDetails", &H::energyDetails)
        .field("powerDetails", &H::powerDetails)
        .field("costDetails", &H::costDetails)
        .field("totalCoinsText", &H::totalCoinsText)
        .field("selectButton", &H::selectButton)
        .field("buyButton", &H::buyButton)
        .field("rightArrow", &H::rightArrow)
        .field("leftArrow", &H::leftArrow)
        .field("backButton", &H::backButton)
        .field("yesButton", &H::yesButton)
        .field("noButton", &H::noButton)
        .field("okButton", &H::okButton)
        .field("watchVideoButton", &H::watchVideoButton)
        .field("robotSprites", &H::robotSprites)
        .field("confirmationDialogue", &H::confirmationDialogue)
        .field("purchaseSuccessfulDialogue", &H::purchaseSuccessfulDialogue)
        .field("notEnoughCoinsDialogue", &H::notEnoughCoinsDialogue)
        .field("levelSelection", &H::levelSelection)
        .field("isShowingTutorial", &H::isShowingTutorial)
        .field("selectedImage", &H::selectedImage)
        .field("priceCoin", &H::priceCoin);
    t.op("ArrowClicked", &H::ArrowClicked)
        .op("BuyClicked", &H::BuyClicked)
        .op("YesClicked", &H::YesClicked)
        .op("NoClicked", &H::NoClicked)
        .op("OkButtonClicked", &H::OkButtonClicked)
        .op("watchVideoToGetCoins", &H::watchVideoToGetCoins)
        .op("SelectClicked", &H::SelectClicked)
        .op("BackClicked", &H::BackClicked)
        .op("AddCoinsForWatchVideo", &H::AddCoinsForWatchVideo);
});

namespace {
constexpr float kRestScale = 0.8f;

void click() {
    if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
KeyValueStore& store() { return KeyValueStore::global(); }

// Per-robot tables come from the scene; an entry it lacks shows nothing rather than reading
// past the end.
template <class T>
const T* entry(const std::vector<T>& table, int i) {
    // The result points into the table itself, so it is valid only as long as the table is not
    // changed.
    return i >= 0 && static_cast<size_t>(i) < table.size() ? &table[static_cast<size_t>(i)] : nullptr;
}

void setFill(const Ref<ui::Image>& bar, const std::vector<float>& table, int i) {
    ui::Image* image = bar.get();
    const float* v = entry(table, i);
    if (image && v) image->setFillAmount(*v);
}

void setText(const Ref<ui::Text>& label, int value) {
    if (ui::Text* t = label.get()) t->setText(std::to_string(value));
}

void setInteractable(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get())
        for (Control* c : g->getComponents<Control>()) c->interactable = on;
}

// The attention pulse is the default clip of a ClipPlayer on the control; at rest the control
// keeps the scale the pulse starts from.
void playAttention(const Ref<GameObject>& o) {
    if (GameObject* g = o.get())
        if (auto* clips = g->getComponent<ClipPlayer>()) clips->play();
}
void stopAttention(const Ref<GameObject>& o) {
    GameObject* g = o.get();
    if (!g) return;
    if (auto* clips = g->getComponent<ClipPlayer>()) clips->stop();
    // Set explicitly so that the control does not keep a size from the middle of the pulse.
    g->transform().setLocalScale(glm::vec3(kRestScale));
}
} // namespace

bool RobotSelectionHandler::isOwned(int robot) {
    // Robot 0 needs no stored flag; a number outside 0 to 2 counts as not owned.
    if (robot == 0) return true;
    if (robot == 1) return store().getInt(StoredKeys::robot1, 0) == 1;
    if (robot == 2) return store().getInt(StoredKeys::robot2, 0) == 1;
    return false;
}

void RobotSelectionHandler::onEnable() {
    kits::AdService::RewardedVideoCompleted.subscribe(this, &H::AddCoinsForWatchVideo);
    currentRobot = 0;
    // All pictures go off first because statDisplay only switches one on.
    hideAllRobots();
    balanceDisplay();
    statDisplay(0);
    // Settles the buy button's visibility and draws the price again from it; the price drawn by
    // statDisplay may still have used the button's old state.
    buttonSwitch(0);
    arrows();
    if (store().getInt(StoredKeys::RobotSelectionFirstTime, 0) == 0) {
        // Written when the tutorial begins rather than when it ends, so restarting the game midway
        // does not bring it back.
        store().setInt(StoredKeys::RobotSelectionFirstTime, 1);
        isShowingTutorial = true;
        setControlsInteractable(false);
        setActive(selectedImage, false);
        setActive(selectButton, false);
        // Robot 0 is already owned, so buttonSwitch has just hidden the buy button and the
        // tutorial forces it on again. priceDisplay must come after this, as it reads the button's
        // active state to choose "FREE".
        setActive(buyButton, true);
        priceDisplay(currentRobot);
        playAttention(buyButton);
    }
}

void RobotSelectionHandler::onDisable() {
    kits::AdService::RewardedVideoCompleted.unsubscribe(this, &H::AddCoinsForWatchVideo);
}

void RobotSelectionHandler::ArrowClicked(bool isLeft) {
    click();
    // The range is kept by arrows(), which hides the left arrow at robot 0 and the right one at
    // robot 2. A fourth robot would need changes there, in isOwned and in YesClicked.
    currentRobot += isLeft ? -1 : 1;
    displayRefresh();
}

void RobotSelectionHandler::BuyClicked() {
    click();
    setActive(confirmationDialogue, true);
    if (!isShowingTutorial) return;
    // The pulse moves along with the tutorial: first the buy button, then yes, then ok.
    stopAttention(buyButton);
    playAttention(yesButton);
}

void RobotSelectionHandler::YesClicked() {
    click();
    setActive(confirmationDialogue, false);
    if (isShowingTutorial) {
        // The guided purchase walks through the dialogs on robot 0: nothing is bought.
        balanceDisplay();
        // The tutorial robot is owned, so this swaps the buy button for the select button, which
        // stays unresponsive until endTutorial.
        buttonSwitch(currentRobot);
        setActive(purchaseSuccessfulDialogue, true);
        stopAttention(yesButton);
        playAttention(okButton);
        return;
    }
    const int* price = entry(costDetails, currentRobot);
    if (!price) return;
    // A balance equal to the price is enough: 500 coins buy a robot costing 500 and leave 0.
    if (storedCoins() < *price) {
        setActive(notEnoughCoinsDialogue, true);
        return;
    }
    if (currentRobot == 1) store().setInt(StoredKeys::robot1, 1);
    else if (currentRobot == 2) store().setInt(StoredKeys::robot2, 1);
    addCoins(-*price);
    // Comes after the ownership flag and the coins are updated, since the two redraws read those
    // values back.
    balanceDisplay();
    buttonSwitch(currentRobot);
    setActive(purchaseSuccessfulDialogue, true);
}

void RobotSelectionHandler::NoClicked() {
    click();
    setActive(confirmationDialogue, false);
}

void RobotSelectionHandler::OkButtonClicked(bool isNotEnoughCoinsDialogue) {
    click();
    setActive(isNotEnoughCoinsDialogue ? notEnoughCoinsDialogue : purchaseSuccessfulDialogue, false);
    if (isShowingTutorial) endTutorial();
}

void RobotSelectionHandler::endTutorial() {
    setControlsInteractable(true);
    isShowingTutorial = false;
    stopAttention(okButton);
    displayRefresh();
    balanceDisplay();
}

void RobotSelectionHandler::watchVideoToGetCoins() {
    click();
    AdsUtility::showRewardedVideo();
}

// Relies on buttonSwitch, which shows the select button only for an owned robot, and makes no
// ownership test of its own.
void RobotSelectionHandler::SelectClicked() {
    AdsUtility::showAd(6);
    click();
    if (SoundManager* s = SoundManager::instance()) s->SetSelectionScreenMusic(false);
    GameConstants::currentRobot = currentRobot;
    GameConstants::PlayLevel = true;
    if (Engine* e = Engine::instance()) e->loadScene("GamePlay");
}

void RobotSelectionHandler::BackClicked() {
    click();
    // Going back gives up a level opened by a video, so its flag is cleared along with PlayLevel.
    GameConstants::isWatchVideoLevel = false;
    GameConstants::PlayLevel = false;
    setActive(levelSelection, true);
    gameObject().setActive(false);
}

void RobotSelectionHandler::AddCoinsForWatchVideo() {
    log::info("Adding Coins");
    // The subscription lasts while this screen is enabled, so a rewarded video completed in that
    // time pays 100 coins.
    addCoins(100);
    balanceDisplay();
}

void RobotSelectionHandler::balanceDisplay() {
    totalCoins = storedCoins();
    setText(totalCoinsText, totalCoins);
}

void RobotSelectionHandler::statDisplay(int robot) {
    if (const Ref<GameObject>* picture = entry(robotSprites, robot)) setActive(*picture, true);
    setFill(stamina, staminaDetails, robot);
    setFill(health, healthDetails, robot);
    setFill(energy, energyDetails, robot);
    setFill(power, powerDetails, robot);
    priceDisplay(robot);
}

void RobotSelectionHandler::priceDisplay(int robot) {
    const int* price = entry(costDetails, robot);
    if (!price) return;
    // Only the guided purchase shows the buy button on an owned robot: nothing is paid for it.
    const bool free = isOwned(robot) && buyButton && buyButton->activeSelf();
    if (free) {
        if (ui::Text* t = cost.get()) t->setText("FREE");
    } else {
        setText(cost, *price);
    }
    setActive(priceCoin, !free);
    placePrice(free);
}

void RobotSelectionHandler::placePrice(bool free) {
    ui::Text* t = cost.get();
    auto* price = t ? t->gameObject().getComponent<ui::RectTransform>() : nullptr;
    if (!price || !buyButton) return;
    // Remembered once, before anything here has moved the price, and put back on every later call,
    // so that the shift for "FREE" does not carry over to a real price.
    if (!pricePlaceX_) pricePlaceX_ = price->anchoredPosition.x;
    price->anchoredPosition.x = *pricePlaceX_;
    if (!free) return;
    // "FREE" follows the button's word one space on, where a price would leave the coin's gap.
    for (Transform* child : buyButton->transform().children()) {
        auto* word = child->gameObject().getComponent<ui::Text>();
        auto* place = child->gameObject().getComponent<ui::RectTransform>();
        // Skips the price text itself and children without text, which leaves the first other
        // label as the button's word.
        if (!word || word == t || !place) continue;
        const ui::Font& font = ui::Font::forText(word->fontStyle, word->text + " ");
        ui::TextStyle style;
        style.pixelSize = word->fontSize;
        // With wrapping off and an oversized rect the word stays on one line, so the first line
        // width is the whole width.
        style.wrap = false;
        const ui::TextLayout l = ui::layoutText(font, word->text + " ", ui::Rect{{0.0f, 0.0f}, {1e4f, 1e4f}}, style);
        // With the word at x 20 and a measured width of 60, the price lands at x 80.
        if (!l.lineWidths.empty()) price->anchoredPosition.x = place->anchoredPosition.x + l.lineWidths[0];
        return;
    }
}

void RobotSelectionHandler::buttonSwitch(int robot) {
    const bool owned = isOwned(robot);
    setActive(selectButton, owned);
    setActive(selectedImage, owned);
    // Must be set before priceDisplay, which looks at whether this button is active.
    setActive(buyButton, !owned);
    priceDisplay(robot);
}

void RobotSelectionHandler::arrows() {
    setActive(rightArrow, currentRobot == 0 || currentRobot == 1);
    setActive(leftArrow, currentRobot == 1 || currentRobot == 2);
}

void RobotSelectionHandler::setControlsInteractable(bool on) {
    // The buy, yes and ok buttons are left out because the guided purchase needs them pressed
    // while these others are locked.
    for (const Ref<GameObject>* o : {&selectButton, &backButton, &rightArrow, &leftArrow, &noButton, &watchVideoButton})
        setInteractable(*o, on);
}

void RobotSelectionHandler::hideAllRobots() {
    for (const Ref<GameObject>& picture : robotSprites) setActive(picture, false);
}

void RobotSelectionHandler::displayRefresh() {
    hideAllRobots();
    statDisplay(currentRobot);
    buttonSwitch(currentRobot);
    arrows();
}

} // namespace iw::game
