#include "kits/flight/AircraftPropeller.h"
#include "kits/flight/ChaseCamera.h"
#include "kits/flight/DamageIntake.h"
#include "kits/flight/EnemyPlane.h"
#include "kits/flight/FlightModel.h"
#include "kits/flight/FlightView.h"
#include "kits/flight/Projectile.h"
#include "kits/flight/WeaponController.h"

#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace iw::test {
namespace {

using kits::FlightModel;
using kits::WeaponController;

// Records every hit it takes.
class HitLog : public kits::DamageIntake {
public:
    struct Hit {
        float damage;
        GameObject* killer;
    };
    std::vector<Hit> hits;
    void ApplyDamage(float damage, GameObject* killer) override { hits.push_back({damage, killer}); }
    float total() const {
        float t = 0;
        for (const Hit& h : hits) t += h.damage;
        return t;
    }
};

class FlightKit : public PhysicsTest {
protected:
    FlightKit() { Assets::setRoot(IRONWING_ASSET_DIR); }

    // An aircraft high over open ground, heading north (+Z).
    GameObject* aircraft(glm::vec3 at = {0, 100, 0}, const std::string& name = "Plane") {
        GameObject* o = scene->createObject(name);
        o->transform().setPosition(at);
        body(o, false, 1000.0f);
        o->addComponent<BoxCollider>()->size = {8, 1.5f, 8};
        model = o->addComponent<FlightModel>();
        weapons = o->addComponent<WeaponController>();
        return o;
    }
    GameObject* target(const std::string& name, glm::vec3 at, glm::vec3 size = {6, 6, 6}) {
        GameObject* t = box(name, at, size);
        hits = t->addComponent<HitLog>();
        return t;
    }

    FlightModel* model = nullptr;
    WeaponController* weapons = nullptr;
    HitLog* hits = nullptr;
};

struct SteerCase {
    const char* name;
    float x, y, turn;
    glm::vec3 expected; // direction of travel after three seconds
};

class Steering : public FlightKit, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, TheStickPitchesRollsAndYawsTheAircraft) {
    const SteerCase& c = GetParam();
    GameObject* plane = aircraft();
    model->Move(c.x, c.y);
    model->Turn(c.turn);
    const glm::vec3 start = plane->transform().position();
    seconds(3.0);
    const glm::vec3 moved = plane->transform().position() - start;
    EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(c.expected)), 0.3f) << c.name;
    EXPECT_GT(glm::length(moved), 60.0f) << "it keeps flying, whatever the attitude";
}

INSTANTIATE_TEST_SUITE_P(
    FlightKit, Steering,
    ::testing::Values(SteerCase{"StraightOn", 0, 0, 0, {0, 0, 1}}, SteerCase{"StickRightBanksRight", 1, 0, 0, {1, 0, 0.3f}},
                      SteerCase{"StickLeftBanksLeft", -1, 0, 0, {-1, 0, 0.3f}}, SteerCase{"NegativePitchClimbs", 0, -1, 0, {0, 1, 1}},
                      SteerCase{"PositivePitchDives", 0, 1, 0, {0, -1, 1}}, SteerCase{"TurnYawsRight", 0, 0, 1, {0.5f, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlightKit, SpeedFollowsTheThrottleAndDirectVelocityJumpsToIt) {
    aircraft();
    model->speed = 5;
    frames(1);
    EXPECT_LT(model->forwardSpeed(), 5.0f) << "it accelerates toward the cruise speed";
    seconds(3.0);
    EXPECT_NEAR(model->forwardSpeed(), 5 * model->speedScale, 0.01f);

    model->ChangeSpeed(1);
    seconds(3.0);
    EXPECT_NEAR(model->throttle(), model->maxThrottle, 1e-4f);
    EXPECT_NEAR(model->wantedSpeed(), 2 * 5 * model->speedScale, 0.01f);

    model->ChangeSpeed(-1);
    model->SetDirectVelocity(true);
    steps(1);
    EXPECT_FLOAT_EQ(model->forwardSpeed(), model->wantedSpeed());
}

TEST_F(FlightKit, AKinematicBodyHovers) {
    GameObject* plane = aircraft();
    seconds(1.0);
    plane->getComponent<Rigidbody>()->setKinematic(true);
    model->Move(0.5f, 0.5f);
    frames(2);
    const glm::vec3 at = plane->transform().position();
    seconds(2.0);
    EXPECT_LT(glm::length(plane->transform().position() - at), 0.01f);
    EXPECT_EQ(model->forwardSpeed(), 0.0f);
}

TEST_F(FlightKit, SimpleControlLevelsOutWhenTheStickIsLetGo) {
    aircraft();
    model->Move(1, -1);
    seconds(1.0);
    EXPECT_GT(model->attitude().z, 30.0f);
    EXPECT_LT(model->attitude().x, -30.0f);
    model->Move(0, 0);
    seconds(3.0);
    EXPECT_NEAR(model->attitude().z, 0.0f, 1e-3f);
    EXPECT_NEAR(model->attitude().x, 0.0f, 1e-3f);
}

TEST_F(FlightKit, TheCalibratedTiltReadsAsLevelFlight) {
    GameObject* plane = aircraft();
    GameObject* prop = scene->createObject("AircraftPropeller", plane);
    prop->addComponent<kits::AircraftPropeller>();
    frames(1);
    model->tiltControl = true;
    Input::setAcceleration({0.3f, 0.0f, -0.95f});
    ASSERT_TRUE(prop->sendMessage("SetInitialAccelValue", 0.3f));
    EXPECT_FLOAT_EQ(model->initialAccelVal, 0.3f);
    seconds(1.0);
    EXPECT_NEAR(model->attitude().x, 0.0f, 1e-3f) << "the rest tilt does not pitch";
    Input::setAcceleration({0.5f, 0.0f, -0.9f});
    seconds(1.0);
    EXPECT_GT(model->attitude().x, 10.0f) << "tilting further lowers the nose";
}

TEST_F(FlightKit, ACrashStopsTheFlightAndDamagesOnlyWhenAskedTo) {
    struct Row {
        const char* name;
        const char* wallTag;
        float collisionDamage;
        bool crash;
        float damage;
    };
    const Row rows[] = {
        {"a wall at speed is a crash", "Untagged", 0.0f, true, 0.0f},
        {"with collision damage the intake takes it", "Untagged", 500.0f, true, 500.0f},
        {"an ignored tag is no crash", "Road", 500.0f, false, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scene = &engine.loadSceneNow("test");
        GameObject* wall = box("Wall", {0, 100, 60}, {60, 60, 2});
        wall->setTag(r.wallTag);
        GameObject* plane = aircraft();
        auto* log = plane->addComponent<HitLog>();
        model->collisionDamage = r.collisionDamage;
        model->ignoreTags = {"Road"};
        int crashes = 0;
        model->onCrash.addListener(this, [&](const json&) { ++crashes; });
        model->SetDirectVelocity(true);
        seconds(3.0);
        EXPECT_EQ(model->crashed(), r.crash);
        EXPECT_EQ(crashes, r.crash ? 1 : 0);
        EXPECT_FLOAT_EQ(log->total(), r.damage);
        for (const auto& h : log->hits) EXPECT_EQ(h.killer, nullptr);
        if (r.crash) {
            EXPECT_LT(plane->transform().position().z, 60.0f) << "it does not fly on through";
        }
    }
}

TEST_F(FlightKit, ABulletHitsWhatIsAheadAndNamesTheShooter) {
    GameObject* plane = aircraft();
    plane->getComponent<Rigidbody>()->setKinematic(true);
    GameObject* t = target("Target", {0, 100, 80});
    frames(1);
    EXPECT_TRUE(weapons->fireBullet());
    EXPECT_FALSE(weapons->fireBullet()) << "the gun cools down between shots";
    seconds(1.0);
    ASSERT_EQ(hits->hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits->hits[0].damage, weapons->bulletDamage);
    EXPECT_EQ(hits->hits[0].killer, plane) << "the shot passed its own aircraft's collider and names it";
    EXPECT_TRUE(weapons->fireBullet());
    seconds(1.0);
    EXPECT_EQ(hits->hits.size(), 2u);
    EXPECT_EQ(weapons->bulletsFired, 2);
    (void)t;
}

TEST_F(FlightKit, LaunchWeaponFiresTheCurrentWeapon) {
    aircraft()->getComponent<Rigidbody>()->setKinematic(true);
    frames(1);
    weapons->LaunchWeapon();
    weapons->SwitchWeapon();
    weapons->LaunchWeapon();
    EXPECT_EQ(weapons->bulletsFired, 1);
    EXPECT_EQ(weapons->rocketsFired, 1);
}

TEST_F(FlightKit, ARocketHomesOnAnEnemyNearTheNoseAndItsBlastReachesNeighbours) {
    aircraft()->getComponent<Rigidbody>()->setKinematic(true);
    GameObject* enemy = target("Enemy", {25, 100, 150}, {4, 4, 4});
    enemy->setTag("Enemy");
    HitLog* direct = hits;
    target("Neighbour", {25, 100, 156}, {2, 2, 2});
    HitLog* neighbour = hits;
    frames(1);
    EXPECT_EQ(weapons->lockedTarget(), enemy);
    ASSERT_TRUE(weapons->fireRocket());
    seconds(3.0);
    ASSERT_EQ(direct->hits.size(), 1u) << "off the nose's line, it only hits by homing";
    EXPECT_FLOAT_EQ(direct->hits[0].damage, weapons->rocketDamage);
    ASSERT_EQ(neighbour->hits.size(), 1u);
    EXPECT_GT(neighbour->hits[0].damage, 0.0f);
    EXPECT_LE(neighbour->hits[0].damage, weapons->rocketDamage);
}

TEST_F(FlightKit, AShotThatHitsNothingGoesAway) {
    aircraft()->getComponent<Rigidbody>()->setKinematic(true);
    frames(1);
    const size_t before = scene->objectCount();
    weapons->fireBullet();
    EXPECT_GT(scene->objectCount(), before);
    seconds(4.0);
    EXPECT_EQ(scene->objectCount(), before);
}

TEST_F(FlightKit, TheFlightViewShowsOneCameraAtATime) {
    GameObject* a = scene->createObject("Chase");
    GameObject* b = scene->createObject("Cockpit");
    b->setActive(false);
    auto* view = scene->createObject("View")->addComponent<kits::FlightView>();
    view->cameras = {a, b};
    const bool expected[][2] = {{false, true}, {true, false}, {false, true}};
    for (const auto& e : expected) {
        view->SwitchCamera();
        EXPECT_EQ(a->activeSelf(), e[0]);
        EXPECT_EQ(b->activeSelf(), e[1]);
    }
}

TEST_F(FlightKit, TheChaseCameraFollowsFromBehindAndStaysWhenThePlaneIsLost) {
    GameObject* plane = aircraft();
    auto* cam = scene->createObject("Rig")->addComponent<kits::ChaseCamera>();
    cam->target = plane;
    seconds(2.0);
    const glm::vec3 toPlane = plane->transform().position() - cam->transform().position();
    EXPECT_GT(glm::dot(glm::normalize(toPlane), glm::vec3(0, 0, 1)), 0.8f) << "behind it";
    EXPECT_GT(glm::dot(cam->transform().forward(), glm::normalize(toPlane)), 0.9f) << "looking at it";
    cam->PlaneDestroyed();
    const glm::vec3 at = cam->transform().position();
    seconds(1.0);
    EXPECT_EQ(cam->transform().position(), at);
}

TEST_F(FlightKit, AnEnemyPlaneChasesAndShootsATargetInRange) {
    GameObject* enemy = aircraft({0, 100, 0}, "Enemy");
    auto* ai = enemy->addComponent<kits::EnemyPlane>();
    weapons->targetTag = "Player";
    GameObject* player = target("Player", {0, 100, 150});
    player->setTag("Player");
    frames(1);
    EXPECT_TRUE(ai->fixedFloor()) << "with no battle centre the floor is kept";
    seconds(2.0);
    EXPECT_GT(glm::dot(ai->heading(), glm::vec3(0, 0, 1)), 0.9f);
    EXPECT_GT(weapons->bulletsFired, 0);
    EXPECT_FALSE(hits->hits.empty());
    EXPECT_EQ(hits->hits[0].killer, enemy);
}

// Held off (the player is not playing yet), a plane neither turns towards nor shoots a target
// to the side of it; let go, it makes for it.
TEST_F(FlightKit, HeldOffEnemyPlanesNeitherChaseNorShoot) {
    GameObject* enemy = aircraft({0, 100, 0}, "Enemy");
    enemy->transform().setEulerAngles({0, 90, 0}); // facing east, the target to the north
    auto* ai = enemy->addComponent<kits::EnemyPlane>();
    weapons->targetTag = "Player";
    GameObject* player = target("Player", {0, 100, 150});
    player->setTag("Player");
    kits::EnemyPlane::setAllHoldOff(true);
    seconds(2.0);
    EXPECT_LT(glm::dot(ai->heading(), glm::vec3(0, 0, 1)), 0.5f);
    EXPECT_EQ(weapons->bulletsFired, 0);
    kits::EnemyPlane::setAllHoldOff(false);
    seconds(0.5);
    const glm::vec3 to = glm::normalize(player->transform().position() - enemy->transform().position());
    EXPECT_GT(glm::dot(ai->heading(), to), 0.9f) << "let go, it makes for the target";
}

} // namespace
} // namespace iw::test
