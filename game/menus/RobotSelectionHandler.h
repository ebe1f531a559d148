#pragma once

#include "engine/core/Component.h"

#include <optional>
#include <vector>

namespace iw::ui {
class Image;
class Text;
} // namespace iw::ui

namespace iw::game {

// The robot choice before a level: three robots, robot 0 always owned and the others bought
// once with coins; the coin balance, coins for a rewarded video, and a guided first purchase
// on the first visit.
class RobotSelectionHandler : public Component {
public:
    int currentRobot = 0;
    int totalCoins = 0;
    Ref<ui::Image> stamina, health, energy, power;
    Ref<ui::Text> cost;
    std::vector<float> staminaDetails, healthDetails, energyDetails, powerDetails;
    std::vector<int> costDetails;
    Ref<ui::Text> totalCoinsText;
    Ref<GameObject> selectButton, buyButton;
    Ref<GameObject> rightArrow, leftArrow, backButton, yesButton, noButton, okButton, watchVideoButton;
    std::vector<Ref<GameObject>> robotSprites;
    Ref<GameObject> confirmationDialogue;
    Ref<GameObject> purchaseSuccessfulDialogue;
    Ref<GameObject> notEnoughCoinsDialogue;
    Ref<GameObject> levelSelection;
    bool isShowingTutorial = false;
    Ref<GameObject> selectedImage;
    // The coin drawn beside the price; hidden while the guided purchase shows the buy button on
    // a robot already owned, whose price then reads "FREE" rather than a price of 0.
    Ref<GameObject> priceCoin;

    void onEnable() override;
    void onDisable() override;

    void ArrowClicked(bool isLeft);
    void BuyClicked();
    void YesClicked();
    void NoClicked();
    void OkButtonClicked(bool isNotEnoughCoinsDialogue);
    void watchVideoToGetCoins();
    void SelectClicked();
    void BackClicked();
    void AddCoinsForWatchVideo();

    static bool isOwned(int robot);

private:
    void balanceDisplay();
    void statDisplay(int robot);
    void buttonSwitch(int robot);
    void arrows();
    void setControlsInteractable(bool on);
    void displayRefresh();
    void hideAllRobots();
    void priceDisplay(int robot);
    void placePrice(bool free);
    void endTutorial();

    // Where the scene puts the price; "FREE" moves into the coin's place so no gap shows.
    std::optional<float> pricePlaceX_;
};

} // namespace iw::game
