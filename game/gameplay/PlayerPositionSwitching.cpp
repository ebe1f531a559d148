/*
 * Trades one body for the other in two stages. A conversion call moves the incoming body to the
 * outgoing one's position, hides the outgoing body and its camera, and turns on the effect.
 * bringOut() then shows the incoming pair four seconds later.
 */
#include "game/gameplay/PlayerPositionSwitching.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

using P = PlayerPositionSwitching;
static const auto reg = registerComponent<PlayerPositionSwitching>("PlayerPositionSwitching", [](TypeBuilder<PlayerPositionSwitching>& t) {
    t.field("robot", &P::robot)
        .field("jet", &P::jet)
        .field("jetcam", &P::jetcam)
        .field("robotcam", &P::robotcam)
        .field("robotToJet", &P::robotToJet)
        .field("jetToRobot", &P::jetToRobot);
    t.op("ConvertyToJet", &P::ConvertyToJet).op("ConvertyToRobot", &P::ConvertyToRobot);
});

namespace {
// Copies the position only, so the moved body keeps its own rotation; an empty reference on either
// side leaves it where it was.
void placeAt(const Ref<GameObject>& what, const Ref<GameObject>& where) {
    GameObject* w = what.get();
    GameObject* at = where.get();
    if (w && at) w->transform().setPosition(at->transform().position());
}
} // namespace

void PlayerPositionSwitching::ConvertyToJet() {
    placeAt(jet, robot);
    setActive(robot, false);
    setActive(robotcam, false);
    setActive(robotToJet, true);
    startCoroutine(bringOut(jet, jetcam));
}

void PlayerPositionSwitching::ConvertyToRobot() {
    placeAt(robot, jet);
    setActive(jet, false);
    setActive(jetcam, false);
    setActive(jetToRobot, true);
    startCoroutine(bringOut(robot, robotcam));
}

// The references are taken by value, since the routine outlives the call that started it.
Routine PlayerPositionSwitching::bringOut(Ref<GameObject> body, Ref<GameObject> camera) {
    co_await WaitForSeconds(4.0);
    setActive(body, true);
    setActive(camera, true);
}

} // namespace iw::game
