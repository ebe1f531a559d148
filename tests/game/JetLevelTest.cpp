#include "game/core/GameConstants.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/BattleCenter.h"
#include "game/city/CityBuilder.h"
#include "game/levels/DamageManager.h"
#include "game/levels/EnemyDead.h"
#include "game/levels/FlightStartBodies.h"
#include "game/levels/PlaneCollisionDetection.h"
#include "game/levels/PlayerController.h"
#include "game/levels/PlayerDead.h"
#include "game/levels/WaterLevelFail.h"
#include "game/levels/level_complete.h"
#include "game/ui/GpUiManager.h"
#include "kits/flight/ChaseCamera.h"
#include "kits/flight/EnemyPlane.h"
#include "kits/flight/FlightModel.h"
#include "kits/flight/WeaponController.h"

#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
using kits::FlightModel;
using kits::WeaponController;

// Looks through everything log::lines() holds, not just what was written since the last call, so a
// match does not tell when the text was logged.
bool logged(const std::string& text) {
    const auto& lines = log::lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A jet level in miniature: the player's jet high over open ground with its flight model,
// weapons, damage intake and crash reactions; a HUD and a gameplay manager with a health bar.
class JetLevel : public test::PhysicsTest {
protected:
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's store, and the folder is emptied first so that nothing saved by an earlier run is
    // read.
    JetLevel() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        GameConstants::resetForTests();
        dir = fs::temp_directory_path() / ("iw-jetlevel-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        KeyValueStore::open(dir);

        hud = scene->createObject("HUD")->addComponent<GpUiManager>();
        GameObject* bar = scene->createObject("HealthBar");
        healthBar = bar->addComponent<ui::Image>();
        GameObject* m = scene->createObject("GamePlayManager");
        // The object stays inactive until its health bar is set, so the manager never becomes
        // active without it. The jet below is put together in the same way, with its components
        // and references in place before the single activation.
        m->setActive(false);
        manager = m->addComponent<GamePlayManager>();
        manager->healthBarFiller = healthBar;
        m->setActive(true);

        // The dialogs and the completion animation start inactive because the tests read
        // activeSelf() on them as "has been opened".
        failDialog = scene->createObject("FailDialog");
        failDialog->setActive(false);
        completeDialog = scene->createObject("CompleteDialog");
        completeDialog->setActive(false);
        completeAnimation = scene->createObject("CompleteAnimation");
        completeAnimation->setActive(false);
        hidden = scene->createObject("HiddenControl");

        jet = scene->createObject("Jet");
        jet->setActive(false);
        jet->setTag("Player");
        jet->transform().setPosition({0, 100, 0});
        rb = body(jet, false, 1000.0f);
        jet->addComponent<BoxCollider>()->size = {8, 1.5f, 8};
        flight = jet->addComponent<FlightModel>();
        flight->ignoreTags = {"Road"};
        weapons = jet->addComponent<WeaponController>();
        player = jet->addComponent<PlayerController>();
        player->controls = {hidden};
        damage = jet->addComponent<DamageManager>();
        damage->GameManager = manager;
        jet->addComponent<PlayerDead>()->gpUiManager = hud;
        crash = jet->addComponent<PlaneCollisionDetection>();
        crash->levelFailDialog = failDialog;
        crash->levelCompleteDialog = completeDialog;
        crash->levelCompleteAnimation = completeAnimation;
        jet->setActive(true);
        frames(1);
    }
    // Input axes, the time scale and GameConstants outlive the scene, so they are put back here. A
    // stick left pushed or a failed level would otherwise carry over into the next test.
    ~JetLevel() override {
        Input::reset();
        Time::setTimeScale(1.0f);
        GameConstants::resetForTests();
        fs::remove_all(dir);
    }

    // The axes keep these values until they are set again, so one call steers through all the
    // frames that follow.
    void stick(float h, float v) {
        Input::setAxis("PlaneHorizontal", h);
        Input::setAxis("PlaneVertical", v);
    }
    // An enemy plane with its hit points and death hook; `killed` counts the kills the manager saw.
    GameObject* enemy(const std::string& name, glm::vec3 at) {
        GameObject* e = box(name, at, {6, 2, 6});
        e->setTag("Enemy");
        e->addComponent<DamageManager>()->HP = 40;
        e->addComponent<EnemyDead>();
        return e;
    }
    // Counts direct children of the jet only. A blast left in the scene at large, as for the
    // truck, is not included, and one that has removed itself no longer counts.
    size_t explosions() const {
        size_t n = 0;
        for (Transform* c : jet->transform().children())
            if (c->gameObject().name() == "Explosion") ++n;
        return n;
    }

    fs::path dir;
    GpUiManager* hud = nullptr;
    ui::Image* healthBar = nullptr;
    GamePlayManager* manager = nullptr;
    GameObject* failDialog = nullptr;
    GameObject* completeDialog = nullptr;
    GameObject* completeAnimation = nullptr;
    // The one entry in player->controls: inactive while the jet hovers, active again in flight.
    GameObject* hidden = nullptr;
    GameObject* jet = nullptr;
    Rigidbody* rb = nullptr;
    FlightModel* flight = nullptr;
    WeaponController* weapons = nullptr;
    PlayerController* player = nullptr;
    DamageManager* damage = nullptr;
    PlaneCollisionDetection* crash = nullptr;
};

TEST_F(JetLevel, TheJoystickBecomesFlightInputs) {
    struct Row {
        const char* name;
        float h, v;
        float x, y, turn, speedChange;
        bool kinematic;
    };
    // The vertical stick reaches the pitch input with its sign turned and the speed input as it
    // is. From 0.8 up or down the horizontal part is halved, so 0.5 becomes 0.25, while at 0.79 it
    // stays 0.5. A vertical value of 0 makes the body kinematic, which is the hover.
    const Row rows[] = {
        {"steep climb halves the turn", 0.5f, 0.9f, 0.25f, -0.9f, 0.25f, 0.9f, false},
        {"steep dive halves the turn", 0.5f, -0.8f, 0.25f, 0.8f, 0.25f, -0.8f, false},
        {"a gentle climb keeps it", 0.5f, 0.79f, 0.5f, -0.79f, 0.5f, 0.79f, false},
        {"no vertical input hovers", 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, true},
    };
    // The model is first set to values the controller must overwrite (speed 1, simple control off,
    // direct velocity on). The checks then show that one frame of the controller wrote them, not
    // that an earlier row left them behind.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        hidden->setActive(true);
        flight->speed = 1;
        flight->simpleControl = false;
        flight->directVelocity = true;
        stick(r.h, r.v);
        frames(1);
        EXPECT_FLOAT_EQ(flight->inputX, r.x);
        EXPECT_FLOAT_EQ(flight->inputY, r.y);
        EXPECT_FLOAT_EQ(flight->turnInput, r.turn);
        EXPECT_FLOAT_EQ(flight->speedInput, r.speedChange);
        EXPECT_TRUE(flight->simpleControl);
        EXPECT_FALSE(flight->directVelocity);
        EXPECT_FLOAT_EQ(flight->speed, 5.0f);
        EXPECT_EQ(rb->isKinematic, r.kinematic);
        EXPECT_EQ(hidden->activeSelf(), !r.kinematic) << "the listed controls hide while it hovers";
        EXPECT_FLOAT_EQ(player->horizontalAxisVal, r.x);
    }
}

TEST_F(JetLevel, HoveringClearsTheRobotsFlyingFlag) {
    // The fixture's own jet is switched off, which leaves the second jet's controller, the one
    // that holds the robot, as the one under test. That jet sits 200 above the first so the two do
    // not touch.
    player->Active = false;
    GameObject* robo = scene->createObject("Robo");
    auto* animator = robo->addComponent<Animator>();
    // The flag starts at 1, so the first check can tell that flying leaves it alone and the second
    // that hovering clears it.
    animator->parameters.push_back({"isFlying", ParameterType::Bool, 1});
    GameObject* other = scene->createObject("OtherJet");
    other->transform().setPosition({0, 300, 0});
    body(other)->useGravity = false;
    other->addComponent<FlightModel>();
    other->addComponent<PlayerController>()->robo = robo;
    stick(0.5f, 0.9f);
    frames(2);
    EXPECT_TRUE(animator->getBool("isFlying")) << "flying leaves it";
    stick(0.5f, 0.0f);
    frames(1);
    EXPECT_FALSE(animator->getBool("isFlying"));
}

TEST_F(JetLevel, InactiveControllerLeavesTheFlightModelAlone) {
    player->Active = false;
    // The stick's vertical value of 0 would make an active controller hover and turn the body
    // kinematic. Starting from a non-kinematic body makes its staying so a real result.
    rb->setKinematic(false);
    stick(1.0f, 0.0f);
    frames(2);
    EXPECT_EQ(flight->inputX, 0.0f);
    EXPECT_FALSE(rb->isKinematic);
}

TEST_F(JetLevel, FireButtonsShootOnceAndHoveringKeepsShooting) {
    // A press shoots at once, before any frame has run. The argument decides what stays behind:
    // true leaves shouldShoot set as for a held button, false clears it.
    player->BulletButton(true);
    EXPECT_EQ(weapons->bulletsFired, 1);
    EXPECT_TRUE(player->shouldShoot);
    EXPECT_TRUE(logged("bullet fired"));
    player->RocketButton(false);
    EXPECT_EQ(weapons->rocketsFired, 1);
    EXPECT_FALSE(player->shouldShoot);
    EXPECT_TRUE(logged("rocket fired"));

    // The press fires nothing but still marks the button as held. The hovering check further down
    // needs that, because the rocket press before it had cleared shouldShoot.
    player->BulletButton(true); // cooling down: no second bullet this frame
    EXPECT_EQ(weapons->bulletsFired, 1);
    stick(0, 0.5f);
    seconds(1.0);
    EXPECT_EQ(weapons->bulletsFired, 1) << "in flight a held button fires once";
    stick(0, 0);
    seconds(1.0);
    EXPECT_GE(weapons->bulletsFired, 8) << "hovering, the held button keeps the current weapon firing";

    jet->setActive(false);
    const int before = weapons->bulletsFired;
    player->BulletButton(true);
    EXPECT_EQ(weapons->bulletsFired, before) << "a parked jet ignores the shared HUD's buttons";
}

TEST_F(JetLevel, ContinuousFireFlagsShootEveryCoolDown) {
    // These flags do not go through the buttons and, unlike a held button, they keep shooting in
    // flight as well. Both weapons fire in the same second, each at its own pace, so neither holds
    // the other up.
    player->shouldShootBullet = true;
    player->shouldShootMissile = true;
    stick(0, 0.5f);
    seconds(1.0);
    EXPECT_GE(weapons->bulletsFired, 9);
    EXPECT_GE(weapons->rocketsFired, 2);
}

TEST_F(JetLevel, EverySurvivedHitTakesAFifthOfTheHealthBar) {
    // The bar loses 0.2 per hit whatever the hit's size: 1 point costs as much as 50. The first
    // four hits add up to 86 and are survived; the fifth brings the sum to 126, kills, and leaves
    // the bar at 0.2.
    const float hits[] = {5, 30, 1, 50, 40};
    const float bars[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.2f};
    for (size_t i = 0; i < std::size(hits); ++i) {
        damage->ApplyDamage(hits[i], nullptr);
        EXPECT_NEAR(healthBar->fillAmount(), bars[i], 1e-5f) << "hit " << i;
    }
    EXPECT_TRUE(damage->dead()) << "126 in all: the killing hit leaves the bar";
    EXPECT_EQ(GameConstants::reasonOfFailure, 1);
    seconds(1.5);
    EXPECT_TRUE(GameConstants::levelFailed) << "the player's death opens the fail dialog";
}

TEST_F(JetLevel, AHeavyHitDestroysOnceAndRemovesTheObject) {
    struct Row {
        const char* name;
        std::vector<float> hits;
        int kills;
    };
    // Reaching exactly 0 is death: 60 and 40 use up the 100, and the 10 that follows must not
    // count a second kill. A hit of 99 leaves 1 point, so the enemy lives.
    const Row rows[] = {{"150 on 100", {150}, 1}, {"exactly to 0, then more", {60, 40, 10}, 1}, {"below 0 twice", {150, 150}, 1},
                        {"short of it", {99}, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The shooter needs a PlayerController, or its kills would not be counted and the rows
        // could not tell one death from two.
        GameObject* shooter = scene->createObject("Shooter");
        shooter->addComponent<PlayerController>();
        GameObject* e = enemy("Enemy", {0, 10, 0});
        e->getComponent<DamageManager>()->HP = 100;
        frames(1);
        const int before = manager->enemiesKilledSoFar;
        // All hits land within one frame. A destroyed enemy is removed only at the frame's end, so
        // the later hits do reach an object that is already dead.
        for (float h : r.hits) e->getComponent<DamageManager>()->ApplyDamage(h, shooter);
        EXPECT_EQ(manager->enemiesKilledSoFar - before, r.kills);
        frames(1);
        EXPECT_EQ(scene->find("Enemy") == nullptr, r.kills == 1) << "removed at the end of the frame";
        // The survivor has to be removed by hand, or the next row's search for "Enemy" would find
        // it.
        if (r.kills == 0) scene->destroy(e);
        scene->destroy(shooter);
        frames(1);
    }
}

TEST_F(JetLevel, OnlyThePlayersKillsCount) {
    GameObject* gun = scene->createObject("Gun", jet); // the killer may be the jet's part too
    GameObject* other = enemy("Other", {0, 50, 50});
    struct Row {
        const char* name;
        GameObject* killer;
        int counted;
    };
    const Row rows[] = {{"the player's jet", jet, 1}, {"a part of the jet", gun, 0}, {"another plane", other, 0}, {"a crash", nullptr, 0}};
    // A killer counts when it or a child carries the controller: the jet's own part does not.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GameObject* e = enemy("Target", {0, 10, 0});
        frames(1);
        // The manager's counter runs on through the rows, so each row compares it with its value
        // just before the hit.
        const int before = manager->enemiesKilledSoFar;
        e->getComponent<DamageManager>()->ApplyDamage(1000, r.killer);
        EXPECT_EQ(manager->enemiesKilledSoFar - before, r.counted);
        frames(1);
    }
    EXPECT_TRUE(logged("Yes"));
}

TEST_F(JetLevel, TheJetsOwnRocketKillIsCountedThroughTheProjectile) {
    // A kinematic jet with its controller off stays at height 100, level with the enemy 60 units
    // along z. The rocket then flies straight into it, and the kill has to be traced back from the
    // projectile to the jet that fired it.
    rb->setKinematic(true);
    player->Active = false;
    enemy("Enemy", {0, 100, 60});
    frames(1);
    weapons->currentWeapon = WeaponController::Rocket;
    ASSERT_TRUE(weapons->fireRocket());
    seconds(2.0);
    EXPECT_EQ(manager->enemiesKilledSoFar, 1);
}

TEST_F(JetLevel, Level6SwapsATruckForItsWreck) {
    // Level 5 is the counterpart: the truck dies there too, but the wreck stays hidden and the
    // truck is not switched off before its removal at the frame's end.
    for (int level : {6, 5}) {
        SCOPED_TRACE(level);
        GameConstants::currentLevel = level;
        GameObject* truck = box("Truck", {0, 0, 0}, {3, 3, 8});
        GameObject* wreck = scene->createObject("Wreck");
        wreck->setActive(false);
        auto* d = truck->addComponent<DamageManager>();
        d->deadreplacement = wreck;
        d->deadTruck = truck;
        d->Effect = "prefabs/explosion.json";
        frames(1);
        d->ApplyDamage(200, jet);
        EXPECT_EQ(wreck->activeSelf(), level == 6);
        EXPECT_EQ(truck->activeSelf(), level != 6);
        GameObject* blast = scene->find("Explosion");
        ASSERT_NE(blast, nullptr) << "the death effect stays where it died";
        EXPECT_EQ(blast->transform().position(), glm::vec3(0, 0, 0));
        frames(1);
        // The second argument makes the search include inactive objects, so a null result means
        // the truck is gone and not merely hidden, as it already was on level 6.
        EXPECT_EQ(scene->find("Truck", true), nullptr);
        scene->destroy(wreck);
        scene->destroy(blast);
        frames(1);
    }
}

TEST_F(JetLevel, TouchingARoadIsFineAnythingElseBlowsUpAndFailsAfterThreeSeconds) {
    player->Active = false;
    struct Row {
        const char* name;
        const char* tag;
        bool fails;
    };
    // The road goes first because it leaves the jet whole for the building. With the building, 1.5
    // s is enough for the crash but too early for the dialog, which follows 3 s after it. At 3.9 s
    // the dialog must be open, so the hit has to come within the first 0.9 s.
    for (const Row& r : {Row{"road", "Road", false}, Row{"building", "Untagged", true}}) {
        SCOPED_TRACE(r.name);
        rb->setKinematic(false);
        jet->transform().setPosition({0, 100, 0});
        GameObject* block = box("Block", {0, 100, 30}, {40, 40, 2});
        block->setTag(r.tag);
        flight->directVelocity = true;
        seconds(1.5);
        EXPECT_EQ(explosions(), r.fails ? 1u : 0u);
        EXPECT_FALSE(failDialog->activeSelf());
        seconds(r.fails ? 2.4 : 4.0);
        EXPECT_EQ(failDialog->activeSelf(), r.fails);
        scene->destroy(block);
        frames(1);
    }
}

TEST_F(JetLevel, TheSeaDestroysThePlaneAndFailsQuickly) {
    player->Active = false;
    rb->setKinematic(true);
    auto* rig = scene->createObject("Propellor Plane Camera Rig")->addComponent<kits::ChaseCamera>();
    rig->target = jet;
    // The volume spans heights 95 to 105, so the jet is inside it from the start and the wait
    // begins at once. The dialog must open between 0.6 and 0.9 s, far sooner than the three
    // seconds after a crash into a building.
    box("OceanWater", {0, 100, 0}, {50, 10, 50}, true);
    seconds(0.6);
    EXPECT_TRUE(rig->gameOver);
    EXPECT_FALSE(failDialog->activeSelf());
    seconds(0.3);
    EXPECT_TRUE(failDialog->activeSelf());
}

TEST_F(JetLevel, HangingInATriggerBlowsUpAfterTwoSecondsUnlessItIsLeft) {
    player->Active = false;
    rb->setKinematic(true);
    GameObject* zone = box("Smoke", {0, 100, 0}, {50, 10, 50}, true);
    seconds(1.5);
    EXPECT_GT(crash->collisionTimer, 1.0f);
    zone->setActive(false); // leaving resets the timer
    frames(2);
    EXPECT_EQ(crash->collisionTimer, 0.0f);
    zone->setActive(true);
    // The stay is counted anew from here. Had the first 1.5 s been kept, the blast would come
    // after another 0.5 s; instead it falls between 1.9 and 2.2 s.
    seconds(1.9);
    EXPECT_EQ(explosions(), 0u);
    seconds(0.3);
    EXPECT_EQ(explosions(), 1u);
    // This brings the second stay to 4.0 s and the next wait to 4.4 s, so the dialog opens about
    // two seconds after the blast. At the last check the blast is some 3.4 s old, still short of
    // the 4 s after which it would clear itself and spoil the count.
    seconds(1.8);
    EXPECT_FALSE(failDialog->activeSelf());
    seconds(0.4);
    EXPECT_TRUE(failDialog->activeSelf());
    seconds(1.0);
    EXPECT_EQ(explosions(), 1u) << "one explosion per stay (it clears itself after 4 s)";
}

TEST_F(JetLevel, LandingOnAParkingSpotSnapsAndCompletes) {
    player->Active = false;
    GameObject* spot = box("ParkingSpot", {2, 100, 3}, {30, 10, 30}, true);
    spot->setTag("ParkingSpot");
    // The spot is tilted about all three axes to show that the jet takes over its heading of 35
    // degrees but not its pitch of 10: a parked jet stays level.
    spot->transform().setEulerAngles({10, 35, 5});
    rb->setKinematic(true);
    seconds(0.2);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(jet->transform().localPosition(), glm::vec3(2, 100, 3));
    EXPECT_NEAR(jet->transform().localEulerAngles().y, 35.0f, 1e-3f);
    EXPECT_NEAR(jet->transform().localEulerAngles().x, 0.0f, 1e-3f);
    seconds(0.9);
    EXPECT_TRUE(completeAnimation->activeSelf());
    EXPECT_FALSE(completeDialog->activeSelf());
    // The jet has now been inside the trigger for 4.6 s, well past the two seconds that blow it up
    // in an ordinary one. The explosion count below therefore tests the exception for parking
    // spots.
    seconds(3.5);
    EXPECT_TRUE(completeDialog->activeSelf());
    EXPECT_EQ(explosions(), 0u) << "a parking spot is no trigger to hang in";
}

TEST_F(JetLevel, WaterFailsThePlayerOnlyASecondLater) {
    // The same swimmer enters the river under two tags, and only "Player" fails the level, between
    // 0.9 and 1.1 s. The river lies 200 away so the jet, also tagged "Player", cannot set it off.
    for (const char* tag : {"Untagged", "Player"}) {
        SCOPED_TRACE(tag);
        GameConstants::resetForTests();
        GameObject* swimmer = scene->createObject("Swimmer");
        swimmer->setTag(tag);
        swimmer->transform().setPosition({0, -2, 200});
        body(swimmer, false)->useGravity = false;
        swimmer->addComponent<SphereCollider>()->radius = 1;
        GameObject* water = box("River", {0, -2, 200}, {20, 4, 20}, true);
        water->addComponent<WaterLevelFail>()->gpUiManager = hud;
        seconds(0.9);
        EXPECT_FALSE(GameConstants::levelFailed);
        seconds(0.2);
        EXPECT_EQ(GameConstants::levelFailed, std::string(tag) == "Player");
        scene->destroy(swimmer);
        scene->destroy(water);
        frames(1);
    }
}

TEST_F(JetLevel, BothTrucksGoneCompletesTheLevelASecondLater) {
    int completions = 0;
    // The event is static and the callback refers to a local counter, so it must be unsubscribed
    // before the test returns. A later raise would otherwise write to a variable that no longer
    // exists.
    level_complete::LevelCompleteHandler.subscribe(this, [&] { ++completions; });
    GameObject* a = scene->createObject("TruckA");
    GameObject* b = scene->createObject("TruckB");
    auto* watch = scene->createObject("Watch")->addComponent<level_complete>();
    watch->obj_1 = a;
    watch->obj_2 = b;
    a->setActive(false);
    seconds(2.0);
    EXPECT_EQ(completions, 0) << "one is still there";
    scene->destroy(b); // a target removed when it dies counts as gone
    frames(1);
    seconds(0.9);
    EXPECT_EQ(completions, 0);
    seconds(0.2);
    // At least one, not exactly one: the test does not fix how often the completion is raised once
    // both trucks are gone.
    EXPECT_GE(completions, 1);
    level_complete::LevelCompleteHandler.unsubscribe(this);
}

TEST_F(JetLevel, TheFlightStartWakesOnlyTheLevelsBodies) {
    for (int level : {6, 2}) {
        SCOPED_TRACE(level);
        GameConstants::currentLevel = level;
        GameObject* start = scene->createObject("FlightStart");
        start->setActive(false);
        GameObject* jetBody = scene->createObject("Jet", start);
        GameObject* pigeon = scene->createObject("Pigeon", start);
        jetBody->setActive(false);
        pigeon->setActive(false);
        auto* bodies = start->addComponent<FlightStartBodies>();
        // Bodies and levels are paired by index: the jet with 6, the pigeon with 2 and with 4. On
        // level 2 the pigeon's second entry does not match, and that must not put it back to
        // sleep.
        bodies->bodies = {jetBody, pigeon, pigeon};
        bodies->levels = {6, 2, 4};
        start->setActive(true);
        EXPECT_EQ(jetBody->activeInHierarchy(), level == 6);
        EXPECT_EQ(pigeon->activeInHierarchy(), level == 2);
        scene->destroy(start);
        frames(1);
    }
}

TEST_F(JetLevel, EnemyPlanesKeepToTheBattleCentresFloorWhenItSaysSo) {
    GameObject* center = scene->createObject("BattleCenter");
    center->transform().setPosition({0, 100, 0});
    auto* marker = center->addComponent<BattleCenter>();
    EXPECT_TRUE(marker->FixedFloor);
    GameObject* e = scene->createObject("Bandit");
    // The centre is 40 higher and 100 to the side, so a unit vector straight at it would have a y
    // of about 0.37. The heading below must exceed 0.4: the plane climbs more steeply than a
    // straight line to the centre.
    e->transform().setPosition({100, 60, 0});
    e->addComponent<FlightModel>();
    auto* ai = e->addComponent<kits::EnemyPlane>();
    frames(1);
    EXPECT_TRUE(ai->fixedFloor());
    EXPECT_GT(ai->heading().y, 0.4f) << "far below the centre it climbs";
    // No frame passes before the next check, so the plane has to ask the marker each time and not
    // keep the answer it got at the start.
    marker->FixedFloor = false;
    EXPECT_FALSE(ai->fixedFloor());
}

// The crash rules know the sea and the river by name; the city names its water volumes so.
TEST_F(JetLevel, TheCitysWaterIsTheOceanTheCrashRulesKnow) {
    GameObject* env = scene->createObject("Environment");
    // The layout must be set before activation, because the city is built at that moment: the
    // water is looked up right afterwards, with no frame in between.
    env->setActive(false);
    env->addComponent<CityBuilder>()->layout = "city/city.json";
    env->setActive(true);
    GameObject* water = scene->find("/Environment/City/Colliders/Water");
    ASSERT_NE(water, nullptr);
    ASSERT_GE(water->transform().childCount(), 2u) << "the sea and the river";
    for (Transform* t : water->transform().children()) {
        EXPECT_EQ(t->gameObject().name(), "OceanWater");
        EXPECT_EQ(t->gameObject().tag(), "Water");
    }

    // With the controller on, the idle stick would make the jet hover above the sea and it would
    // never come down.
    player->Active = false;
    rb->setKinematic(false);
    jet->transform().setPosition({-700, 20, 0}); // over the sea
    flight->Move(0, 1);
    seconds(4.0);
    EXPECT_TRUE(failDialog->activeSelf()) << "it dived into the sea";
}

} // namespace
} // namespace iw::game
