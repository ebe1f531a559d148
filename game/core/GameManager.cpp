/*
 * Picks what a loaded scene shows from the routing flags in GameConstants: level selection, main
 * menu or a level. awake makes the choice; the level path wakes the shared objects first, then
 * those of the level's start group, and leaves delayed arrivals to coroutines. The flags are
 * static and outlive the scene, so one left set would steer the next load as well.
 */
#include "game/core/GameManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameConstants.h"
#include "game/services/AdsUtility.h"
#include "game/services/CustomAnalytics.h"
#include "game/ui/SoundManager.h"
#include "game/gameplay/GameManagerBike.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "engine/core/Scene.h"

namespace iw::game {

static const auto reg = registerComponent<GameManager>("GameManager", [](TypeBuilder<GameManager>& t) {
    t.field("mainMenu", &GameManager::mainMenu)
        .field("ssDetails", &GameManager::ssDetails)
        .field("levelHandler", &GameManager::levelHandler)
        .field("gpManager", &GameManager::gpManager)
        .field("gpUiManager", &GameManager::gpUiManager)
        .field("Environment", &GameManager::Environment)
        .field("character", &GameManager::character)
        .field("npcManager", &GameManager::npcManager)
        .field("mainCam", &GameManager::mainCam)
        .field("robotControls", &GameManager::robotControls)
        .field("jetControls", &GameManager::jetControls)
        .field("convertToJetButton", &GameManager::convertToJetButton)
        .field("bike", &GameManager::bike)
        .field("bikecam", &GameManager::bikecam)
        .field("robot", &GameManager::robot);
    t.op("onesecondtake", &GameManager::onesecondtake);
});

void GameManager::awake() {
    // TakeToSs wins over the other flags, and takeToMm wins over PlayLevel, so a level starts only
    // when PlayLevel alone is set.
    if (GameConstants::TakeToSs) openLevelSelection();
    else if (!GameConstants::PlayLevel || GameConstants::takeToMm) openMainMenu();
    else startLevel();
    AdsUtility::hideBanner();
    AdsUtility::showBanner(0);
}

void GameManager::openLevelSelection() {
    CustomAnalytics::logDesignEvent(" Back To Level Selection Screen.");
    GameConstants::PlayLevel = false;
    if (SoundManager* sound = SoundManager::instance()) sound->SetSelectionScreenMusic(true);
    GameConstants::TakeToSs = false;
    GameConstants::takeToMm = false;
    for (const Ref<GameObject>& o : ssDetails) setActive(o, true);
}

// gameJustStarted is false in a new process and set on the first pass, so despite its name true
// marks the later menus, the ones that get an advert.
void GameManager::openMainMenu() {
    // The first main menu of a run comes straight from the splash: no advert there.
    if (GameConstants::gameJustStarted) AdsUtility::showAd(1);
    else GameConstants::gameJustStarted = true;
    GameConstants::takeToMm = false;
    setActive(mainMenu, true);
}

void GameManager::startLevel() {
    const int n = GameConstants::currentLevel;
    log::info("starting level {}", n);
    // Cleared before anything wakes, so a later load of the scene does not start a level again
    // unless the flag is set anew.
    GameConstants::PlayLevel = false;
    setActive(Environment, true);
    setActive(levelHandler, true);
    // A number outside the table gets the default rule, whose group is Robot.
    switch (groupOf(n)) {
    case Group::Bike:
        setActive(gpUiManager, true);
        setActive(gpManager, true);
        startCoroutine(bikeRoutine(n));
        break;
    case Group::Flight:
        setActive(mainCam, false);
        setActive(gpUiManager, true);
        setActive(gpManager, true);
        // Only level 9 has this flag in the table: its opening on child 3 is woken before child 0,
        // which the other flight levels wake alone.
        if (LevelRules::of(n).openingOnCharacterChild3)
            if (GameObject* c = characterChild(3)) c->setActive(true);
        if (GameObject* c = characterChild(0)) c->setActive(true);
        break;
    case Group::Robot:
        setActive(mainCam, true);
        setActive(npcManager, true);
        setActive(gpUiManager, true);
        setActive(gpManager, true);
        setActive(robot, true);
        startCoroutine(robotControlsRoutine());
        break;
    }
}

Routine GameManager::bikeRoutine(int level) {
    if (GameObject* c = characterChild(1)) c->setActive(true);
    // Levels 12 and 13 wait here with child 1 already shown; level 11 (AtOnce) runs straight on
    // and gets its bike without delay.
    if (LevelRules::of(level).bike == BikeRule::After11s) co_await WaitForSeconds(11.0f);
    setActive(bike, true);
    setActive(bikecam, true);
    if (GameObject* cam = bikecam.get())
        if (auto* follow = cam->getComponent<kits::BikeFollowCamera>()) follow->target = bike;
}

// The robot's set comes only while the robot is the body on screen: a player already riding
// keeps the bike's. A level with its own bike buttons (GameManagerBike) does without the HUD's,
// and so does a level that has no bike.
Routine GameManager::robotControlsRoutine() {
    co_await WaitForSeconds(12.0f);
    // Looked up after the wait, since 12 seconds of play can remove the robot or put the player on
    // the bike.
    GameObject* r = robot.get();
    if (!r || !r->activeInHierarchy()) co_return;
    GameManagerBike* own = gameObject().scene().findObjectOfType<GameManagerBike>();
    if (own && !own->onFoot()) co_return;
    // Uses the level current now, not one remembered from before the wait. Without a
    // GameManagerBike, level 0 (OnRequest) gets the button, while 18 and 19 (Never) get the robot
    // controls only.
    if (!own && LevelRules::current().bike == BikeRule::OnRequest) setActive(convertToJetButton, true);
    setActive(robotControls, true);
    setActive(jetControls, false);
}

void GameManager::onesecondtake() { startCoroutine(oneSecondTakeRoutine()); }

Routine GameManager::oneSecondTakeRoutine() {
    co_await WaitForSeconds(2.0f);
    if (GameObject* c = characterChild(3)) c->setActive(true);
}

// Returns null when the character root is gone or has too few children, so callers test the result
// before use. index must not be negative: only the upper end is checked.
GameObject* GameManager::characterChild(int index) const {
    GameObject* root = character.get();
    if (!root || index >= static_cast<int>(root->transform().childCount())) return nullptr;
    return &root->transform().getChild(static_cast<size_t>(index)).gameObject();
}

} // namespace iw::game
