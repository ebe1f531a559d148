/*
 * Switches the bike's speed and the landing button on contact with a "conversion" trigger.
 * onTriggerStay() applies the zone's settings again on each call while contact lasts, and
 * onTriggerExit() reverses them. Both make the same level and tag test first, so a level without
 * zones leaves speed and button alone.
 */
#include "game/gameplay/JetToRobotConversionTriger.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "kits/motorbike/FlyingBikeController.h"

namespace iw::game {

using J = JetToRobotConversionTriger;
static const auto reg = registerComponent<JetToRobotConversionTriger>("JetToRobotConversionTriger", [](TypeBuilder<JetToRobotConversionTriger>& t) {
    t.field("flightHandler", &J::flightHandler).field("groundcarbutton", &J::groundcarbutton);
});

bool JetToRobotConversionTriger::levelHasLandingZones(int level) { return LevelRules::of(level).landingZones; }

void JetToRobotConversionTriger::onTriggerStay(Collider& other) {
    if (!levelHasLandingZones(GameConstants::currentLevel) || !other.gameObject().compareTag("conversion")) return;
    // Written on each call, so a speed set elsewhere during contact drops back to 5.
    if (kits::FlyingBikeController* flight = flightHandler.get()) flight->SetForwardSpeed(5.0f);
    if (GameObject* button = groundcarbutton.get())
        if (!button->activeInHierarchy()) button->setActive(true);
}

// Cruising speed again, even if the bike came in boosting.
void JetToRobotConversionTriger::onTriggerExit(Collider& other) {
    // Has to match the test in onTriggerStay(): a narrower one could leave the bike at 5 with the
    // button showing.
    if (!levelHasLandingZones(GameConstants::currentLevel) || !other.gameObject().compareTag("conversion")) return;
    if (kits::FlyingBikeController* flight = flightHandler.get()) flight->SetForwardSpeed(20.0f);
    if (GameObject* button = groundcarbutton.get()) button->setActive(false);
}

} // namespace iw::game
