/*
 * Drives the tutorial as a chain of coroutines joined by calls from outside. start fades in and
 * shows the panel; JoyStickTutorialEnd fades again and leads to the fly button; its first click
 * runs the flying hints up to the map and second point. FinalPointReached then brings the button
 * back, and the next click ends the level. isFlying tells the two clicks apart, and temp carries
 * the alpha that both halves of a fade count on.
 */
#include "game/levels/TutorialHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "kits/joystick/Joystick.h"

namespace iw::game {
namespace {
using H = TutorialHandler;
} // namespace

static const auto reg = registerComponent<H>("TutorialHandler", [](TypeBuilder<H>& t) {
    t.field("tutorialTexts", &H::tutorialTexts)
        .field("joyStickButton", &H::joyStickButton)
        .field("FlyButton", &H::FlyButton)
        .field("touchDetails", &H::touchDetails)
        .field("tutorialTextField", &H::tutorialTextField)
        .field("tutorialHeading", &H::tutorialHeading)
        .field("StartPosition", &H::StartPosition)
        .field("blackImage", &H::blackImage)
        .field("temp", &H::temp)
        .field("fadeDelay", &H::fadeDelay)
        .field("fadeAmount", &H::fadeAmount)
        .field("myPlayer", &H::myPlayer)
        .field("pointerToFly", &H::pointerToFly)
        .field("playerPoint", &H::playerPoint)
        .field("mapData", &H::mapData)
        .field("secondPosition", &H::secondPosition)
        .field("isFlying", &H::isFlying);
    t.op("FlyButtonClicked", &H::FlyButtonClicked)
        .op("JoyStickTutorialEnd", &H::JoyStickTutorialEnd)
        .op("FinalPointReached", &H::FinalPointReached)
        .op("JoyStickTutorial", &H::JoyStickTutorial);
});

void TutorialHandler::start() {
    if (SoundManager* s = SoundManager::instance()) s->SetGp(true);
    startCoroutine(opening());
}

void TutorialHandler::JoyStickTutorial(bool show) { setActive(tutorialHeading, show); }

// A list shorter than the steps need leaves the panel's text as it was.
void TutorialHandler::showText(size_t entry) {
    ui::Text* label = tutorialTextField.get();
    if (label && entry < tutorialTexts.size()) label->text = tutorialTexts[entry];
}

// Sends the stick a pointer-up by hand. Both callers do this before raising DisableJoyStick, so
// the release comes before any subscriber reacts.
void TutorialHandler::releaseJoystick() {
    if (GameObject* o = joyStickButton.get())
        if (Joystick* stick = o->getComponent<Joystick>()) stick->OnPointerUp();
}

// temp is updated even without an image, so the fade's loops can still count to their end.
void TutorialHandler::setBlackAlpha(float alpha) {
    temp.a = alpha;
    if (ui::Image* image = blackImage.get()) image->color = temp;
}

// Each step starts from the image's own colour, so the fade picks up where it stands.
Routine TutorialHandler::fade() {
    if (ui::Image* image = blackImage.get()) image->gameObject().setActive(true);
    setBlackAlpha(0.0f);
    co_await WaitForSeconds(0.5);
    // fadeAmount is the only thing that moves this loop and the one below, so the scene must set
    // it above zero. At 0.25 each loop takes four passes, with a wait of fadeDelay after each.
    while (temp.a <= 0.9f) {
        if (ui::Image* image = blackImage.get()) temp = image->color;
        setBlackAlpha(temp.a + fadeAmount);
        co_await WaitForSeconds(fadeDelay);
    }
    co_await WaitForSeconds(0.5);
    GameObject* player = myPlayer.get();
    GameObject* point = StartPosition.get();
    // The jump sits between two half-second holds with the black at its peak, so the player does
    // not see it. If either reference is empty the player stays put and the fade still finishes.
    if (player && point) player->transform().setPositionAndRotation(point->transform().position(), point->transform().rotation());
    co_await WaitForSeconds(0.5);
    while (!(temp.a < 0.01f)) {
        if (ui::Image* image = blackImage.get()) temp = image->color;
        setBlackAlpha(temp.a - fadeAmount);
        co_await WaitForSeconds(fadeDelay);
    }
    if (ui::Image* image = blackImage.get()) image->gameObject().setActive(false);
}

Routine TutorialHandler::opening() {
    // Awaited rather than started, so the panel appears only after the black image has been
    // switched off.
    co_await fade();
    JoyStickTutorial(true);
}

void TutorialHandler::JoyStickTutorialEnd() {
    setActive(playerPoint, false);
    JoyStickTutorial(false);
    releaseJoystick();
    DisableJoyStick.raise();
    // This reuses the opening's fade, so the player is also put back at StartPosition before the
    // look pad's step.
    startCoroutine(secondFade());
}

// The fade, then the look pad's hints for six seconds, then the fly button.
Routine TutorialHandler::secondFade() {
    co_await fade();
    JoyStickTutorial(true);
    showText(1);
    for (const Ref<GameObject>& o : touchDetails) setActive(o, true);
    co_await WaitForSeconds(6.0);
    for (const Ref<GameObject>& o : touchDetails) setActive(o, false);
    showText(2);
    setActive(FlyButton, true);
}

void TutorialHandler::FlyButtonClicked() {
    // Hidden before the branch, so a quick second press on the button does not run straight on
    // into the ending.
    setActive(FlyButton, false);
    // The first click leaves the flag set for good; a later one falls through to the ending.
    if (!isFlying) {
        isFlying = true;
        showText(3);
        if (!touchDetails.empty()) setActive(touchDetails[0], true);
        setActive(pointerToFly, true);
        startCoroutine(flying());
        return;
    }
    JoyStickTutorial(false);
    startCoroutine(ending());
}

// Counted from the first click, the joystick appears at 6 s and the map with the second point at
// 12 s.
Routine TutorialHandler::flying() {
    co_await WaitForSeconds(6.0);
    showText(4);
    setActive(pointerToFly, false);
    // The look hint was for turning; left up it would sit over the right-hand controls.
    if (!touchDetails.empty()) setActive(touchDetails[0], false);
    setActive(joyStickButton, true);
    co_await WaitForSeconds(6.0);
    showText(5);
    setActive(mapData, true);
    setActive(secondPosition, true);
}

void TutorialHandler::FinalPointReached() {
    setActive(mapData, false);
    setActive(secondPosition, false);
    JoyStickTutorial(false);
    releaseJoystick();
    DisableJoyStick.raise();
    JoyStickTutorial(true);
    showText(6);
    // isFlying is still set from the first click, so the next press finishes the tutorial instead
    // of starting the flying hints again.
    setActive(FlyButton, true);
}

// Completion is raised 4 s after the last click, and the object stays active for one more second
// before it switches itself off.
Routine TutorialHandler::ending() {
    co_await WaitForSeconds(4.0);
    LevelCompleteHandler.raise();
    co_await WaitForSeconds(1.0);
    gameObject().setActive(false);
}

} // namespace iw::game
