/*
 * Tests the street traffic, the spawner and some small level helpers in scenes with real physics
 * and frame stepping. Traffic tests drive a car along a path and move kinematic bodies in and out
 * of its trigger zone, reading the effect from distance covered and wheel animation time. Spawner
 * tests count tagged objects at chosen frames, so the number of frames run before each count is
 * part of the check. After a body is moved, a few frames must pass before the result is read,
 * because trigger events arrive with the physics steps.
 */
#include "game/core/GameConstants.h"
#include "game/levels/EdgeClimbTriggerActivate.h"
#include "game/levels/RandomForceScript.h"
#include "game/levels/Spawner.h"
#include "game/levels/StartPositionChanger.h"
#include "game/levels/TrafficController.h"
#include "tests/game/GameTest.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "kits/paths/PathFollower.h"
#include "kits/paths/WaypointPath.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::game {
namespace {

constexpr double kFrame = 1.0 / 60;

class CityLife : public GamePhysicsTest {
protected:
    CityLife() {
        scene = &engine.loadSceneNow("traffic");
    }


    // Kinematic, so the body neither falls nor gets pushed and stays where a test puts it; moving
    // its transform is how it enters or leaves a zone.
    GameObject* body(const char* name, const char* tag, glm::vec3 at) {
        GameObject* o = scene->createObject(name);
        o->setTag(tag);
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>()->size = {1, 2, 1};
        o->addComponent<Rigidbody>()->isKinematic = true;
        return o;
    }

};

// A car driving north along a straight road at 5 m/s, with its zone reaching 2 to 8 m ahead
// and two spinning wheels.
class Traffic : public CityLife {
protected:
    Traffic() {
        GameObject* road = scene->createObject("Road");
        auto* path = road->addComponent<WaypointPath>();
        // At 5 m/s the 400 m last 80 s, longer than any of these tests, so a car that stands still
        // was held and has not reached the end of the road.
        path->points = {{0, 0, 0}, {0, 0, 400}};
        GameObject* carObject = scene->createObject("Car");
        follower = carObject->addComponent<PathFollower>();
        follower->path = path;
        follower->speed = 5;
        follower->moveOnStart = true;
        auto* zone = carObject->addComponent<BoxCollider>();
        zone->isTrigger = true;
        zone->size = {3, 2, 6};
        zone->center = {0, 1, 5};
        traffic = carObject->addComponent<TrafficController>();
        traffic->car = follower;
        for (const char* name : {"WheelFront", "WheelBack"}) {
            auto* wheel = scene->createObject(name, carObject)->addComponent<ClipPlayer>();
            AnimationClip spin;
            spin.name = "spin";
            spin.length = 1;
            spin.wrap = WrapMode::Loop;
            wheel->clips.clips.push_back(spin);
            wheel->defaultClip = "spin";
            wheels.push_back(wheel);
            traffic->wheelAnims.push_back(wheel);
        }
        // Gives the components their start and sets the car moving before a test body begins.
        frames(2);
    }

    glm::vec3 carAt() const { return follower->transform().position(); }
    // The centre of the trigger zone in world space. Adding the offset without rotation holds only
    // because the road runs along +z. It is worked out from where the car is now, so it must be
    // called again once the car has moved.
    glm::vec3 inZone() const { return carAt() + glm::vec3(0, 1, 5); }
    // Runs one frame itself, so a free car moves on a little with every call. The clip times are
    // summed, so a result of false means that neither wheel advanced.
    bool wheelsTurn() {
        const float before = wheels[0]->time("spin") + wheels[1]->time("spin");
        frames(1);
        return wheels[0]->time("spin") + wheels[1]->time("spin") != before;
    }
    // Drives for a second and says how far the car went.
    float driven() {
        // Measures the straight line between start and end; at 5 m/s a free car covers about 5 m.
        const glm::vec3 before = carAt();
        frames(60);
        return glm::length(carAt() - before);
    }

    PathFollower* follower = nullptr;
    TrafficController* traffic = nullptr;
    std::vector<ClipPlayer*> wheels;
    // Lies 50 m to the side of the road, so it stays out of the zone however far the car has
    // driven.
    static constexpr glm::vec3 kAway{-50, 1, 0};
};

struct BlockerCase {
    const char* tag;
    bool stops;
};

class Blockers : public Traffic, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(Blockers, TheCarStopsOnlyForThePlayerEnemiesAndVehicles) {
    const BlockerCase c = GetParam();
    GameObject* other = body("Other", c.tag, kAway);
    // The car has to be moving first; otherwise the standstill checked below could have been there
    // from the start.
    ASSERT_GT(driven(), 4.0f);
    other->transform().setPosition(inZone());
    // Three frames are 0.05 s, enough for at least two physics steps of 0.02 s. The car covers at
    // most 0.25 m in that time, so the body is still inside the zone.
    frames(3);
    // Both sides are compared as booleans, so the same lines check the tags that must stop the car
    // and those that must not.
    EXPECT_EQ(driven() < 0.01f, c.stops) << c.tag;
    EXPECT_EQ(!wheelsTurn(), c.stops) << c.tag;
    EXPECT_EQ(follower->isPaused(), c.stops);
}

INSTANTIATE_TEST_SUITE_P(Tags, Blockers,
                         ::testing::Values(BlockerCase{"Player", true}, BlockerCase{"Enemy", true}, BlockerCase{"Vehicle", true},
                                           BlockerCase{"Civilian", false}, BlockerCase{"Untagged", false}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(Traffic, ThePlayerInTheZoneHoldsTheCarUntilTheyLeave) {
    GameObject* robot = body("Robot", "Player", kAway);
    frames(10);
    robot->transform().setPosition(inZone());
    frames(3);
    const glm::vec3 stoppedAt = carAt();
    frames(300); // the whole stay: every step the robot is inside keeps it held
    EXPECT_LT(glm::length(carAt() - stoppedAt), 0.01f);
    EXPECT_FALSE(wheelsTurn());

    robot->transform().setPosition(kAway);
    frames(3);
    EXPECT_TRUE(follower->isMoving());
    EXPECT_TRUE(wheelsTurn());
    EXPECT_NEAR(driven(), 5.0f, 0.2f);
}

TEST_F(Traffic, WithTwoInTheZoneTheFirstToLeaveFreesTheCarOnlyUntilTheNextStep) {
    GameObject* robot = body("Robot", "Player", kAway);
    GameObject* enemy = body("Enemy", "Enemy", kAway);
    robot->transform().setPosition(inZone());
    // Shifted by a metre to the side and ahead so the two bodies do not coincide; the zone reaches
    // 1.5 m to each side and 3 m forward from its centre, so this one is inside as well.
    enemy->transform().setPosition(inZone() + glm::vec3(1, 0, 1));
    frames(3);
    ASSERT_TRUE(follower->isPaused());
    robot->transform().setPosition(kAway);
    // The robot's exit lets the car go, and the next step in which the enemy is still inside
    // pauses it again. These three frames hold both events, so the car may creep a little but must
    // end up paused.
    frames(3);
    EXPECT_TRUE(follower->isPaused()) << "the enemy still inside holds it again";
    EXPECT_LT(driven(), 0.3f);
    enemy->transform().setPosition(kAway);
    frames(3);
    EXPECT_GT(driven(), 4.0f);
}

// --- spawner ---------------------------------------------------------------------------------

class Spawning : public CityLife {
protected:
    // Builds a spawner at (100, 0, 50) with an inactive template tagged "Enemy". The template has
    // twice the normal size so that a copy with a lost or doubled scale would show.
    Spawner* spawner(int maxFrames, float count, int radius = 5) {
        GameObject* templ = scene->createObject("Rider");
        templ->setTag("Enemy");
        templ->setActive(false);
        templ->transform().setLocalScale(glm::vec3(2.0f));
        GameObject* o = scene->createObject("Spawner");
        o->transform().setPosition({100, 0, 50});
        renderer = o->addComponent<MeshRenderer>();
        auto* s = o->addComponent<Spawner>();
        s->Objectman = templ;
        s->timeSpawnMax = maxFrames;
        s->enemyCount = count;
        s->radiun = radius;
        return s;
    }
    // Inactive objects are not found by tag, so the template does not count, although it carries
    // the same tag as its copies.
    size_t live() const { return GameObject::findGameObjectsWithTag("Enemy").size(); }
    MeshRenderer* renderer = nullptr;
};

TEST_F(Spawning, WithNoIntervalSetItSpawnsOneCopyEveryTenFrames) {
    Spawner* s = spawner(0, 5);
    frames(1);
    EXPECT_FALSE(renderer->enabled());
    std::vector<size_t> counts;
    // Samples are taken after frames 1, 11, 21, 31 and 41, and copies appear at frames 10, 20, 30
    // and 40. Each sample therefore sees one more than the last, starting from none.
    for (int i = 0; i < 5; ++i) {
        counts.push_back(live());
        frames(10);
    }
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 2, 3, 4}));
    frames(40);
    EXPECT_EQ(live(), 5u) << "never more than asked for";
    EXPECT_EQ(s->framesBetweenSpawns(), 10);
}

TEST_F(Spawning, ASetIntervalIsKept) {
    spawner(25, 5);
    // With an interval of 25 the copies come at frames 25 and 50; each count is taken on the frame
    // before and on the frame itself, so being off by one would show.
    frames(24);
    EXPECT_EQ(live(), 0u);
    frames(1);
    EXPECT_EQ(live(), 1u);
    frames(24);
    EXPECT_EQ(live(), 1u);
    frames(1);
    EXPECT_EQ(live(), 2u);
}

TEST_F(Spawning, EnoughTaggedObjectsAlreadyPresentMeansNoSpawn) {
    // These objects were not made by the spawner, yet they fill its quota: it goes by how many
    // objects carry the tag and not by how many it made.
    for (int i = 0; i < 3; ++i) scene->createObject("Enemy" + std::to_string(i))->setTag("Enemy");
    Spawner* s = spawner(0, 3);
    frames(100);
    EXPECT_EQ(live(), 3u);
    EXPECT_FALSE(s->lastSpawned);
    // One gone: a copy replaces it.
    scene->destroy(GameObject::findWithTag("Enemy"));
    // One interval of ten frames and two to spare: time for a single replacement.
    frames(12);
    EXPECT_EQ(live(), 3u);
    EXPECT_TRUE(s->lastSpawned);
}

// Shot-down copies lose their tag and are replaced; with an end set, the spawner stops after
// that many in all, so a level that must be cleared can be.
TEST_F(Spawning, WithAnEndItStopsReplacingAfterThatManyCopies) {
    // An interval of 2 with 3 frames per round gives the spawner a chance in every one of the 20
    // rounds, so a total of 3 can only come from maxSpawns.
    Spawner* s = spawner(2, 2);
    s->maxSpawns = 3;
    for (int i = 0; i < 20; ++i) {
        frames(3);
        // Removing the tag takes the copy out of the count that the spawner compares with its
        // quota, which makes room for a new one.
        for (GameObject* e : GameObject::findGameObjectsWithTag("Enemy")) e->setTag("Untagged"); // shot down
    }
    EXPECT_EQ(s->spawned, 3);
    // Zero means no limit, so spawning starts again although three copies have already been made.
    s->maxSpawns = 0;
    frames(3);
    EXPECT_GT(s->spawned, 3) << "no end: it goes on";
}

TEST_F(Spawning, CopiesDropFromTwentyMetresAboveTheSquareUpright) {
    // An interval of 1 gives a new copy every frame, and a quota of 200 is never reached in 100
    // frames, so each pass of the loop looks at a fresh position.
    Spawner* s = spawner(1, 200, 5);
    for (int i = 0; i < 100; ++i) {
        frames(1);
        GameObject* copy = s->lastSpawned.get();
        ASSERT_TRUE(copy);
        const glm::vec3 p = copy->transform().position();
        EXPECT_EQ(p.y, 20.0f);
        // The offsets are whole metres from -5 up to but not including +5: around x = 100 that
        // gives 95 to 104, and around z = 50 it gives 45 to 54.
        EXPECT_GE(p.x, 95.0f);
        EXPECT_LE(p.x, 104.0f);
        EXPECT_GE(p.z, 45.0f);
        EXPECT_LE(p.z, 54.0f);
        EXPECT_EQ(p.x, std::floor(p.x));
        // The dot product of two unit quaternions is 1 when they are the same rotation, so this
        // compares the copy with the identity.
        EXPECT_NEAR(glm::dot(copy->transform().rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);
        EXPECT_EQ(copy->transform().localScale(), glm::vec3(2.0f)) << "a copy is the template's size";
        EXPECT_TRUE(copy->activeSelf());
    }
}

// --- small helpers ----------------------------------------------------------------------------

TEST_F(CityLife, TheStartPointIsTheFirstChildOfTheCurrentLevelsRecord) {
    GameObject* levels = scene->createObject("Levels");
    for (int n = 0; n < 3; ++n) {
        GameObject* record = scene->createObject("Level" + std::to_string(n), levels);
        GameObject* point = scene->createObject("Start", record);
        point->transform().setPosition({10.0f * n, 0, 5});
        point->transform().setEulerAngles({0, 30.0f * n, 0});
        // A second child that lies far off: if the wrong child were taken, the position would be
        // -99 and not 20.
        scene->createObject("Other", record)->transform().setPosition({-99, 0, 0});
    }
    // Picks the record with index 2, whose start point has x = 10 x 2 = 20 and a yaw of 30 x 2 =
    // 60 degrees. It is set before the first frame, in which the component does its work.
    GameConstants::currentLevel = 2;
    GameObject* o = scene->createObject("Player");
    o->addComponent<StartPositionChanger>()->levels = levels;
    frames(1);
    EXPECT_EQ(o->transform().position(), glm::vec3(20, 0, 5));
    EXPECT_NEAR(o->transform().eulerAngles().y, 60.0f, 1e-3f);
}

TEST_F(CityLife, TheForwardPushIsAContinuousForceAlongTheObjectsFacing) {
    GameObject* o = scene->createObject("Rider");
    o->transform().setEulerAngles({0, 90, 0}); // facing east
    auto* rb = o->addComponent<Rigidbody>();
    // Without gravity the push is the only thing that changes the velocity.
    rb->useGravity = false;
    rb->mass = 50;
    o->addComponent<BoxCollider>();
    o->addComponent<RandomForceScript>()->rb = rb;
    frames(60);
    // Each frame's push lands on the next physics step (0.02 s), so it depends on the frame
    // rate: 60 frames give 60 x 100 N x 0.02 s on 50 kg, all of it eastwards.
    const glm::vec3 v = rb->velocity();
    // Comes to 2.4 m/s. A single push adds 100 x 0.02 / 50 = 0.04 m/s, so the tolerance of 0.05
    // allows for one push more or fewer.
    EXPECT_NEAR(v.x, 60 * 100 * 0.02f / 50, 0.05f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

TEST_F(CityLife, EnteringTheEdgeTriggerSwitchesTheClimbTriggerOnForGood) {
    GameObject* edge = scene->createObject("Edge");
    auto* zone = edge->addComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->size = {4, 4, 4};
    GameObject* climbObject = scene->createObject("Climb");
    climbObject->transform().setPosition({0, 10, 0});
    auto* climb = climbObject->addComponent<BoxCollider>();
    climb->isTrigger = true;
    // The climb trigger starts switched off, so the only thing that can enable it is a body
    // entering the edge zone. The visitor is untagged on purpose: any body will do.
    climb->setEnabled(false);
    edge->addComponent<EdgeClimbTriggerActivate>()->triggerToActivate = climb;
    GameObject* visitor = body("Anyone", "Untagged", {-50, 1, 0});
    frames(3);
    EXPECT_FALSE(climb->enabled());
    visitor->transform().setPosition({0, 1, 0});
    frames(3);
    EXPECT_TRUE(climb->enabled());
    // Leaving must not undo it: the switch works in one direction only.
    visitor->transform().setPosition({-50, 1, 0});
    frames(3);
    EXPECT_TRUE(climb->enabled());
}

} // namespace
} // namespace iw::game
