#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyDamage.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace iw::kits {
namespace {

// Stands in for the game's sound manager: counts the cues the kit sends by name, and where.
class CueCounter : public Component {
public:
    // Static so that tests can read it without finding the component, which also means the fixture
    // has to clear it. Reading a cue that was never played adds it with a count of 0.
    static inline std::map<std::string, int> heard;
    static inline std::vector<glm::vec3> places;
    void PlayBlastSoundAt(const glm::vec3& at) { count("PlayBlastSound", at); }
    void PlayEnemyDieSoundAt(const glm::vec3& at) { count("PlayEnemyDieSound", at); }
    void PlayEnemyFireSoundAt(const glm::vec3& at) { count("PlayEnemyFireSound", at); }

private:
    // Cues are stored without the "At" of the method names, so tests look up "PlayBlastSound" and
    // not "PlayBlastSoundAt".
    void count(const char* cue, const glm::vec3& at) {
        ++heard[cue];
        places.push_back(at);
    }
};
// Initialised before the tests start, so that the operations can already be found by name when the
// kit first plays a cue.
const auto cueReg = registerComponent<CueCounter>("EnemyTestCueCounter", [](TypeBuilder<CueCounter>& t) {
    t.op("PlayBlastSoundAt", &CueCounter::PlayBlastSoundAt)
        .op("PlayEnemyDieSoundAt", &CueCounter::PlayEnemyDieSoundAt)
        .op("PlayEnemyFireSoundAt", &CueCounter::PlayEnemyFireSoundAt);
});

class Enemies : public ::testing::Test {
protected:
    Enemies() {
        Time::reset();
        // A fixed seed makes chance-driven behaviour repeat from run to run.
        Random::seed(7);
        CueCounter::heard.clear();
        CueCounter::places.clear();
        engine.addSystem(&physics);
        scene = &engine.loadSceneNow("enemies");
        scene->createObject("SoundManager")->addComponent<CueCounter>();
        kills = 0;
        hits.clear();
        // Both signals are static and both callbacks capture this, so the destructor has to
        // unsubscribe them.
        EnemyDamage::EnemyKilled.subscribe(this, [this] { ++kills; });
        EnemyAttack::ConsumePlayerHealth.subscribe(this, [this](float d) { hits.push_back(d); });
    }
    ~Enemies() override {
        EnemyDamage::EnemyKilled.unsubscribe(this);
        EnemyAttack::ConsumePlayerHealth.unsubscribe(this);
        // The switch is shared by all enemies in the process; left on, it would silence those of
        // the next test.
        EnemyAI::setAllHoldFire(false);
        // physics is declared after engine and so is destroyed first; the engine must have let go
        // of it by then.
        engine.removeSystem(&physics);
    }

    // A criminal as the prefab builds one: capsule, hit points, gun with tracer, and a brain.
    GameObject* criminal(glm::vec3 at, bool withBrain = true) {
        GameObject* e = scene->createObject("Criminal");
        // Kept inactive while it is put together, so that its components come alive with the
        // muzzle and tracer already assigned.
        e->setActive(false);
        e->setTag("Enemy");
        e->transform().setPosition(at);
        // Callers place it at a height of 0.9, half of these 1.8, so that its feet touch the
        // ground.
        e->addComponent<CapsuleCollider>()->height = 1.8f;
        e->addComponent<EnemyDamage>()->health = 100.0f;
        GameObject* muzzle = scene->createObject("Muzzle", e);
        muzzle->transform().setLocalPosition({0.3f, 0.5f, 0.8f});
        auto* tracer = muzzle->addComponent<ParticleSystem>();
        tracer->applyPreset("tracer");
        // The tracer emits nothing by itself, so any particles seen later come from a shot.
        tracer->rateOverTime = 0.0f;
        auto* attack = e->addComponent<EnemyAttack>();
        attack->muzzle = muzzle;
        attack->tracer = tracer;
        if (withBrain) e->addComponent<EnemyAI>();
        e->setActive(true);
        return e;
    }
    GameObject* player(glm::vec3 at) {
        GameObject* p = scene->createObject("Robot");
        p->setTag("Player");
        p->transform().setPosition(at);
        auto* body = p->addComponent<CapsuleCollider>();
        body->height = 4.6f;
        body->radius = 0.9f;
        // Half of the 4.6 height, which puts the object's position at the feet. The body spans 0
        // to 4.6, and the chest height of 2.4 used as an aim lies inside it.
        body->center = {0.0f, 2.3f, 0.0f};
        return p;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    // Rounds to whole frames: 0.5 s gives 30.5, cut to 30.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    // Ignores height, because a criminal's position is at its middle and the player's at its feet.
    static float flatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

    Engine engine;
    PhysicsWorld physics;
    Scene* scene = nullptr;
    int kills = 0;
    std::vector<float> hits;
};

// A series of hits on an enemy of 100 health and what should remain: the number of kills, 0 or 1,
// and the health left.
struct DamageCase {
    const char* name;
    std::vector<float> hits;
    bool ragdoll;
    int kills;
    float healthLeft;
};

class EnemyDeath : public Enemies, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(EnemyDeath, DiesOnceWhenItsHitPointsRunOut) {
    const DamageCase& c = GetParam();
    GameObject* e = criminal({0, 0.9f, 0}, false);
    auto* damage = e->getComponent<EnemyDamage>();
    damage->ragdoll = c.ragdoll;
    // The loop does not stop at death, so the rows with hits left over also check that a corpse is
    // not killed twice.
    for (float h : c.hits) damage->ApplyDamage(h, glm::vec3(0.0f), glm::vec3(0.0f), nullptr, true, false, nullptr, glm::vec3(0.0f));
    EXPECT_EQ(kills, c.kills);
    EXPECT_EQ(damage->isDead(), c.kills == 1);
    EXPECT_FLOAT_EQ(damage->health, c.healthLeft);
    // Death takes the Enemy tag away, so a search by tag no longer finds the body.
    EXPECT_EQ(e->tag(), c.kills ? "Untagged" : "Enemy");
    EXPECT_EQ(CueCounter::heard["PlayBlastSound"], c.kills);
    EXPECT_EQ(CueCounter::heard["PlayEnemyDieSound"], c.kills && c.ragdoll ? 1 : 0);
}

// 40 + 35 + 25 = 100 kills exactly at zero, while 40 + 35 + 24 leaves 1 and life. A hit of 2000
// leaves 0, not a negative value. In the row with -50 only the 30 counts, giving 70.
INSTANTIATE_TEST_SUITE_P(Hits, EnemyDeath, ::testing::Values(
    DamageCase{"one_big_hit", {2000}, true, 1, 0},
    DamageCase{"hits_add_up_to_exactly_its_health", {40, 35, 25}, true, 1, 0},
    DamageCase{"short_of_its_health_it_lives", {40, 35, 24}, true, 0, 1},
    DamageCase{"hits_on_a_corpse_count_nothing", {150, 7, 2000}, true, 1, 0},
    DamageCase{"no_or_negative_damage_heals_nothing", {0, -50, 30}, true, 0, 70},
    DamageCase{"a_body_that_does_not_fall_only_blasts", {100}, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Enemies, AShotThatReachesThePlayerReportsItsDamageAndAWallStopsIt) {
    player({0, 0, 20});
    GameObject* e = criminal({0, 0.9f, 0}, false);
    auto* attack = e->getComponent<EnemyAttack>();
    // Takes chance out of the shot, so a miss can only mean that something was in the way.
    attack->hitChance = 1.0f;
    attack->damage = 2.5f;
    frames(2);
    const glm::vec3 chest{0, 2.4f, 20};
    EXPECT_TRUE(attack->Shoot(chest));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0], 2.5f);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], 1);
    ASSERT_EQ(CueCounter::places.size(), 1u);
    EXPECT_LT(glm::distance(CueCounter::places[0], e->transform().position()), 3.0f) << "heard at the shooter";
    EXPECT_GT(attack->tracer->particleCount(), 0u);

    GameObject* wall = scene->createObject("Wall");
    // Stands halfway and spans heights 0 to 4. A shot from the muzzle at 1.4 to the chest at 2.4
    // passes it at about 1.9, well inside.
    wall->transform().setPosition({0, 2, 10});
    wall->addComponent<BoxCollider>()->size = {10, 4, 0.5f};
    frames(2);
    EXPECT_FALSE(attack->Shoot(chest));
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], 2) << "every shot is heard, hit or not";
}

TEST_F(Enemies, ShotsThatGoWideNeverReportAHit) {
    player({0, 0, 20});
    auto* attack = criminal({0, 0.9f, 0}, false)->getComponent<EnemyAttack>();
    attack->hitChance = 0.0f;
    attack->missSpread = 5.0f; // the robot reaches 2.4 m either side of its chest
    frames(2);
    // A single miss would prove little, so fifty are fired; each must still be heard.
    for (int i = 0; i < 50; ++i) attack->Shoot({0, 2.4f, 20});
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], 50);
}

TEST_F(Enemies, ACriminalAloneStaysNearWhereItWasPlaced) {
    GameObject* e = criminal({10, 0.9f, 10});
    seconds(20);
    // Twenty seconds of wandering may not lead beyond the patrol radius around its starting place;
    // the 0.01 only absorbs rounding.
    EXPECT_LE(flatDistance(e->transform().position(), {10, 0.9f, 10}), e->getComponent<EnemyAI>()->patrolRadius + 0.01f);
    EXPECT_FLOAT_EQ(e->transform().position().y, 0.9f);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], 0);
}

TEST_F(Enemies, NoticingThePlayerItClosesInToRangeAndShoots) {
    GameObject* robot = player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 40});
    auto* ai = e->getComponent<EnemyAI>();
    e->getComponent<EnemyAttack>()->hitChance = 1.0f;
    seconds(6);
    EXPECT_EQ(ai->state(), EnemyAI::State::shoot);
    EXPECT_LE(flatDistance(e->transform().position(), robot->transform().position()), ai->attackRange + 0.01f);
    EXPECT_GT(CueCounter::heard["PlayEnemyFireSound"], 3);
    EXPECT_FALSE(hits.empty());
    // Facing the robot: its forward points back toward the origin.
    EXPECT_LT(e->transform().forward().z, -0.9f);
}

TEST_F(Enemies, BeyondNoticeRangeItIgnoresThePlayerUntilShot) {
    player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 80});
    auto* ai = e->getComponent<EnemyAI>();
    seconds(3);
    // It may still walk its round, so the distance can drop a little below 80, but not to that of
    // a chase.
    EXPECT_GT(flatDistance(e->transform().position(), {0, 0, 0}), 70.0f);
    EXPECT_NE(ai->state(), EnemyAI::State::chase);
    GameObject* robot = GameObject::findWithTag("Player");
    // Only 5 of its 100 health, so it survives. The robot's transform names the attacker, and
    // being hit is what starts the chase beyond notice range.
    e->getComponent<EnemyDamage>()->ApplyDamage(5, glm::vec3(0.0f), glm::vec3(0.0f), &robot->transform(), true, false,
                                                nullptr, glm::vec3(0.0f));
    seconds(1);
    EXPECT_EQ(ai->state(), EnemyAI::State::chase);
}

TEST_F(Enemies, TheDeadFallFlatAndShootNoMore) {
    player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 20});
    seconds(2);
    e->getComponent<EnemyDamage>()->TakeDamage(500);
    // Counted after the kill, so any later shot would come from a dead enemy.
    const int shotsBefore = CueCounter::heard["PlayEnemyFireSound"];
    seconds(3);
    EXPECT_EQ(e->getComponent<EnemyAI>()->state(), EnemyAI::State::dead);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], shotsBefore);
    EXPECT_NEAR(e->transform().position().y, 0.25f, 1e-4f);
    // Lying down: its up axis is now level with the ground.
    EXPECT_NEAR((e->transform().rotation() * glm::vec3(0, 1, 0)).y, 0.0f, 1e-3f);
    EXPECT_EQ(kills, 1);
}

TEST_F(Enemies, TheDeadFallAwayFromTheirKillerAndNoLongerStopShots) {
    GameObject* shooter = player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 20}, false);
    // The brain is added by hand so that its target can be named directly. The second criminal
    // gets none and therefore stays put at 24.
    e->addComponent<EnemyAI>()->target = shooter;
    GameObject* behind = criminal({0, 0.9f, 24}, false);
    frames(2);
    e->getComponent<EnemyDamage>()->ApplyDamage(500, glm::vec3(0.0f), glm::vec3(0.0f), &shooter->transform(), true, false,
                                                nullptr, glm::vec3(0.0f));
    seconds(2);
    // Away from the shooter (north) and knocked back, its head end pointing north as it lies.
    EXPECT_GT(e->transform().position().z, 20.3f);
    EXPECT_GT((e->transform().rotation() * glm::vec3(0, 1, 0)).z, 0.95f);
    RaycastHit hit;
    // The ray runs half a metre up along the line on which both criminals were placed. It starts
    // inside the player's own capsule, which must not be reported as the hit.
    ASSERT_TRUE(Physics::raycast({0, 0.5f, 0}, {0, 0, 1}, 50.0f, hit));
    EXPECT_EQ(hit.gameObject(), behind) << "the corpse in front shields nothing";
}

TEST_F(Enemies, HoldingFireStopsNoticingAndShootingUntilReleased) {
    GameObject* robot = player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 40});
    auto* ai = e->getComponent<EnemyAI>();
    EnemyAI::setAllHoldFire(true);
    seconds(5);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], 0);
    // While held it may only come as much closer as its patrol round allows.
    EXPECT_GT(flatDistance(e->transform().position(), robot->transform().position()), 40.0f - ai->patrolRadius - 0.01f);
    // Held mid-fight: it stops shooting and goes back to its round.
    EnemyAI::setAllHoldFire(false);
    // Released with the robot still 40 m or so away: six seconds are enough to notice it, run in
    // and start shooting.
    seconds(6);
    ASSERT_EQ(ai->state(), EnemyAI::State::shoot);
    EnemyAI::setAllHoldFire(true);
    const int shotsBefore = CueCounter::heard["PlayEnemyFireSound"];
    seconds(3);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], shotsBefore);
    EXPECT_NE(ai->state(), EnemyAI::State::shoot);
}

TEST_F(Enemies, APlayerThatIsGoneIsNotShotAt) {
    GameObject* robot = player({0, 0, 0});
    criminal({0, 0.9f, 20});
    seconds(2);
    // The robot is only switched off, so the object still exists; being inactive must be enough to
    // end the shooting.
    robot->setActive(false);
    const int shotsBefore = CueCounter::heard["PlayEnemyFireSound"];
    seconds(3);
    EXPECT_EQ(CueCounter::heard["PlayEnemyFireSound"], shotsBefore);
}

// Bodies animated by clips follow the gait: each change is called once, in the order it happens.
TEST_F(Enemies, EachChangeOfGaitIsCalledOnceRunningInThenStillToShoot) {
    player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 40}, false);
    // Switched off again before the brain is added, so that the listeners are in place before it
    // makes its first gait call.
    e->setActive(false);
    auto* ai = e->addComponent<EnemyAI>();
    std::vector<std::string> gaits;
    ai->onIdle.addListener(this, [&](const json&) { gaits.push_back("idle"); });
    ai->onWalk.addListener(this, [&](const json&) { gaits.push_back("walk"); });
    ai->onRun.addListener(this, [&](const json&) { gaits.push_back("run"); });
    e->setActive(true);
    seconds(6); // notices the robot at 40 m, runs into range and stands to shoot
    EXPECT_EQ(ai->state(), EnemyAI::State::shoot);
    // No walk or idle comes before the run, because the robot is noticed straight away, and no
    // call repeats while the gait stays the same.
    EXPECT_EQ(gaits, (std::vector<std::string>{"run", "idle"}));
    // Shot dead while standing: already still, nothing more is called.
    e->getComponent<EnemyDamage>()->TakeDamage(500);
    seconds(1);
    EXPECT_EQ(gaits.size(), 2u);
}

TEST_F(Enemies, ShotDeadWhileRunningItGoesStill) {
    player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 40}, false);
    e->setActive(false);
    auto* ai = e->addComponent<EnemyAI>();
    int idles = 0;
    ai->onIdle.addListener(this, [&](const json&) { ++idles; });
    e->setActive(true);
    // Short enough that it is still running in from 40 m when it is killed, unlike the case above
    // where it already stood.
    seconds(0.5);
    ASSERT_EQ(ai->state(), EnemyAI::State::chase);
    e->getComponent<EnemyDamage>()->TakeDamage(500);
    seconds(1);
    // Death in mid-run calls for the still gait, and a second spent dead does not call for it
    // again.
    EXPECT_EQ(idles, 1);
}

// A body animated by clips plays its fire stance with each burst and its fall once, on death.
TEST_F(Enemies, EachBurstAndTheDeathAreCalledForTheBodysClips) {
    player({0, 0, 0});
    GameObject* e = criminal({0, 0.9f, 40}, false);
    e->setActive(false);
    auto* ai = e->addComponent<EnemyAI>();
    int bursts = 0, deaths = 0;
    ai->onBurst.addListener(this, [&](const json&) { ++bursts; });
    ai->onDeath.addListener(this, [&](const json&) { ++deaths; });
    e->setActive(true);
    seconds(1);
    EXPECT_EQ(bursts, 0) << "still running in";
    seconds(7);
    ASSERT_EQ(ai->state(), EnemyAI::State::shoot);
    EXPECT_GE(bursts, 2);
    EXPECT_EQ(deaths, 0);
    // Taken before the kill, so the comparison four seconds later shows any burst that a corpse
    // would fire.
    const int before = bursts;
    e->getComponent<EnemyDamage>()->TakeDamage(500);
    seconds(4);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(bursts, before) << "the dead do not fire";
}

} // namespace
} // namespace iw::kits
