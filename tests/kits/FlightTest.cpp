/*
 * Flies aircraft through a physics scene and checks steering, crashes, weapons, cameras and enemy
 * pilots. The fixture's helpers build a plane or a target and leave pointers to the latest one in
 * shared members, which the tests then steer, fire and read. Bullets, rockets and collisions
 * report to a log component on whatever they hit, so damage and its source can be compared
 * afterwards. The later tests set up enemy fighters against a hovering or flying jet and watch
 * distances and hits frame by frame. Their hold-off switch is static, so it has to be released
 * before another test runs.
 */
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

#include <algorithm>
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
        // Null when nobody is to blame, as for the plane's own collision with a wall.
        GameObject* killer;
    };
    std::vector<Hit> hits;
    void ApplyDamage(float damage, GameObject* killer) override { hits.push_back({damage, killer}); }
    // Zero when nothing was hit.
    float total() const {
        float t = 0;
        for (const Hit& h : hits) t += h.damage;
        return t;
    }
};

class FlightKit : public PhysicsTest {
protected:
    // Has to come before anything that loads an asset.
    FlightKit() { Assets::setRoot(IRONWING_ASSET_DIR); }

    // An aircraft high over open ground, heading north (+Z).
    GameObject* aircraft(glm::vec3 at = {0, 100, 0}, const std::string& name = "Plane") {
        GameObject* o = scene->createObject(name);
        o->transform().setPosition(at);
        body(o, false, 1000.0f);
        o->addComponent<BoxCollider>()->size = {8, 1.5f, 8};
        // model and weapons point to the newest aircraft only. A test that makes a second one must
        // save the first pointers beforehand.
        model = o->addComponent<FlightModel>();
        weapons = o->addComponent<WeaponController>();
        return o;
    }
    GameObject* target(const std::string& name, glm::vec3 at, glm::vec3 size = {6, 6, 6}) {
        GameObject* t = box(name, at, size);
        // Like model and weapons, hits follows the latest target; keep a copy before making
        // another.
        hits = t->addComponent<HitLog>();
        return t;
    }

    FlightModel* model = nullptr;
    WeaponController* weapons = nullptr;
    HitLog* hits = nullptr;
};

// Stick and turn input together with the rough direction it should lead to. The direction need not
// have length 1, as it is normalised before use.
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
    // Both vectors have length 1, so 0.3 allows up to about 72 degrees between them: this checks
    // the sense of the steering, not its exact strength.
    EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(c.expected)), 0.3f) << c.name;
    // 60 m in three seconds is an average of 20 m per second.
    EXPECT_GT(glm::length(moved), 60.0f) << "it keeps flying, whatever the attitude";
}

// The signs are easy to mix up: a negative y on the stick climbs, in line with the negative x
// rotation that raises the nose.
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
    // The cruise speed is speed times speedScale, reached by accelerating over time and not in the
    // first frame.
    EXPECT_NEAR(model->forwardSpeed(), 5 * model->speedScale, 0.01f);

    // One call keeps working over the following seconds until the throttle reaches its maximum,
    // where the wanted speed is twice the cruise speed.
    model->ChangeSpeed(1);
    seconds(3.0);
    EXPECT_NEAR(model->throttle(), model->maxThrottle, 1e-4f);
    EXPECT_NEAR(model->wantedSpeed(), 2 * 5 * model->speedScale, 0.01f);

    // Lowers the wanted speed so that it differs from the present one. With direct velocity on, a
    // single physics step has to close the gap completely.
    model->ChangeSpeed(-1);
    model->SetDirectVelocity(true);
    steps(1);
    EXPECT_FLOAT_EQ(model->forwardSpeed(), model->wantedSpeed());
}

TEST_F(FlightKit, AKinematicBodyHovers) {
    GameObject* plane = aircraft();
    // Gives it speed first, so that there is something to lose when the body turns kinematic.
    seconds(1.0);
    plane->getComponent<Rigidbody>()->setKinematic(true);
    // The stick is held off centre on purpose: a hovering plane must not react to it.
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
    // Positive z is a bank to the right and negative x a raised nose, matching the stick at (1,
    // -1).
    EXPECT_GT(model->attitude().z, 30.0f);
    EXPECT_LT(model->attitude().x, -30.0f);
    model->Move(0, 0);
    seconds(3.0);
    EXPECT_NEAR(model->attitude().z, 0.0f, 1e-3f);
    EXPECT_NEAR(model->attitude().x, 0.0f, 1e-3f);
}

TEST_F(FlightKit, TheCalibratedTiltReadsAsLevelFlight) {
    GameObject* plane = aircraft();
    // A child of the plane, since the calibration message goes to the propeller and has to end up
    // in the flight model.
    GameObject* prop = scene->createObject("AircraftPropeller", plane);
    prop->addComponent<kits::AircraftPropeller>();
    frames(1);
    model->tiltControl = true;
    // The device at rest already reads 0.3 on x, which without calibration would count as a pitch
    // command.
    Input::setAcceleration({0.3f, 0.0f, -0.95f});
    ASSERT_TRUE(prop->sendMessage("SetInitialAccelValue", 0.3f));
    EXPECT_FLOAT_EQ(model->initialAccelVal, 0.3f);
    seconds(1.0);
    EXPECT_NEAR(model->attitude().x, 0.0f, 1e-3f) << "the rest tilt does not pitch";
    // 0.5 - 0.3 leaves 0.2 of real tilt, and positive x in the attitude is nose down.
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
        // Every row gets a new scene. The fixture's scene pointer has to follow, because the
        // helpers create their objects through it.
        scene = &engine.loadSceneNow("test");
        // Two metres thick, 60 m ahead in the line of flight, and too large to be missed.
        GameObject* wall = box("Wall", {0, 100, 60}, {60, 60, 2});
        wall->setTag(r.wallTag);
        GameObject* plane = aircraft();
        auto* log = plane->addComponent<HitLog>();
        // At 0 the collision still counts as a crash but sends no damage; at 500 the plane's own
        // log receives it.
        model->collisionDamage = r.collisionDamage;
        model->ignoreTags = {"Road"};
        int crashes = 0;
        model->onCrash.addListener(this, [&](const json&) { ++crashes; });
        model->SetDirectVelocity(true);
        seconds(3.0);
        EXPECT_EQ(model->crashed(), r.crash);
        EXPECT_EQ(crashes, r.crash ? 1 : 0);
        EXPECT_FLOAT_EQ(log->total(), r.damage);
        // A collision has no shooter, so the killer must be null.
        for (const auto& h : log->hits) EXPECT_EQ(h.killer, nullptr);
        if (r.crash) {
            EXPECT_LT(plane->transform().position().z, 60.0f) << "it does not fly on through";
        }
    }
}

TEST_F(FlightKit, ABulletHitsWhatIsAheadAndNamesTheShooter) {
    GameObject* plane = aircraft();
    // Hovering keeps the nose pointed at the target, which lies straight ahead at 80 m.
    plane->getComponent<Rigidbody>()->setKinematic(true);
    GameObject* t = target("Target", {0, 100, 80});
    frames(1);
    EXPECT_TRUE(weapons->fireBullet());
    EXPECT_FALSE(weapons->fireBullet()) << "the gun cools down between shots";
    // Time enough both for the bullet to arrive and for the gun to be ready again.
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
    // Moves on from the gun to the rocket. Separate counters show which weapon each launch used.
    weapons->SwitchWeapon();
    weapons->LaunchWeapon();
    EXPECT_EQ(weapons->bulletsFired, 1);
    EXPECT_EQ(weapons->rocketsFired, 1);
}

TEST_F(FlightKit, ARocketHomesOnAnEnemyNearTheNoseAndItsBlastReachesNeighbours) {
    aircraft()->getComponent<Rigidbody>()->setKinematic(true);
    // 25 to the side over 150 ahead is about 9.5 degrees off the nose, so a rocket flying straight
    // on would go past it.
    GameObject* enemy = target("Enemy", {25, 100, 150}, {4, 4, 4});
    enemy->setTag("Enemy");
    // Saved here because the next target() call points hits at the neighbour.
    HitLog* direct = hits;
    // Its centre is 6 behind the enemy's. With half sizes of 2 and 1 there is a gap of 3 between
    // them, so only the blast reaches it.
    target("Neighbour", {25, 100, 156}, {2, 2, 2});
    HitLog* neighbour = hits;
    frames(1);
    EXPECT_EQ(weapons->lockedTarget(), enemy);
    ASSERT_TRUE(weapons->fireRocket());
    seconds(3.0);
    ASSERT_EQ(direct->hits.size(), 1u) << "off the nose's line, it only hits by homing";
    EXPECT_FLOAT_EQ(direct->hits[0].damage, weapons->rocketDamage);
    ASSERT_EQ(neighbour->hits.size(), 1u);
    // The blast may give less than a direct hit, but never more.
    EXPECT_GT(neighbour->hits[0].damage, 0.0f);
    EXPECT_LE(neighbour->hits[0].damage, weapons->rocketDamage);
}

TEST_F(FlightKit, AShotThatHitsNothingGoesAway) {
    aircraft()->getComponent<Rigidbody>()->setKinematic(true);
    frames(1);
    // A shot is an object in the scene. The count returning to this value shows that nothing stays
    // behind once it has expired.
    const size_t before = scene->objectCount();
    weapons->fireBullet();
    EXPECT_GT(scene->objectCount(), before);
    seconds(4.0);
    EXPECT_EQ(scene->objectCount(), before);
}

TEST_F(FlightKit, TheFlightViewShowsOneCameraAtATime) {
    GameObject* a = scene->createObject("Chase");
    GameObject* b = scene->createObject("Cockpit");
    // Starts with only the first camera on. The three switches then go to the second, back round
    // to the first, and to the second again.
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

TEST_F(FlightKit, InAClimbTheChaseCameraKeepsTheGroundAheadInViewByItsPitchShare) {
    GameObject* plane = scene->createObject("Climber");
    plane->transform().setPosition({0, 60, 0});
    plane->transform().setEulerAngles({-40.0f, 0.0f, 0.0f}); // nose 40 degrees up
    auto* cam = scene->createObject("Rig")->addComponent<kits::ChaseCamera>();
    cam->target = plane;
    cam->lookAhead = 40.0f;
    float pitchAt[2];
    int i = 0;
    for (float share : {1.0f, 0.4f}) {
        cam->lookPitchShare = share;
        // Puts the camera in its place at once, so no frames are needed; the plane has no flight
        // model and holds its pose.
        cam->Snap();
        // The y of a forward direction is the sine of its pitch, so the 0.4 asked for below means
        // looking up by more than about 23 degrees.
        pitchAt[i++] = cam->transform().forward().y;
    }
    EXPECT_GT(pitchAt[0], 0.4f) << "all of the climb: looking well up";
    EXPECT_LT(pitchAt[1], pitchAt[0] - 0.2f) << "a share of it: the view stays lower";
}

TEST_F(FlightKit, TheChaseCameraFollowsFromBehindAndStaysWhenThePlaneIsLost) {
    GameObject* plane = aircraft();
    auto* cam = scene->createObject("Rig")->addComponent<kits::ChaseCamera>();
    cam->target = plane;
    seconds(2.0);
    const glm::vec3 toPlane = plane->transform().position() - cam->transform().position();
    // The plane heads along +Z, so the direction from the camera to it must point mostly that way
    // too.
    EXPECT_GT(glm::dot(glm::normalize(toPlane), glm::vec3(0, 0, 1)), 0.8f) << "behind it";
    EXPECT_GT(glm::dot(cam->transform().forward(), glm::normalize(toPlane)), 0.9f) << "looking at it";
    // The plane itself flies on, so an exactly unchanged position shows that the camera has
    // stopped following.
    cam->PlaneDestroyed();
    const glm::vec3 at = cam->transform().position();
    seconds(1.0);
    EXPECT_EQ(cam->transform().position(), at);
}

// A target put somewhere else (a level placing its bird or plane at the start) takes the camera
// there at once, not on a sweep through whatever stands between; ordinary flight is followed
// smoothly.
TEST_F(FlightKit, TheChaseCameraJumpsWithAPlacedTargetAndGlidesAfterAFlyingOne) {
    GameObject* plane = aircraft();
    // With its flight model off, the plane changes place through the setPosition calls below,
    // which set the size of each jump.
    plane->getComponent<kits::FlightModel>()->setEnabled(false);
    auto* cam = scene->createObject("Rig")->addComponent<kits::ChaseCamera>();
    cam->target = plane;
    seconds(0.5);
    plane->transform().setPosition(plane->transform().position() + glm::vec3(300, 0, 0));
    frames(1);
    // The camera's resting place: its distance back along the plane's heading and its height
    // above.
    const glm::vec3 wanted = plane->transform().position() - plane->transform().forward() * cam->distance + glm::vec3(0, cam->height, 0);
    EXPECT_LT(glm::distance(cam->transform().position(), wanted), 0.5f) << "placed: followed at once";
    // Five metres in one frame counts as flying where 300 counted as being placed. The camera must
    // still be more than 3 m short of its new resting place afterwards.
    plane->transform().setPosition(plane->transform().position() + glm::vec3(5, 0, 0));
    frames(1);
    EXPECT_GT(glm::distance(cam->transform().position(), wanted + glm::vec3(5, 0, 0)), 3.0f) << "flying: followed smoothly";
}

TEST_F(FlightKit, AnEnemyPlaneChasesAndShootsATargetInRange) {
    GameObject* enemy = aircraft({0, 100, 0}, "Enemy");
    auto* ai = enemy->addComponent<kits::EnemyPlane>();
    // Still the fighter's own weapons: target() changes only the hits member.
    weapons->targetTag = "Player";
    GameObject* player = target("Player", {0, 100, 150});
    player->setTag("Player");
    frames(1);
    // Nothing named BattleCenter exists in this scene.
    EXPECT_TRUE(ai->fixedFloor()) << "with no battle centre the floor is kept";
    seconds(1.0);
    EXPECT_GT(glm::dot(ai->heading(), glm::vec3(0, 0, 1)), 0.9f);
    EXPECT_EQ(ai->phase, kits::EnemyPlane::Attack);
    seconds(1.0);
    EXPECT_GT(weapons->bulletsFired, 0);
    EXPECT_FALSE(hits->hits.empty());
    // The killer is the plane that fired, not the bullet.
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
    // Facing east, the target to the north gives a dot product near 0; turning towards it would
    // bring the value close to 1.
    EXPECT_LT(glm::dot(ai->heading(), glm::vec3(0, 0, 1)), 0.5f);
    EXPECT_EQ(weapons->bulletsFired, 0);
    kits::EnemyPlane::setAllHoldOff(false);
    seconds(0.5);
    // Worked out afresh, because the fighter has flown on while held off and the target no longer
    // lies due north of it.
    const glm::vec3 to = glm::normalize(player->transform().position() - enemy->transform().position());
    EXPECT_GT(glm::dot(ai->heading(), to), 0.9f) << "let go, it makes for the target";
}

// Fighters set up as the game's (prefabs/enemy_plane.json) attack a target and must never fly
// into it: passes with a short burst each, breaking off before they close inside the minimum
// separation, also while held off on an orbit that runs through the target.
class Fighters : public FlightKit {
protected:
    // The switch is shared by all enemy planes. Releasing it here works even when a test ends
    // early.
    ~Fighters() override { kits::EnemyPlane::setAllHoldOff(false); }

    kits::EnemyPlane* fighter(glm::vec3 at, float yaw, const std::string& name = "Enemy") {
        GameObject* o = aircraft(at, name);
        o->setTag("Enemy");
        o->transform().setEulerAngles({0, yaw, 0});
        // The model was created before the yaw was set, so its attitude is reset to start from the
        // new heading.
        model->resetAttitude();
        model->speedScale = 7;
        model->pitchRate = 40;
        model->rollRate = 90;
        model->maxBank = 50;
        model->minAltitude = 25;
        // Touching another fighter does not count as a crash, so keeping clear of each other has
        // to be judged by distance. Touching the jet still counts.
        model->ignoreTags = {"Enemy"};
        weapons->targetTag = "Player";
        weapons->bulletInterval = 0.7f;
        weapons->bulletDamage = 20;
        // The pilot is added last, when the model and weapons already have their settings.
        return o->addComponent<kits::EnemyPlane>();
    }
    // The player's jet: hovering (a kinematic body) or flying straight on at cruise speed.
    GameObject* jet(glm::vec3 at, float yaw, bool flying) {
        GameObject* o = scene->createObject("Jet");
        o->setTag("Player");
        o->transform().setPosition(at);
        o->transform().setEulerAngles({0, yaw, 0});
        body(o, !flying, 1200.0f);
        o->addComponent<BoxCollider>()->size = {11.5f, 1.8f, 10.5f};
        // Only a flying jet needs its own model. It is not stored in the fixture's model member,
        // which goes on pointing to the fighter.
        if (flying) o->addComponent<FlightModel>();
        hits = o->addComponent<HitLog>();
        return o;
    }
};

struct AttackCase {
    const char* name;
    glm::vec3 targetAt;
    float targetYaw;
    bool targetFlies;
    bool heldOff;
    double seconds;
    int approaches; // at least this many separate runs in (closer than 120 m after being past 180 m)
    // GoogleTest finds this function through the argument's type and prints the name in place of
    // the raw bytes.
    friend void PrintTo(const AttackCase& c, std::ostream* os) { *os << c.name; }
};

class FighterAttacks : public Fighters, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(FighterAttacks, PassesBreakOffBeforeTheTargetAndKeepTheirDistance) {
    const AttackCase& c = GetParam();
    // Clockwise round the centre from the east, the orbit runs through (0, 100, -160).
    scene->createObject("BattleCenter")->transform().setPosition({0, 100, 0});
    // The held-off fighter starts on the circle, 160 east of the centre and heading south;
    // otherwise it starts at the centre facing north.
    kits::EnemyPlane* ai = c.heldOff ? fighter({160, 100, 0}, 180) : fighter({0, 100, 0}, 0);
    FlightModel* enemy = model;
    GameObject* target = jet(c.targetAt, c.targetYaw, c.targetFlies);
    kits::EnemyPlane::setAllHoldOff(c.heldOff);

    float closest = 1e9f;
    int approaches = 0, hitsThisRun = 0, mostHitsInARun = 0;
    // Two thresholds keep one run from being counted twice. Going from 200 to 110 counts one
    // approach; drifting out to 150 and back to 110 adds none; only after passing 180 can the next
    // one count.
    bool far = true;
    size_t hitsSeen = 0;
    for (int i = 0; i < static_cast<int>(c.seconds * 60); ++i) {
        frames(1);
        const float d = glm::length(target->transform().position() - ai->transform().position());
        closest = std::min(closest, d);
        if (far && d < 120.0f) {
            far = false;
            ++approaches;
            hitsThisRun = 0;
        } else if (d > 180.0f) {
            far = true;
        }
        // Adds the hits logged since the previous frame. Those landing while the fighter flies
        // away still belong to the run that fired them, as the count restarts only with the next
        // approach.
        hitsThisRun += static_cast<int>(hits->hits.size() - hitsSeen);
        hitsSeen = hits->hits.size();
        mostHitsInARun = std::max(mostHitsInARun, hitsThisRun);
    }
    EXPECT_FALSE(enemy->crashed()) << c.name;
    // Allows the fighter to come a tenth closer than its minimum separation before failing.
    EXPECT_GE(closest, 0.9f * ai->minSeparation) << c.name;
    EXPECT_GE(approaches, c.approaches) << c.name;
    // A held-off fighter passes close to the target without a shot. The others must score, but
    // with no more hits in one run than a burst has rounds.
    if (c.heldOff) {
        EXPECT_EQ(weapons->bulletsFired, 0) << c.name;
    } else {
        EXPECT_GT(hits->hits.size(), 0u) << c.name << ": it does attack";
        EXPECT_LE(mostHitsInARun, ai->burstLength) << c.name << ": a short burst a run";
    }
}

// The hovering target is watched long enough for repeated runs. The head-on jet comes towards the
// fighter from 340 away, so both speeds add up and one pass is expected in 14 seconds.
INSTANTIATE_TEST_SUITE_P(
    FlightKit, FighterAttacks,
    ::testing::Values(AttackCase{"HoveringTarget", {0, 100, 250}, 0, false, false, 45.0, 3},
                      AttackCase{"TargetFlyingHeadOn", {0, 100, 340}, 180, true, false, 14.0, 1},
                      AttackCase{"HeldOffOrbitThroughTheTarget", {0, 100, -160}, 0, false, true, 30.0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Two fighters on one target take turns, and keep clear of each other too.
TEST_F(Fighters, TwoFightersTakeTurnsAndKeepApart) {
    kits::EnemyPlane* a = fighter({-30, 100, 0}, 0, "EnemyA");
    // Saved before the second fighter is made, after which model refers to that one.
    FlightModel* modelA = model;
    kits::EnemyPlane* b = fighter({30, 100, 0}, 0, "EnemyB");
    GameObject* target = jet({0, 100, 250}, 0, false);

    float closestToTarget = 1e9f, closestPair = 1e9f;
    int bothAttacking = 0;
    // 2400 frames, 40 seconds, enough for each fighter to make at least two passes in turn.
    for (int i = 0; i < 40 * 60; ++i) {
        frames(1);
        const glm::vec3 t = target->transform().position();
        closestToTarget = std::min({closestToTarget, glm::length(t - a->transform().position()), glm::length(t - b->transform().position())});
        closestPair = std::min(closestPair, glm::length(a->transform().position() - b->transform().position()));
        // Counts the frames in which both are attacking; a single one is enough to fail the taking
        // of turns.
        if (a->phase == kits::EnemyPlane::Attack && b->phase == kits::EnemyPlane::Attack) ++bothAttacking;
    }
    EXPECT_FALSE(modelA->crashed());
    EXPECT_FALSE(model->crashed());
    EXPECT_EQ(bothAttacking, 0);
    EXPECT_GE(a->passes, 2);
    EXPECT_GE(b->passes, 2);
    EXPECT_GE(closestToTarget, 0.9f * a->minSeparation);
    // They start 60 apart and want the same target, so this distance is at risk whenever one
    // breaks off while the other closes in.
    EXPECT_GE(closestPair, 0.9f * a->minSeparation);
}

} // namespace
} // namespace iw::test
