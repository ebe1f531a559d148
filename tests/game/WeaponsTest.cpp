/*
 * Exercises the robot's mini-guns, rocket launcher, homing missile and kill tally inside a scene
 * assembled in code. A shared fixture wires sound, HUD, robot and gameplay manager together; a
 * test then adds its enemies, walls or camera, acts mostly through the manager, steps frames, and
 * reads the outcome from HUD text, health, component flags or the time scale. Some of the state
 * touched lies outside the scene: the level number, the time scale, the stored coins and the
 * static weapon events. For that reason tests set the level they depend on, compare coins with a
 * value read beforehand, and drop their event subscriptions at the end.
 */
#include "game/gameplay/BikeGun.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/gameplay/HeroControllerExtension.h"
#include "game/gameplay/HomingMissile_Launcher.h"
#include "game/gameplay/LauncherMechanics_Handler.h"
#include "game/gameplay/MiniGun_FireScript_Handler.h"

#include "game/core/GameConstants.h"
#include "game/levels/LevelHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"
#include "game/levels/EnemyDead.h"
#include "tests/game/GameTest.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/KeyValueStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "kits/enemy/EnemyDamage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// Builds a constant signal of 44100 samples at a rate of 44100 on one channel, which is one second
// of sound. The tests only ask whether a source is playing, so the content does not matter.
std::shared_ptr<AudioClip> tone(const char* name) {
    std::vector<int16_t> samples(44100, 1000);
    return std::make_shared<AudioClip>(name, 1, 44100, std::move(samples));
}

// A robot with both mini-guns and the launcher, the HUD parts the weapons talk to, the sound
// manager and a gameplay manager, built in code; enemies are added by each test.
class Weapons : public GamePhysicsTest {
protected:
    // Objects with components to wire are created inactive, filled in and then activated, so
    // whatever a component does on activation finds its fields set. The manager comes last because
    // it points at the HUD, the robot, both guns and the launcher.
    Weapons() {
        // A fixed seed makes the random damage rolls repeat from run to run, so a test that waits
        // for particular rolls gives the same answer each time.
        Random::seed(3);
        scene = &engine.loadSceneNow("weapons");

        GameObject* soundObject = scene->createObject("SoundManager");
        soundObject->setActive(false);
        sound = soundObject->addComponent<SoundManager>();
        // Pairs the address of each SoundManager field with a clip name, so one loop can create
        // the source and store it in the right field.
        for (auto [field, name] : {std::pair{&sound->miniGunFireSound, "miniGun"}, std::pair{&sound->rocketFireSound, "rocket"}}) {
            auto* s = scene->createObject(name, soundObject)->addComponent<AudioSource>();
            // A source that started by itself would make the later isPlaying checks true without a
            // shot.
            s->playOnAwake = false;
            s->clip = tone(name);
            *field = s;
        }
        soundObject->setActive(true);

        GameObject* hudObject = scene->createObject("HUD");
        hudObject->setActive(false);
        hud = hudObject->addComponent<GpUiManager>();
        enemyText = scene->createObject("Enemies", hudObject)->addComponent<ui::Text>();
        hud->criminalCount = enemyText;
        completeDialog = scene->createObject("LevelComplete", hudObject);
        // Hidden from the start, because the tests take this dialogue becoming active as the sign
        // that the level has ended.
        completeDialog->setActive(false);
        hud->levelCompleteDialogue = completeDialog;
        rocketButton = scene->createObject("RocketButton", hudObject)->addComponent<ui::Button>();
        hud->rocketLauncherButton = rocketButton;
        redCrossHair = scene->createObject("RedCrossHair", hudObject);
        redCrossHair->setActive(false);
        hudObject->setActive(true);

        robot = scene->createObject("Robot");
        robot->setActive(false);
        robot->setTag("Player");
        auto* body = robot->addComponent<CapsuleCollider>();
        body->radius = 0.9f;
        body->height = 4.6f;
        // Half of the 4.6 height, so the capsule stands with its foot at the robot's origin. Its
        // 0.9 radius leaves the guns, mounted 1.5 to either side, outside the body.
        body->center = {0, 2.3f, 0};
        extension = robot->addComponent<HeroControllerExtension>();
        gun1 = gun("MiniGun", {1.5f, 1.2f, 0}, true);
        gun2 = gun("MiniGun2", {-1.5f, 1.2f, 0}, false);
        launcher = makeLauncher();
        robot->setActive(true);

        GameObject* managerObject = scene->createObject("GamePlayManager");
        managerObject->setActive(false);
        manager = managerObject->addComponent<GamePlayManager>();
        manager->gpUiManager = hud;
        manager->myPlayer = robot;
        manager->miniGunFireHandler = gun1;
        manager->miniGunFireHandler2 = gun2;
        manager->rocketLauncherHandler = launcher;
        managerObject->setActive(true);
        // One frame passes here so that a test body starts with the components already running.
        frames(1);
    }
    ~Weapons() override {
        // A destructor's body runs before the members and the base are destroyed, so the manager
        // is switched off while the audio and tween systems still exist.
        if (GameObject* m = scene->find("GamePlayManager")) m->setActive(false);
    }

    // A gun as the robot carries it: its aim line runs 50 m straight ahead at its own height.
    MiniGun_FireScript_Handler* gun(const char* name, glm::vec3 at, bool first) {
        GameObject* g = scene->createObject(name, robot);
        g->transform().setLocalPosition(at);
        // Has to stay the gun's first child, because AimLine reads the far end of the line back
        // with getChild(0). With the start point 1.5 ahead of the gun, the line itself covers 48.5
        // m.
        scene->createObject("AimEnd", g)->transform().setLocalPosition({0, 0, 50});
        GameObject* start = scene->createObject("StartPosition", g);
        start->transform().setLocalPosition({0, 0, 1.5f});
        GameObject* barrel = scene->createObject("Barrel", g);
        // The tests reach this renderer as the barrel's first child, so nothing may be created
        // under the barrel before it.
        scene->createObject("Flash", barrel)->addComponent<MeshRenderer>();
        GameObject* tracer = scene->createObject("Tracer", g);
        tracer->addComponent<ParticleSystem>()->applyPreset("tracer");
        auto* h = g->addComponent<MiniGun_FireScript_Handler>();
        h->gunOne = first;
        h->startPosition = start;
        h->miniGun_FrontSideRotator = barrel;
        // The fixture hands over only the tracer object. Tests that read the gun's pst rely on the
        // handler to fill that in from here.
        h->bulletTracer = tracer;
        h->ParentTransform = g;
        // Both guns are given the same crosshair object, so its state reflects the pair and not
        // one gun.
        h->redCrossHair = redCrossHair;
        return h;
    }
    LauncherMechanics_Handler* makeLauncher() {
        GameObject* l = scene->createObject("RocketLauncher", robot);
        l->setTag("Launcher");
        l->transform().setLocalPosition({0, 4, 0});
        GameObject* spawn = scene->createObject("SpawnPoint", l);
        spawn->transform().setLocalPosition({0, 0, 1});
        missileTemplate = scene->createObject("Missile", l);
        // Inactive, the template stays out of tag searches: the rocket test counts zero objects
        // tagged "Rocket" until a copy has been launched.
        missileTemplate->setActive(false);
        missileTemplate->setTag("Rocket");
        missileTemplate->addComponent<HomingMissile_Launcher>();
        missileTemplate->addComponent<MeshRenderer>();
        // A kinematic body is moved by code and not by forces, and the trigger collider below
        // reports overlaps without pushing what it touches.
        missileTemplate->addComponent<Rigidbody>()->isKinematic = true;
        auto* sphere = missileTemplate->addComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.3f;
        // First child of the missile; the ground impact test looks it up by that index to see that
        // it is switched off.
        scene->createObject("Trail", missileTemplate);
        auto* h = l->addComponent<LauncherMechanics_Handler>();
        h->rocketSpawn_Point = spawn;
        h->rocket = missileTemplate;
        return h;
    }
    // A criminal standing on the guns' line, tough enough to take a burst.
    GameObject* enemy(glm::vec3 at, float health = 10000.0f) {
        GameObject* e = scene->createObject("Criminal");
        e->setActive(false);
        e->setTag("Enemy");
        e->transform().setPosition(at);
        auto* c = e->addComponent<CapsuleCollider>();
        // Wide enough to stand on both guns' lines.
        c->radius = 1.8f;
        // Twice the radius, which makes the capsule a plain sphere of 1.8. Centred at x 0 and gun
        // height, it is still about 1 m deep on either side of its middle at x 1.5, so both lines
        // strike it.
        c->height = 3.6f;
        e->addComponent<kits::EnemyDamage>()->health = health;
        scene->createObject("Body", e);
        // Must remain the second child, after Body, because the tests fetch the aim point with
        // getChild(1).
        scene->createObject("AimPoint", e)->transform().setLocalPosition({0, 0.35f, 0});
        e->setActive(true);
        return e;
    }

    // Game seconds, whatever the time scale.
    void gameSeconds(double s) {
        // The clock read here is scaled, so slow motion needs more frames: at a scale of 0.3 a
        // 1/60 s frame adds 0.005 s, and 0.25 s takes about 50 frames. The small margin keeps
        // rounding from costing an extra frame. At a scale of 0 the loop would not end.
        const double until = Time::time() + s - 1e-6;
        while (Time::time() < until) engine.frame(1.0 / 60);
    }
    std::string bar() const { return enemyText->text; }

    // Member initialisers run before the constructor's body, so the audio system exists by the
    // time the first AudioSource is added there. The tween system needs the engine, which the base
    // has already built.
    AudioSystem audio{AudioOutput::recording};
    TweenSystem tweens{engine};
    SoundManager* sound = nullptr;
    GpUiManager* hud = nullptr;
    ui::Text* enemyText = nullptr;
    GameObject* completeDialog = nullptr;
    ui::Button* rocketButton = nullptr;
    GameObject* redCrossHair = nullptr;
    GameObject* robot = nullptr;
    HeroControllerExtension* extension = nullptr;
    MiniGun_FireScript_Handler* gun1 = nullptr;
    MiniGun_FireScript_Handler* gun2 = nullptr;
    LauncherMechanics_Handler* launcher = nullptr;
    GameObject* missileTemplate = nullptr;
    GamePlayManager* manager = nullptr;
};

// ---- the enemy tally ----

TEST_F(Weapons, TheLastKillOfAShootingLevelEndsItInSlowMotion) {
    GameConstants::currentLevel = 0;
    manager->SetLevelType(1);
    manager->SetEnemiesToKill(5);
    frames(1);
    EXPECT_EQ(bar(), "0/5");
    for (int i = 0; i < 4; ++i) manager->EnemyKilled();
    frames(1);
    EXPECT_EQ(bar(), "4/5");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    // The store is global and may already hold coins, so the reward is measured as a difference.
    const int coinsBefore = KeyValueStore::global().getInt("coins", 0);
    manager->EnemyKilled();
    // No frame has run since the kill, so the slowdown must happen inside EnemyKilled itself.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    frames(1);
    EXPECT_EQ(bar(), "5/5");
    // Times here add up from the fifth kill: the scale is 0.6 at 0.25 s and back to 1 by 2.35 s,
    // and the dialogue opens between 2.35 s and 2.55 s. All of it is game time, so the slow motion
    // stretches the real wait.
    gameSeconds(0.25);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.6f);
    gameSeconds(2.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(completeDialog->activeSelf()) << "2.35 s in: not yet";
    gameSeconds(0.2);
    EXPECT_TRUE(completeDialog->activeSelf());
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), coinsBefore + 150);
    const int coins = KeyValueStore::global().getInt("coins", 0);
    // The counter keeps running past the goal and the bar shows 6/5, but the ending must start
    // only at the moment the goal is reached.
    manager->EnemyKilled();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "a sixth kill slows nothing";
    gameSeconds(3.0);
    EXPECT_EQ(bar(), "6/5");
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), coins) << "and pays nothing again";
}

// One level setup and a number of kills, with the state expected once the ending has had time to
// play out.
struct TallyCase {
    const char* name;
    int level;
    int type;
    int count;
    int kills;
    const char* barAfter; // nullptr: the bar is left alone
    bool completes;
    float healthAfter;     // the robot starts at 50 of 100
    // Can be lower than the number of kills, because a special level without a fixed count starts
    // again at zero after each full count.
    int killedSoFarAfter;
    int fixedCount = 0; // the count the level's record announced (special levels)
};

class Tally : public Weapons, public ::testing::WithParamInterface<TallyCase> {};

TEST_P(Tally, CountsKillsByTheLevelsRule) {
    const TallyCase& c = GetParam();
    GameConstants::currentLevel = c.level;
    // Starting at half leaves room for two heals of 20 (50 to 90), so a cap at full health cannot
    // hide a missing or extra one.
    extension->healthLeft = 50.0f;
    manager->SetLevelType(c.type);
    manager->totalEnemiesToKill = c.count;
    if (c.fixedCount > 0) {
        GameObject* levels = scene->createObject("LevelHandler");
        // The handler stays inactive: it serves only as the holder of criminalsToKill, which the
        // manager reads.
        levels->setActive(false);
        auto* handler = levels->addComponent<LevelHandler>();
        handler->criminalsToKill = c.fixedCount;
        manager->levelHandler = handler;
    }
    // A marker that no count can produce, so a bar left alone can be told from one rewritten with
    // the same numbers.
    enemyText->text = "-";
    for (int i = 0; i < c.kills; ++i) manager->EnemyKilled();
    // Longer than the roughly 2.5 s an ending takes, so a closed dialogue means no completion, and
    // the time scale must be back at 1.
    gameSeconds(3.0);
    EXPECT_EQ(bar(), c.barAfter ? c.barAfter : "-");
    EXPECT_EQ(completeDialog->activeSelf(), c.completes);
    EXPECT_FLOAT_EQ(extension->healthLeft, c.healthAfter);
    EXPECT_EQ(manager->enemiesKilledSoFar, c.killedSoFarAfter);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// With 9 kills against a count of 4, the fourth and the eighth each heal 20 and reset the counter,
// giving health 90 and one kill left over. The lambda uses the case name as the test name, so
// GoogleTest needs it to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, Tally, ::testing::Values(
    TallyCase{"shooting_level_full_count", 0, 1, 5, 5, "5/5", true, 50, 5},
    TallyCase{"shooting_level_short_of_it", 0, 1, 5, 4, "4/5", false, 50, 4},
    TallyCase{"dual_level_only_updates_the_bar", 3, 3, 5, 5, "5/5", false, 50, 5},
    TallyCase{"special_level_heals_twenty_and_starts_over", 13, 1, 4, 4, nullptr, false, 70, 0},
    TallyCase{"special_level_every_full_count_heals", 13, 1, 4, 9, nullptr, false, 90, 1},
    TallyCase{"level_seventeen_heals_ten", 17, 1, 4, 4, nullptr, false, 60, 0},
    TallyCase{"special_level_with_a_fixed_count_ends_on_its_last_kill", 13, 1, 6, 6, "6/6", true, 50, 6, 6},
    TallyCase{"special_level_with_a_fixed_count_short_of_it", 13, 1, 6, 5, "5/6", false, 50, 5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, JetKillsReachTheLiveManager) {
    GameConstants::currentLevel = 6;
    // Two are needed, so the single jet kill raises the counter without also finishing the level.
    manager->totalEnemiesToKill = 2;
    // Raising the static event, with no call on the manager, shows that the manager is subscribed
    // to it.
    EnemyDead::PlaneDowned.raise();
    EXPECT_EQ(manager->enemiesKilledSoFar, 1);
}

TEST_F(Weapons, AnEnemysDeathIsCountedOnceThroughTheKit) {
    GameConstants::currentLevel = 0;
    manager->totalEnemiesToKill = 5;
    // A bullet does 3 to 7 damage, so 10 health lasts two to four hits: three of the weakest do
    // only 9. Four calls therefore kill it for certain, and with stronger rolls the later ones
    // land on a body that must not be counted again.
    auto* damage = enemy({0, 1.2f, 20}, 10.0f)->getComponent<kits::EnemyDamage>();
    manager->GunBulletsFired(&damage->gameObject());
    manager->GunBulletsFired(&damage->gameObject());
    manager->GunBulletsFired(&damage->gameObject());
    manager->GunBulletsFired(&damage->gameObject());
    EXPECT_TRUE(damage->isDead());
    EXPECT_EQ(manager->enemiesKilledSoFar, 1);
}

// ---- mini-guns ----

TEST_F(Weapons, EachBulletHitDoesAWholeThreeToSeven) {
    // 400 hits take at most 2800, so the target survives them all. Whole numbers of this size are
    // exact in a float, so the subtraction below adds no error.
    GameObject* e = enemy({0, 1.2f, 20}, 1e6f);
    auto* damage = e->getComponent<kits::EnemyDamage>();
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        const float before = damage->health;
        manager->GunBulletsFired(e);
        const float dealt = before - damage->health;
        // Checked before the cast to int, which would silently drop a fraction.
        ASSERT_EQ(dealt, std::floor(dealt));
        seen.insert(static_cast<int>(dealt));
    }
    // Comparing whole sets checks both directions: nothing outside 3 to 7 occurred, and each of
    // the five values did.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7}));
}

TEST_F(Weapons, HoldingFireOnAnEnemyHitsItEveryFramePerGunAndReleasingStopsAtOnce) {
    GameObject* e = enemy({0, 1.2f, 20});
    int reports = 0;
    // The event is static and the lambda refers to locals of this test, so the subscription must
    // end before they go out of scope.
    MiniGun_FireScript_Handler::GunBulletsFired.subscribe(this, [&](GameObject* hitEnemy) { reports += hitEnemy == e; });
    frames(2);
    EXPECT_TRUE(redCrossHair->activeSelf()) << "an enemy on the line lights the crosshair before firing";
    EXPECT_EQ(reports, 0);

    manager->OnFirePressed(true);
    frames(10);
    // Ten frames with two guns, one report per gun per frame.
    EXPECT_EQ(reports, 20);
    EXPECT_TRUE(gun1->firing && gun2->firing);
    EXPECT_TRUE(sound->miniGunFireSound->isPlaying());
    EXPECT_TRUE(gun1->pst->isEmitting());
    EXPECT_TRUE(gun1->miniGun_FrontSideRotator->transform().getChild(0).gameObject().getComponent<MeshRenderer>()->enabled());
    // Twenty hits of at least 3 take 60 or more, leaving at most 9940. The added 1 puts the limit
    // at 9941, clear of that boundary.
    EXPECT_LT(e->getComponent<kits::EnemyDamage>()->health, 10000.0f - 20 * 3 + 1);

    manager->OnFirePressed(false);
    frames(1);
    // Still 20 after a further frame, so neither gun got in another shot after the release.
    EXPECT_EQ(reports, 20);
    EXPECT_FALSE(gun1->firing || gun2->firing);
    EXPECT_TRUE(gun1->stopping && gun2->stopping);
    EXPECT_FALSE(sound->miniGunFireSound->isPlaying());
    EXPECT_FALSE(gun1->pst->isEmitting() || gun2->pst->isEmitting());
    EXPECT_FALSE(gun1->miniGun_FrontSideRotator->transform().getChild(0).gameObject().getComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(gun1->newTarget);
    MiniGun_FireScript_Handler::GunBulletsFired.unsubscribe(this);
}

TEST_F(Weapons, AGunLocksOntoTheEnemyItHitsAndAimsAtItsAimPoint) {
    // Straight ahead of gun1. The other gun's line lies 3 m to the side, outside the 1.8 radius,
    // so the lock examined here is gun1's own.
    GameObject* e = enemy({1.5f, 1.2f, 20});
    manager->OnFirePressed(true);
    frames(3);
    ASSERT_TRUE(gun1->newTarget);
    EXPECT_EQ(gun1->newTarget.get(), &e->transform().getChild(1).gameObject());
    // The enemy steps aside; the mount follows its aim point.
    e->transform().setPosition({4.0f, 1.2f, 20});
    frames(2);
    const glm::vec3 toAim = glm::normalize(gun1->newTarget->transform().position() - gun1->transform().position());
    // 0.9999 is the cosine of about 0.8 degrees. The enemy moved 2.5 m sideways at 20 m, roughly 7
    // degrees, so a gun that had not followed would score near 0.992 and fail.
    EXPECT_GT(glm::dot(gun1->transform().forward(), toAim), 0.9999f);
}

TEST_F(Weapons, TheLockEndsWhenItsEnemyIsKilledElsewhere) {
    GameObject* e = enemy({1.5f, 1.2f, 20});
    manager->OnFirePressed(true);
    frames(3);
    // Establishes the lock first, so an empty target later means it was released and not that it
    // was never taken.
    ASSERT_TRUE(gun1->newTarget);
    // A rocket (or the other gun) finishes it: the gun lets go instead of holding on the body.
    e->getComponent<kits::EnemyDamage>()->TakeDamage(1e6f);
    frames(1);
    EXPECT_FALSE(gun1->newTarget);
    EXPECT_FLOAT_EQ(gun1->healthOfEnemy, 0.0f);
}

TEST_F(Weapons, RoundsIntoAWallSparkLeaveTheNewestScorchMarksAndTracersEndThere) {
    GameObject* wall = scene->createObject("Wall");
    wall->transform().setPosition({0, 1.2f, 20.5f}); // its face at z = 20
    wall->addComponent<BoxCollider>()->size = {20, 6, 1};
    GameObject* mark = scene->createObject("Mark");
    // Kept inactive so that, like the missile template, it is not counted among the marks found by
    // tag.
    mark->setActive(false);
    mark->setTag("Decal");
    mark->addComponent<MeshRenderer>()->mesh = "quad";
    // Only gun1 gets a decal, so the marks counted below come from one gun and its own limit of 3.
    gun1->bulletDecal = mark;
    gun1->maxDecals = 3;
    manager->OnFirePressed(true);
    gameSeconds(1.0);
    const auto marks = GameObject::findGameObjectsWithTag("Decal");
    ASSERT_EQ(marks.size(), 3u) << "the oldest are taken away";
    for (GameObject* m : marks) {
        EXPECT_NEAR(m->transform().position().z, 20.0f, 0.05f) << "on the face, just off it";
        EXPECT_GT(m->transform().forward().z, 0.99f) << "its quad shows toward the gun";
    }
    ParticleSystem* tracer = gun1->pst.get();
    ASSERT_TRUE(tracer);
    // Longest lifetime times highest speed is the farthest a tracer can travel, and the wall's
    // face is 20 m away.
    EXPECT_LE(tracer->lifetime.y * tracer->speed.y, 20.0f) << "tracers die at the wall";
    manager->OnFirePressed(false);
    wall->setActive(false);
    gameSeconds(0.2);
    const size_t before = GameObject::findGameObjectsWithTag("Decal").size();
    manager->OnFirePressed(true);
    gameSeconds(0.5);
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Decal").size(), before) << "nothing struck, nothing marked";
    EXPECT_GT(tracer->lifetime.y * tracer->speed.y, 30.0f) << "open sky: full length again";
}

struct AssistCase {
    const char* name;
    float assistAngle;
    bool aimsAtEnemy;
};

class AimAssist : public Weapons, public ::testing::WithParamInterface<AssistCase> {};

// The camera looks 3 degrees to the left of an enemy 30 m away: with the help on, the gun takes
// the enemy; without it, the gun follows the camera's own line.
TEST_P(AimAssist, TheGunAimsWhereTheCameraLooksOrAtAnEnemyCloseToIt) {
    const AssistCase& c = GetParam();
    GameObject* e = enemy({0, 1.2f, 30});
    GameObject* camera = scene->createObject("Camera");
    // The same height as the enemy's aim point (1.2 + 0.35), which leaves only the 3 degree turn
    // between the view and the enemy. An assist angle of 8 covers that, 2 does not, and 0 turns
    // the help off.
    camera->transform().setPosition({0, 1.55f, 0});
    camera->transform().setEulerAngles({0, -3, 0});
    gun1->aimCamera = camera;
    gun1->aimAssistAngle = c.assistAngle;
    frames(2);
    const glm::vec3 aim = e->transform().getChild(1).position();
    const glm::vec3 toEnemy = glm::normalize(aim - gun1->transform().position());
    // From x 1.5 the gun already has to turn about 2.9 degrees left to face the enemy at x 0, so a
    // left turn alone would not tell the two outcomes apart. This strict alignment check does.
    EXPECT_EQ(glm::dot(gun1->transform().forward(), toEnemy) > 0.9999f, c.aimsAtEnemy);
    if (!c.aimsAtEnemy) {
        EXPECT_LT(gun1->transform().forward().x, 0.0f) << "it turns left with the camera";
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, AimAssist, ::testing::Values(
    AssistCase{"help_within_its_angle", 8.0f, true},
    AssistCase{"help_narrower_than_the_miss", 2.0f, false},
    AssistCase{"help_off", 0.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An obstacle layout and the name of the object the gun's line has to strike in it.
struct AimLineCase {
    const char* name;
    float wallAt;   // z of a wall across both lines; 0: none
    float aimAbove; // the enemy's aim point above its middle
    const char* struck;
};

class AimLine : public Weapons, public ::testing::WithParamInterface<AimLineCase> {};

// The aim line is cast to the point the gun was turned to first; what it strikes must be the
// nearest thing on the whole line all the same, nearer than that point or beyond it.
TEST_P(AimLine, StrikesTheNearestThingOnTheWholeLine) {
    const AimLineCase& c = GetParam();
    GameObject* e = enemy({0, 1.2f, 20});
    // Raised by 3.0, the aim point sits above the 1.8 sphere, so a line through it clears the
    // enemy and carries on to whatever is behind.
    e->transform().getChild(1).setLocalPosition({0, c.aimAbove, 0});
    if (c.wallAt > 0.0f) {
        GameObject* wall = scene->createObject("Wall");
        wall->transform().setPosition({0, 5, c.wallAt});
        wall->addComponent<BoxCollider>()->size = {20, 20, 1};
    }
    GameObject* camera = scene->createObject("Camera");
    camera->transform().setPosition({0, 1.55f, 0});
    gun1->aimCamera = camera;
    // Wide enough for the raised aim point, which lies 2.65 m above the camera at 20 m, about 7.5
    // degrees. With a narrower angle the gun would not turn to it and the third case would test
    // nothing.
    gun1->aimAssistAngle = 15.0f;
    frames(3);
    const glm::vec3 aim = e->transform().getChild(1).position();
    ASSERT_GT(glm::dot(gun1->transform().forward(), glm::normalize(aim - gun1->transform().position())), 0.9999f) << "turned to the enemy";
    RaycastHit whole;
    // A single cast from the start point to the first child, AimEnd, serves as the reference that
    // the gun's own hit must match in collider, distance and point.
    ASSERT_TRUE(Physics::linecast(gun1->startPosition.get()->transform().position(), gun1->transform().getChild(0).position(), whole));
    ASSERT_TRUE(gun1->hit.collider);
    EXPECT_EQ(gun1->hit.collider->gameObject().name(), c.struck);
    EXPECT_EQ(gun1->hit.collider, whole.collider);
    EXPECT_NEAR(gun1->hit.distance, whole.distance, 1e-3f);
    EXPECT_LT(glm::distance(gun1->hit.point, whole.point), 1e-3f);
}

// The wall at 12 has its face at 11.5, well before the enemy, yet the gun must still be turned to
// the enemy. The wall at 35 is reached by the line passing over the enemy, beyond the point aimed
// at.
INSTANTIATE_TEST_SUITE_P(Obstacles, AimLine, ::testing::Values(
    AimLineCase{"the_enemy_it_aims_at", 0.0f, 0.35f, "Criminal"},
    AimLineCase{"a_wall_before_the_enemy", 12.0f, 0.35f, "Wall"},
    AimLineCase{"a_wall_past_the_point_aimed_at", 35.0f, 3.0f, "Wall"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, SomethingElseOnTheLineTurnsTheCrosshairOff) {
    GameObject* e = enemy({0, 1.2f, 20});
    frames(2);
    ASSERT_TRUE(redCrossHair->activeSelf());
    e->setActive(false);
    // The wall takes the enemy's place so that the lines still strike something: the crosshair has
    // to depend on what is struck and not on there being a hit.
    GameObject* wall = scene->createObject("Wall");
    wall->transform().setPosition({0, 1, 10});
    wall->addComponent<BoxCollider>()->size = {10, 4, 0.5f};
    frames(2);
    EXPECT_FALSE(redCrossHair->activeSelf());
}

TEST_F(Weapons, OnceTheLevelIsWonTheGunsAreSilent) {
    enemy({0, 1.2f, 20});
    // Opens the dialogue directly, so the result does not depend on the tally. An enemy on the
    // line and a pressed trigger would otherwise start the sound.
    hud->ShowLevelCompleteDialogue();
    manager->OnFirePressed(true);
    frames(5);
    EXPECT_FALSE(sound->miniGunFireSound->isPlaying());
}

// How long fire is held and whether the guns may start; together the cases place the opening delay
// between 0.6 s and 0.8 s.
struct FireCase {
    const char* name;
    double holdSeconds;
    bool fired;
    int presses = 1; // a second press before the release (a pad and a key at once)
};

class FireDelay : public Weapons, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireDelay, TheGunsFireOnlyOnceTheBarrelsHaveOpened) {
    const FireCase& c = GetParam();
    bool everFired = false;
    // Repeated presses get a single release below, which must cancel every start still pending and
    // not just the latest.
    for (int i = 0; i < c.presses; ++i) manager->OnFireDown();
    const double until = Time::time() + c.holdSeconds;
    while (Time::time() < until) {
        engine.frame(1.0 / 60);
        // Remembered across frames, because the flag itself may drop again when fire is released.
        everFired = everFired || gun1->gunStartFiring;
    }
    manager->OnFireUp();
    // A full second after the release gives a start that was not cancelled time to show itself.
    frames(60);
    everFired = everFired || gun1->gunStartFiring || gun2->gunStartFiring;
    EXPECT_EQ(everFired, c.fired);
}

INSTANTIATE_TEST_SUITE_P(Holds, FireDelay, ::testing::Values(
    FireCase{"released_within_the_delay", 0.6, false},
    FireCase{"held_past_it", 0.8, true},
    FireCase{"pressed_twice_and_released_within_the_delay", 0.6, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- rocket launcher and missile ----

TEST_F(Weapons, ARocketLocksItsButtonForTenSeconds) {
    std::vector<bool> states;
    LauncherMechanics_Handler::SetRocketButton.subscribe(this, [&](bool on) { states.push_back(on); });
    manager->OnRocketFirePressed();
    EXPECT_FALSE(rocketButton->isInteractable());
    EXPECT_TRUE(sound->rocketFireSound->isPlaying());
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Rocket").size(), 0u) << "the missile leaves a frame later";
    frames(1);
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Rocket").size(), 1u);
    // With the frame above this is just over 9.9 s since the press, still locked; another 0.2 s
    // passes the ten second mark.
    gameSeconds(9.9);
    EXPECT_FALSE(rocketButton->isInteractable());
    EXPECT_EQ(states, std::vector<bool>{false});
    gameSeconds(0.2);
    EXPECT_TRUE(rocketButton->isInteractable());
    // The recorded list shows that the event was raised exactly twice, once off and once on, with
    // no repeats in between.
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    EXPECT_FALSE(sound->playRocketSoundOnce) << "the next rocket is heard again";
    LauncherMechanics_Handler::SetRocketButton.unsubscribe(this);
}

// The robot turned into a vehicle while firing and just after a rocket: the loop sound and the
// flash stop with it, the guns wait for a new press, and the rocket button still comes back.
TEST_F(Weapons, PuttingTheRobotAwayStopsItsGunsAndStillRearmsTheRocket) {
    enemy({0, 1.2f, 20});
    frames(2);
    manager->OnRocketFirePressed();
    manager->OnFirePressed(true);
    frames(3);
    ASSERT_TRUE(sound->miniGunFireSound->isPlaying());
    // Fire is still held at this point and no release is sent, so the sound, the flash and the
    // firing flags must be cleared by the robot's deactivation.
    robot->setActive(false);
    frames(1);
    EXPECT_FALSE(sound->miniGunFireSound->isPlaying());
    EXPECT_FALSE(gun1->gunStartFiring || gun2->gunStartFiring);
    EXPECT_FALSE(gun1->miniGun_FrontSideRotator->transform().getChild(0).gameObject().getComponent<MeshRenderer>()->enabled());
    // The robot stays inactive for the whole wait, so the rearming cannot depend on anything that
    // runs only while it is active.
    gameSeconds(10.1);
    EXPECT_TRUE(rocketButton->isInteractable());
    robot->setActive(true);
    frames(2);
    EXPECT_FALSE(sound->miniGunFireSound->isPlaying()) << "no fire until pressed again";
}

// With a vehicle on screen FIRE and ROCKET go to its guns; the robot's stay silent.
TEST_F(Weapons, FireAndRocketDriveTheVehicleOnScreen) {
    GameObject* e = enemy({0, 1.2f, 30}, 60.0f);
    GameObject* bike = scene->createObject("Bike");
    bike->transform().setPosition({0, 0, 5});
    auto* guns = scene->createObject("Guns", bike)->addComponent<BikeGun>();
    GameObject* flash = scene->createObject("MuzzleFlash", &guns->gameObject());
    auto* flashMesh = flash->addComponent<MeshRenderer>();
    flashMesh->setEnabled(false);
    auto* flashBurst = flash->addComponent<ParticleSystem>();
    flashBurst->applyPreset("muzzle_flash");
    // With no continuous emission, particles found later can only have come from a shot.
    flashBurst->rateOverTime = 0.0f;
    guns->muzzleFlashes = {flash};
    // With the robot put away and this bike active, the manager has to pass both buttons on to the
    // guns found on it.
    manager->groundBike = bike;
    robot->setActive(false);
    frames(1);

    manager->OnFirePressed(true);
    frames(1);
    EXPECT_TRUE(flashMesh->enabled()) << "lit at the first shot";
    EXPECT_GT(flashBurst->particleCount(), 0u);
    gameSeconds(0.5);
    EXPECT_TRUE(guns->firing());
    EXPECT_FALSE(gun1->gunStartFiring || gun2->gunStartFiring);
    EXPECT_LT(e->getComponent<kits::EnemyDamage>()->health, 60.0f);
    manager->OnFirePressed(false);
    EXPECT_FALSE(guns->firing());
    frames(6);
    EXPECT_FALSE(flashMesh->enabled()) << "a flash per shot, out once the guns stop";

    manager->OnRocketFirePressed();
    EXPECT_FALSE(guns->rocketReady());
    EXPECT_TRUE(rocketButton->isInteractable()) << "the robot's launcher is not used";
    gameSeconds(1.0);
    EXPECT_TRUE(e->getComponent<kits::EnemyDamage>()->isDead());
    EXPECT_FALSE(guns->Rocket()) << "locked while rearming";
    // Brings the total to 10.1 s since the rocket left, just past its rearming time. The refused
    // call above must not have restarted the wait.
    gameSeconds(9.1);
    EXPECT_TRUE(guns->rocketReady());
}

// The jet level: the robot is put away and the jet is no vehicle of the manager's. Its ROCKET
// button fires the jet's own rockets; the robot's launcher, inactive with it, is left alone.
TEST_F(Weapons, RocketWithTheRobotPutAwayAndNoVehicleLeavesTheLauncherAlone) {
    robot->setActive(false);
    frames(1);
    // Empties the log so that a "routine not started" line found below can only stem from this
    // press.
    log::clearLines();
    manager->OnRocketFirePressed();
    frames(2);
    EXPECT_TRUE(rocketButton->isInteractable());
    EXPECT_TRUE(GameObject::findGameObjectsWithTag("Rocket").empty());
    for (const std::string& line : log::lines()) EXPECT_EQ(line.find("routine not started"), std::string::npos) << line;
}

// Copies the missile and activates it, since the template is inactive, without going through the
// launcher, so no button is locked. The quaternion is given w first and means no rotation. The
// returned component belongs to the copy in the scene.
HomingMissile_Launcher* launch(Scene& scene, GameObject& original, glm::vec3 at) {
    GameObject* m = scene.instantiate(original, at, glm::quat(1, 0, 0, 0));
    m->setActive(true);
    return m->getComponent<HomingMissile_Launcher>();
}

TEST_F(Weapons, TheMissileTakesTheNearestEnemyAndTheFirstOfATie) {
    const glm::vec3 from = launcher->transform().position();
    GameObject* far = enemy(from + glm::vec3(0, 0, 30));
    // The two side enemies are equally far from the missile, about 10.05 m, and the third is 29 m
    // away. The one created first must win the tie.
    GameObject* nearA = enemy(from + glm::vec3(10, 0, 0));
    GameObject* nearB = enemy(from + glm::vec3(-10, 0, 0));
    (void)far;
    (void)nearB;
    HomingMissile_Launcher* m = launch(*scene, *missileTemplate, from + glm::vec3(0, 0, 1));
    // Gives the fresh copy a frame to start up before it is asked to pick a target.
    frames(1);
    m->fireRocket();
    EXPECT_TRUE(m->enemyFound);
    EXPECT_EQ(m->closestTarget.get(), nearA);
}

TEST_F(Weapons, WithNoEnemyTheMissileGoesForTheDistraction) {
    GameObject* distraction = scene->createObject("Distraction");
    distraction->setTag("RocketDistraction");
    HomingMissile_Launcher* m = launch(*scene, *missileTemplate, {0, 4, 1});
    frames(1);
    m->fireRocket();
    EXPECT_FALSE(m->enemyFound);
    EXPECT_EQ(m->closestTarget.get(), distraction);
}

TEST_F(Weapons, AnEnemyGoneBeforeLaunchIsPassedOver) {
    const glm::vec3 from = launcher->transform().position();
    GameObject* first = enemy(from + glm::vec3(0, 0, 30));
    GameObject* second = enemy(from + glm::vec3(0, 0, 5));
    HomingMissile_Launcher* m = launch(*scene, *missileTemplate, from + glm::vec3(0, 0, 1));
    frames(1);
    // The nearer enemy is present for the missile's first frame and gone before firing, so a
    // choice made or kept from that frame would point at a destroyed object.
    scene->destroy(second);
    frames(1);
    m->fireRocket();
    EXPECT_EQ(m->closestTarget.get(), first);
}

TEST_F(Weapons, AMissileThatReachesAnEnemyKillsItAndIsRemoved) {
    GameConstants::currentLevel = 0;
    manager->totalEnemiesToKill = 5;
    GameObject* explosion = scene->createObject("Explosion");
    explosion->setActive(false);
    // Set on the template, so the copy the launcher makes carries it along. The blast that appears
    // is in turn a copy, hence the "(Clone)" name searched for below.
    missileTemplate->getComponent<HomingMissile_Launcher>()->explosion = explosion;
    GameObject* e = enemy(launcher->transform().position() + glm::vec3(0, -2, 25), 250.0f);
    int reports = 0;
    HomingMissile_Launcher::RocketFired.subscribe(this, [&](GameObject* hit, HomingMissile_Launcher*) { reports += hit == e; });
    manager->OnRocketFirePressed();
    frames(2);
    std::vector<GameObject*> missiles = GameObject::findGameObjectsWithTag("Rocket");
    ASSERT_EQ(missiles.size(), 1u);
    // The missile is destroyed during the test. A Ref then tests false, where a plain pointer
    // would be left dangling.
    Ref<GameObject> missile = missiles[0];
    auto* homing = missile->getComponent<HomingMissile_Launcher>();
    // Calls the missile's two launch steps by hand instead of waiting for them to come about in
    // the course of the flight.
    homing->fireRocket();
    homing->onCompletePart1();
    gameSeconds(1.5);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(e->getComponent<kits::EnemyDamage>()->isDead());
    // Losing the "Enemy" tag takes the dead body out of later searches by that tag.
    EXPECT_EQ(e->tag(), "Untagged");
    EXPECT_EQ(manager->enemiesKilledSoFar, 1);
    EXPECT_FALSE(missile) << "the manager removes a missile that hit an enemy at once";
    EXPECT_EQ(scene->find("Explosion(Clone)") != nullptr, true);
    gameSeconds(5.0);
    EXPECT_EQ(scene->find("Explosion(Clone)"), nullptr) << "the blast clears after 5 s";
    HomingMissile_Launcher::RocketFired.unsubscribe(this);
}

TEST_F(Weapons, AMissileIntoTheGroundExplodesWithoutAReport) {
    GameObject* ground = scene->createObject("Ground");
    // Centred half a metre down and 1 m thick, so its top is at y 0.
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {200, 1, 200};
    GameObject* distraction = scene->createObject("Distraction");
    distraction->setTag("RocketDistraction");
    // Below the ground's surface, so a missile heading for it from y 4 must meet the ground first;
    // on a straight path that happens four fifths of the way, near z 32.
    distraction->transform().setPosition({0, -1, 40});
    int reports = 0;
    HomingMissile_Launcher::RocketFired.subscribe(this, [&](GameObject*, HomingMissile_Launcher*) { ++reports; });
    HomingMissile_Launcher* m = launch(*scene, *missileTemplate, {0, 4, 2});
    Ref<GameObject> missile = &m->gameObject();
    frames(1);
    m->fireRocket();
    m->onCompletePart1();
    gameSeconds(1.5);
    // Unlike a hit on an enemy, an impact on the ground leaves the missile object in place but
    // hidden, and it is removed only during the following 5 s.
    ASSERT_TRUE(missile);
    EXPECT_FALSE(m->followTarget);
    EXPECT_FALSE(m->getComponent<MeshRenderer>()->enabled()) << "the missile is hidden at impact";
    EXPECT_FALSE(m->transform().getChild(0).gameObject().activeSelf());
    EXPECT_EQ(reports, 0);
    gameSeconds(5.0);
    EXPECT_FALSE(missile);
    HomingMissile_Launcher::RocketFired.unsubscribe(this);
}

} // namespace
} // namespace iw::game
