/*
 * Drives the bike-level actors through simulated play and checks them at measured times. Each test
 * creates its objects through the fixture, advances the engine with seconds() or frames(), then
 * reads transforms, active flags and counters raised by events. The fixture leaves the HUD paused,
 * so the test that needs the car to move has to clear isGamePaused itself. Event callbacks capture
 * locals by reference and are registered under the test object, so each test removes its own
 * before it returns.
 */
#include "game/core/GameConstants.h"
#include "game/levels/GangRider.h"
#include "game/levels/GetawayCar.h"
#include "game/levels/petrolPumpBlastHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/paths/PathFollower.h"
#include "kits/paths/WaypointPath.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class BikeLevels : public GameTest {
protected:
    // The seed is fixed before anything is created, so random draws repeat from run to run. The
    // scene builder adds nothing; what stands in the scene is what the constructor and the test
    // put there.
    BikeLevels() {
        Random::seed(5);
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        scene = &engine.loadSceneNow("bike-levels");
        scene->createObject("SoundManager")->addComponent<SoundManager>();
        hud = scene->createObject("HUD")->addComponent<GpUiManager>();
        hud->isGamePaused = true; // behind the objective dialog
    }
    // Position is set before the active state. Passing false gives an object whose components can
    // be added and configured before it is switched on.
    GameObject* object(const char* name, glm::vec3 at = glm::vec3(0.0f), bool active = true) {
        GameObject* o = scene->createObject(name);
        o->transform().setPosition(at);
        o->setActive(active);
        return o;
    }

    GpUiManager* hud = nullptr;
};

TEST_F(BikeLevels, TheGetawayCarWaitsForPlayThenFleesUntilAVehicleComesClose) {
    GameObject* route = object("Route");
    // The route is 400 long and the car covers 10 a second, so it cannot reach the end during the
    // test and stop for that reason.
    route->addComponent<WaypointPath>()->points = {{0, 0, 0}, {0, 0, 400}};
    GameObject* car = object("Car");
    auto* follower = car->addComponent<PathFollower>();
    follower->path = route->getComponent<WaypointPath>();
    follower->speed = 10.0f;
    auto* getaway = car->addComponent<GetawayCar>();
    getaway->hud = hud;
    int caught = 0;
    getaway->onCaught.addListener(this, [&](const json&) { ++caught; });
    // The robot begins only 4 behind the car and the bike 30 behind, so the chase has to start
    // with the player already near and no vehicle close.
    GameObject* robot = object("Robot", {0, 0, -4});
    robot->setTag("Player");
    GameObject* bike = object("Bike", {0, 0, -30});
    bike->setTag("Vehicle");

    seconds(1.0);
    EXPECT_FALSE(getaway->started()) << "not behind the objective dialog";
    EXPECT_EQ(car->transform().position().z, 0.0f);
    hud->isGamePaused = false;
    seconds(2.0);
    EXPECT_TRUE(getaway->started());
    // Two seconds at speed 10 give 20. The 0.5 of slack is worth 0.05 s of travel, enough for
    // whole-frame stepping.
    const float z = car->transform().position().z;
    EXPECT_NEAR(z, 20.0f, 0.5f);
    robot->transform().setPosition({0, 0, z}); // the robot on foot does not catch it
    frames(1);
    EXPECT_FALSE(getaway->caught());

    // Measured from where the car is now, since it moved on during the last frame. Offsets of 3
    // and 5 put the bike about 5.8 away.
    bike->transform().setPosition({3, 0, car->transform().position().z - 5});
    frames(1);
    EXPECT_TRUE(getaway->caught());
    const float stoppedAt = car->transform().position().z;
    // Being caught and reporting it are separate: caught() is true at once, while the event comes
    // about two seconds later. The waits of 1.9 and 0.2 bracket that moment, and three more
    // seconds show that it fires once.
    seconds(1.9);
    EXPECT_EQ(caught, 0);
    EXPECT_EQ(car->transform().position().z, stoppedAt);
    seconds(0.2);
    EXPECT_EQ(caught, 1);
    seconds(3.0);
    EXPECT_EQ(caught, 1);
    getaway->onCaught.removeListener(this);
}

TEST_F(BikeLevels, ThePumpBlastWrecksTheCarThenShowsThePickUpAndTheObjectiveAfterFiveSeconds) {
    // The rig stays inactive until its references are assigned and the listener is in place;
    // activating it is what sets off the blast.
    GameObject* rig = object("PumpBlast", glm::vec3(0.0f), false);
    auto* blast = rig->addComponent<petrolPumpBlastHandler>();
    blast->explosionParticles = object("Blast", glm::vec3(0.0f), false);
    blast->repairedCar = object("Car");
    blast->damagedCar = object("Wreck", glm::vec3(0.0f), false);
    blast->pickingSpot = object("PickUpSpot", glm::vec3(0.0f), false);
    blast->cutSceneCam = object("Cam");
    int objectives = 0;
    petrolPumpBlastHandler::ShowLevelObjective.subscribe(this, [&] { ++objectives; });
    rig->setActive(true);
    frames(1);
    EXPECT_TRUE(blast->explosionParticles->activeSelf());
    EXPECT_TRUE(blast->damagedCar->activeSelf());
    EXPECT_FALSE(blast->repairedCar->activeSelf());
    int blasts = 0;
    for (const auto& e : Journal::channel("sound")) blasts += e.value("cue", "") == "PlayBlastSound";
    EXPECT_EQ(blasts, 1);
    // With the single frame already run, this stops just short of five seconds, and the next 0.2 s
    // crosses it. The later six seconds are longer than the whole delay, so a repeating timer
    // would raise the count to 2.
    seconds(4.9);
    EXPECT_FALSE(blast->pickingSpot->activeSelf());
    EXPECT_TRUE(blast->cutSceneCam->activeSelf());
    EXPECT_EQ(objectives, 0);
    seconds(0.2);
    EXPECT_TRUE(blast->pickingSpot->activeSelf());
    EXPECT_FALSE(blast->cutSceneCam->activeSelf());
    EXPECT_EQ(objectives, 1);
    seconds(6.0);
    EXPECT_EQ(objectives, 1);
    petrolPumpBlastHandler::ShowLevelObjective.unsubscribe(this);
}

// A rider dropped in lands, waits while fire is held, then rides to about its distance from
// the bike and shoots it; shot down, it topples and goes nowhere.
TEST_F(BikeLevels, AGangRiderLandsRidesAtTheBikeShootsAndToppleWhenShotDown) {
    GameObject* bike = object("Bike", {0, 0, 0});
    bike->setTag("Vehicle");
    // Created inactive, 20 up and 100 away, so health and hit chance are set before the rider's
    // first frame.
    GameObject* rider = object("Rider", {0, 20, 100}, false);
    rider->setTag("Enemy");
    auto* health = rider->addComponent<kits::EnemyDamage>();
    health->health = 60.0f;
    health->ragdoll = false;
    auto* ride = rider->addComponent<GangRider>();
    // A chance of 1 keeps the damage check from depending on the random draw.
    ride->hitChance = 1.0f;
    rider->setActive(true);
    float damage = 0.0f;
    kits::EnemyAttack::ConsumePlayerHealth.subscribe(this, [&](float d) { damage += d; });

    // This switch is static and reaches beyond this rider, so the test turns it off again below.
    kits::EnemyAI::setAllHoldFire(true);
    seconds(3.0);
    EXPECT_EQ(rider->transform().position().y, 0.0f) << "on the road";
    EXPECT_EQ(rider->transform().position().z, 100.0f) << "waits while fire is held";
    EXPECT_EQ(damage, 0.0f);

    kits::EnemyAI::setAllHoldFire(false);
    // The rider has to close in from 100 within these ten seconds. It weaves as it rides, so the
    // distance check allows the weave plus 1 either way.
    seconds(10.0);
    const float d = glm::length(rider->transform().position() - bike->transform().position());
    EXPECT_NEAR(d, ride->keepDistance, ride->weave + 1.0f);
    EXPECT_GT(damage, 0.0f);

    // 100 against a health of 60 brings it down in one call. Position and damage are sampled right
    // after, so any later ride or shot shows as a difference.
    health->TakeDamage(100.0f);
    const glm::vec3 at = rider->transform().position();
    const float before = damage;
    seconds(2.0);
    EXPECT_EQ(rider->transform().position(), at);
    EXPECT_EQ(damage, before) << "no more shots";
    EXPECT_NEAR(rider->transform().eulerAngles().z, 80.0f, 1.0f);
    kits::EnemyAttack::ConsumePlayerHealth.unsubscribe(this);
}

} // namespace
} // namespace iw::game
