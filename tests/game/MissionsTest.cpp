/*
 * Steps the scripted mission handlers through simulated time and checks which scene objects, clips
 * and class-wide events have changed at chosen moments. A shared fixture loads a scene with a
 * seeded random source; the tests build named objects, hand them to a handler's fields and then
 * advance the clock frame by frame. Where a handler acts on waking, its object is made inactive,
 * filled in and then activated, and that order matters. Times are proved by sampling shortly
 * before and after an expected change. The class-wide events outlive a test, so listeners attached
 * to them must be removed again.
 */
#include "game/core/GameConstants.h"
#include "game/gameplay/RobotController.h"
#include "game/levels/HiestHandler.h"
#include "game/levels/MissionCue.h"
#include "game/levels/RobotBattleHandler.h"
#include "game/levels/RoofTopFireHandler.h"
#include "game/levels/TriosLevelHandler.h"
#include "game/levels/spwanMeteor.h"
#include "tests/game/GameTest.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "kits/effects/MeteorSwarm.h"
#include "kits/enemy/EnemyDamage.h"
#include "kits/paths/PathFollower.h"
#include "kits/paths/WaypointPath.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace iw::game {
namespace {

constexpr double kStep = 0.01;

// The scripted missions in a bare scene stepped at 100 frames per second, with physics for
// the zones. Objects are made by the test; names are looked up anywhere in the scene.
class Missions : public GamePhysicsTest {
protected:
    // The fixed seed makes the random draws repeat from run to run, including those of fixtures
    // derived from this one.
    Missions() {
        Random::seed(7);
        scene = &engine.loadSceneNow("missions");
    }
    GameObject* make(const char* name, bool active = true, GameObject* parent = nullptr) {
        GameObject* o = scene->createObject(name, parent);
        o->setActive(active);
        return o;
    }
    // Rounds to the nearest whole frame: 0.45 / 0.01 + 0.5 gives about 45.5, so 45 frames. Plain
    // truncation could lose a frame when the quotient lands just under a whole number.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) engine.frame(kStep);
    }
    bool on(const char* name) const { return scene->find(name, true)->activeSelf(); }
    // The clips have a name and a length but no tracks, enough for asking which clip plays and
    // with what weight.
    static ClipPlayer* clips(GameObject* o, std::initializer_list<const char*> names) {
        auto* p = o->addComponent<ClipPlayer>();
        for (const char* n : names) {
            AnimationClip c;
            c.name = n;
            c.length = 0.8f;
            p->addClip(c);
        }
        return p;
    }

};

// Counts the raises of a class-wide event and the game time of each, while it lives.
template <class E>
struct Heard {
    // The subscription is keyed by this object's address and the callback writes to it, so a Heard
    // has to stay where it was built until its destructor runs. The generic lambda drops whatever
    // arguments the event passes.
    explicit Heard(E& e) : event(e) {
        event.subscribe(this, [this](auto&&...) { at.push_back(Time::time()); });
    }
    ~Heard() { event.unsubscribe(this); }
    E& event;
    std::vector<double> at;
};

// --- each opening asks for the objective once -----------------------------------------------

struct OpeningCase {
    const char* name;
    std::function<Component*(Missions&, GameObject*)> add;
    double objectiveAt; // game seconds after the record wakes
};

class Openings : public Missions, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(Openings, EachShowsTheObjectiveOnceWhenItsSceneEnds) {
    const OpeningCase& c = GetParam();
    Heard trios(TriosLevelHandler::ShowLevelObjective);
    Heard heist(HiestHandler::ShowLevelObjective);
    Heard battle(RobotBattleHandler::ShowLevelObjective);
    Heard roof(RoofTopFireHandler::ShowLevelObjective);
    GameObject* record = make("Record", false);
    c.add(*this, record);
    // This relies on the game clock standing at zero: no frame has run in this test, and the times
    // Heard stores are compared directly with delays counted from this activation.
    record->setActive(true);
    run(c.objectiveAt + 0.1);
    run(30); // and never again
    // Merging the four lists lets one size check catch both a repeat and a raise of another
    // mission's event.
    std::vector<double> all;
    for (auto* h : {&trios.at, &heist.at, &battle.at, &roof.at}) all.insert(all.end(), h->begin(), h->end());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0], c.objectiveAt, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Missions, Openings,
    ::testing::Values(
        OpeningCase{"police_station_after_its_delay",
                    [](Missions&, GameObject* r) {
                        auto* h = r->addComponent<TriosLevelHandler>();
                        h->delayTime = 5;
                        return h;
                    },
                    5.0},
        OpeningCase{"heist_at_once", [](Missions&, GameObject* r) { return r->addComponent<HiestHandler>(); }, 0.0},
        OpeningCase{"robot_battle_after_both_stages",
                    [](Missions&, GameObject* r) {
                        auto* h = r->addComponent<RobotBattleHandler>();
                        // The two stages add up: 3 seconds until the second group and 4 for the
                        // rest of the cut scene make the expected 7.0.
                        h->group2ActiveTime = 3;
                        h->cutSceneLength = 4;
                        return h;
                    },
                    7.0},
        OpeningCase{"rooftop_fire_after_its_delay",
                    [](Missions&, GameObject* r) {
                        auto* h = r->addComponent<RoofTopFireHandler>();
                        h->delay = 6;
                        return h;
                    },
                    6.0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- police station --------------------------------------------------------------------------

class PoliceStation : public Missions {
protected:
    // The live attackers start visible and the dummy gunmen hidden, the reverse of what the scene
    // needs, so the tests can see the handler change both.
    PoliceStation() {
        GameObject* record = make("Record", false);
        cam = make("Cam", false);
        gunmen = make("Gunmen", false);
        GameObject* path = make("RunPath");
        // At speed 5 the 50 unit path lasts 10 seconds, so a gunman who sets off at 3.5 is still
        // moving when the test looks.
        path->addComponent<WaypointPath>()->points = {{0, 0, 0}, {0, 0, 50}};
        for (const char* n : {"Gunman1", "Gunman2"}) {
            GameObject* g = make(n, true, gunmen);
            auto* f = g->addComponent<PathFollower>();
            f->path = path->getComponent<WaypointPath>();
            f->speed = 5;
            runClips.push_back(clips(g, {"idle", "run"}));
        }
        civilians = make("Civilians");
        shotClip = clips(make("Officer", true, civilians), {"idle", "GotShot"});
        criminals = make("Attackers");
        civilian1 = make("Officer1", false);
        civilian2 = make("Officer2", false);
        pick1 = make("Pick1", false);
        pick2 = make("Pick2", false);
        GameObject* black = make("Black", false);
        image = black->addComponent<ui::Image>();

        handler = record->addComponent<TriosLevelHandler>();
        handler->cutSceneCam = cam;
        handler->dummyCriminals = gunmen;
        handler->dummyCivilians = civilians;
        handler->pickingPosition1 = pick1;
        handler->realCivilian = civilian1;
        handler->realCriminals = criminals;
        handler->pickingPosition2 = pick2;
        handler->realCivilian2 = civilian2;
        handler->delayTime = 5;
        // A step of 0.1 every 0.05 seconds takes alpha from 0 to 1 in ten steps, about half a
        // second.
        handler->fadeAmount = 0.1f;
        handler->fadeDelay = 0.05f;
        handler->blackImage = image;
        record->setActive(true);
    }
    GameObject *cam, *gunmen, *civilians, *criminals, *civilian1, *civilian2, *pick1, *pick2;
    std::vector<ClipPlayer*> runClips;
    ClipPlayer* shotClip = nullptr;
    ui::Image* image = nullptr;
    TriosLevelHandler* handler = nullptr;
};

// The samples add up to 0.05, 2.45, 2.55, 3.45, 3.55, 4.95 and 5.05 seconds, so each change falls
// between two readings a tenth of a second apart. Altering one run length shifts the later
// samples.
TEST_F(PoliceStation, TheShotAtTwoAndAHalfTheRunAtThreeAndAHalfTheHandOverAtFive) {
    run(0.05);
    EXPECT_TRUE(cam->activeSelf());
    EXPECT_TRUE(gunmen->activeSelf());
    EXPECT_FALSE(criminals->activeSelf()); // the live attackers wait out the scene
    run(2.4);
    EXPECT_FALSE(shotClip->isPlaying("GotShot"));
    run(0.1);
    EXPECT_TRUE(shotClip->isPlaying("GotShot"));
    run(0.9);
    EXPECT_FALSE(runClips[0]->isPlaying("run"));
    run(0.1);
    for (ClipPlayer* p : runClips) EXPECT_TRUE(p->isPlaying("run"));
    EXPECT_TRUE(gunmen->transform().getChild(0).gameObject().getComponent<PathFollower>()->isMoving());
    run(1.4);
    EXPECT_TRUE(cam->activeSelf());
    run(0.1);
    EXPECT_FALSE(cam->activeSelf());
    EXPECT_FALSE(gunmen->activeSelf());
    EXPECT_FALSE(civilians->activeSelf());
    EXPECT_TRUE(pick1->activeSelf());
    EXPECT_TRUE(civilian1->activeSelf());
    EXPECT_FALSE(pick2->activeSelf());
}

TEST_F(PoliceStation, TheFadeMovesThePickUpPointToTheSecondPersonBehindFullBlack) {
    run(6);
    std::vector<Ref<GameObject>> moved;
    std::vector<float> alphaAtMove;
    // Alpha is read inside the callback, because the image may already be fading back by the time
    // the test looks again.
    TriosLevelHandler::SetPickUpPosition.subscribe(this, [&](Ref<GameObject> p) {
        moved.push_back(p);
        alphaAtMove.push_back(image->color.a);
    });
    Heard exits(TriosLevelHandler::OnExitPickingPosition);

    handler->ShowCriminals();
    EXPECT_TRUE(criminals->activeSelf());
    EXPECT_TRUE(civilian2->activeSelf());
    EXPECT_TRUE(image->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(image->color.a, 0.0f);
    run(0.45);
    EXPECT_TRUE(moved.empty()); // the half-second before the fade starts
    run(1.0);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].get(), pick2);
    EXPECT_GT(alphaAtMove[0], 0.9f);
    EXPECT_EQ(exits.at.size(), 1u);
    EXPECT_FALSE(pick2->activeSelf()); // shown later, by its own call
    run(3);
    EXPECT_LT(image->color.a, 0.01f);
    EXPECT_FALSE(image->gameObject().activeSelf());
    handler->ShowPickingPosition();
    EXPECT_TRUE(pick2->activeSelf());
    TriosLevelHandler::SetPickUpPosition.unsubscribe(this);
}

// With a step of zero alpha would not move by itself, so a fade that waited for it to reach an end
// value would hang with the image still up.
TEST_F(PoliceStation, AFadeStepOfZeroStillEnds) {
    run(6);
    handler->fadeAmount = 0;
    handler->ShowCriminals();
    run(3);
    EXPECT_FALSE(image->gameObject().activeSelf());
}

// --- heist and rooftop fire -----------------------------------------------------------------

TEST_F(Missions, TheHeistShowsTheRobbersAtOnceAndTheHostageOnlyWhenAsked) {
    GameObject* record = make("Record", false);
    GameObject* robbers = make("Robbers", false);
    GameObject* hostage = make("Hostage", false);
    auto* h = record->addComponent<HiestHandler>();
    h->realCriminals = robbers;
    h->pickingPosition = hostage;
    record->setActive(true);
    EXPECT_TRUE(robbers->activeSelf());
    run(20);
    EXPECT_FALSE(hostage->activeSelf());
    h->ShowPickingPosition();
    EXPECT_TRUE(hostage->activeSelf());
}

TEST_F(Missions, TheRooftopSwapsTheDummyVehiclesForTheRealOnesAfterItsDelay) {
    auto* h = make("Roof")->addComponent<RoofTopFireHandler>();
    h->delay = 4;
    // Starting states are the opposite of what is expected after the delay, so an object the
    // handler missed would fail its check.
    for (auto [field, name, active] :
         std::initializer_list<std::tuple<Ref<GameObject>*, const char*, bool>>{
             {&h->cutSceneCam, "Cam", true}, {&h->dummyAmbulance, "DummyAmbulance", true},
             {&h->dummyFireCar, "DummyFireCar", true}, {&h->realAmbulance, "Ambulance", false},
             {&h->realFireCar, "FireCar", false}, {&h->characters, "Crew", false}, {&h->pickingPoint, "Pick", false}})
        *field = make(name, active);
    run(3.9);
    EXPECT_TRUE(on("DummyFireCar"));
    EXPECT_FALSE(on("Pick"));
    run(0.2);
    for (const char* shown : {"Ambulance", "FireCar", "Crew", "Pick"}) EXPECT_TRUE(on(shown)) << shown;
    for (const char* hidden : {"Cam", "DummyAmbulance", "DummyFireCar"}) EXPECT_FALSE(on(hidden)) << hidden;
}

// --- robot battle ----------------------------------------------------------------------------

class Battle : public Missions {
protected:
    // Sets up a battle whose waves the tests start themselves. The six spawn points stand 10 apart
    // on x, from 0 to 50, and the listener below is what asks for the next wave when one is
    // cleared.
    Battle() {
        GameObject* enemy = make("EnemyRobot", false);
        enemy->setTag("Enemy");
        enemy->addComponent<kits::EnemyDamage>()->ragdoll = false;
        handler = make("Battle")->addComponent<RobotBattleHandler>();
        handler->enemyTemplate = enemy;
        for (int i = 0; i < 6; ++i) {
            GameObject* p = make(("Spawn" + std::to_string(i)).c_str());
            p->transform().setPosition({10.0f * static_cast<float>(i), 0, 0});
            handler->spawnPositions.emplace_back(p);
        }
        // The maximum is exclusive: 2 and 5 give waves of 2, 3 or 4.
        handler->minimumEnemiesToSpawn = 2;
        handler->maximumEnemiesToSpawn = 5;
        handler->waveDelay = 1;
        handler->group2ActiveTime = 1000; // the opening stays out of these tests
        handler->onWaveCleared.addListener(this, [this](const json&) { handler->ManageEnemies(); });
        RobotBattleHandler::SetEnemiesToKill.subscribe(this, [this](int n) {
            announced.push_back(n);
            liveWhenAnnounced.push_back(static_cast<int>(GameObject::findGameObjectsWithTag("Enemy").size()));
        });
    }
    // The event is static while its callback writes into this fixture, so it must be removed
    // before the vectors go.
    ~Battle() override { RobotBattleHandler::SetEnemiesToKill.unsubscribe(this); }
    // Just the first numberOfEnemiesToSpawn entries belong to the current wave. The set drops
    // repeats, so it can be smaller than the wave.
    std::set<int> wavePoints() const {
        return {handler->newPositions.begin(), handler->newPositions.begin() + handler->numberOfEnemiesToSpawn};
    }
    void killWave() {
        for (const Ref<GameObject>& e : handler->liveWave())
            if (e) e->getComponent<kits::EnemyDamage>()->TakeDamage(1000);
    }
    RobotBattleHandler* handler = nullptr;
    std::vector<int> announced;
    std::vector<int> liveWhenAnnounced;
};

// Compares each wave's points with those of the wave before. Points may repeat inside a wave:
// after four different points were used, two of the six are free, so a following wave of 4 has to
// share them. Under the fixed seed, 200 waves are enough for all three sizes to turn up.
TEST_F(Battle, EveryWaveHasMinimumToMaximumLessOneAndAvoidsTheLastWavesPoints) {
    std::set<int> sizes;
    std::set<int> previous;
    for (int wave = 0; wave < 200; ++wave) {
        handler->choosePositions();
        const int n = handler->numberOfEnemiesToSpawn;
        sizes.insert(n);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 4);
        ASSERT_EQ(handler->lastEnemiesCount, n);
        for (int p : wavePoints()) ASSERT_FALSE(previous.count(p)) << "wave " << wave << " reused point " << p;
        previous = wavePoints();
        ASSERT_EQ(announced.back(), n);
    }
    EXPECT_EQ(sizes, (std::set<int>{2, 3, 4}));
}

TEST_F(Battle, TheFirstWaveTakesItsFirstDraws) {
    // Same seed, same draws: the first wave's points are the raw draws, repeats allowed.
    Random::seed(11);
    // The replay has to draw in the handler's order, first the count and then one point per enemy;
    // an extra draw in choosePositions would shift the sequence.
    const int n = Random::range(2, 5);
    std::vector<int> draws;
    for (int i = 0; i < n; ++i) draws.push_back(Random::range(0, 6));
    Random::seed(11);
    handler->choosePositions();
    EXPECT_EQ(std::vector<int>(handler->newPositions.begin(), handler->newPositions.begin() + n), draws);
}

TEST_F(Battle, WithEveryPointTakenByTheLastWaveTheDrawStillEnds) {
    handler->spawnPositions.resize(2);
    // With a count of 2, the first two entries, points 0 and 1, are the last wave's, and they are
    // also the only points left after the resize. A draw that kept rejecting used points would
    // never finish.
    handler->lastSpawnPosition = {0, 1, 0};
    handler->lastEnemiesCount = 2;
    handler->choosePositions();
    EXPECT_EQ(handler->lastEnemiesCount, handler->numberOfEnemiesToSpawn);
}

TEST_F(Battle, TheCountIsAnnouncedBeforeTheWaveAppearsAtItsPoints) {
    handler->ManageEnemies();
    ASSERT_EQ(announced.size(), 1u);
    // Zero also shows that the inactive template, which has the Enemy tag, is not counted;
    // otherwise the reading would be 1.
    EXPECT_EQ(liveWhenAnnounced[0], 0);
    ASSERT_EQ(static_cast<int>(handler->liveWave().size()), announced[0]);
    for (int i = 0; i < announced[0]; ++i) {
        // Enemy i belongs at the point whose index is stored in newPositions[i]: if that holds 4,
        // it must stand at spawnPositions[4], x = 40.
        const int point = handler->newPositions[static_cast<size_t>(i)];
        EXPECT_EQ(handler->liveWave()[static_cast<size_t>(i)]->transform().position(),
                  handler->spawnPositions[static_cast<size_t>(point)]->transform().position());
        EXPECT_TRUE(handler->liveWave()[static_cast<size_t>(i)]->activeSelf());
    }
}

// In each pass the two second wait shows that standing enemies hold back the next wave. After the
// kill, 0.5 seconds is under the wave delay of 1 and 1.5 seconds is over it, so the next pass
// finds a new wave. The extraction point must be up by the 0.5 sample, without sitting out that
// delay.
TEST_F(Battle, ACleredWaveBringsTheNextUntilTheLastThenTheExtractionPoint) {
    handler->waveCount = 3;
    handler->extractionPoint = make("Extraction", false);
    handler->ManageEnemies();
    for (int wave = 1; wave <= 3; ++wave) {
        EXPECT_EQ(handler->wavesStarted(), wave);
        run(2);
        EXPECT_EQ(handler->wavesStarted(), wave); // nothing new while the wave stands
        killWave();
        run(0.5);
        EXPECT_EQ(on("Extraction"), wave == 3); // at once after the last wave
        run(1.0);
    }
    EXPECT_EQ(handler->wavesStarted(), 3);
    EXPECT_TRUE(on("Extraction"));
    EXPECT_EQ(announced.size(), 3u);
}

TEST_F(Battle, TheOpeningHidesTheLiveCityShowsTheSecondGroupThenStartsTheFirstWave) {
    GameObject* record = make("Record", false);
    auto* h = record->addComponent<RobotBattleHandler>();
    h->enemyTemplate = handler->enemyTemplate;
    h->spawnPositions = handler->spawnPositions;
    h->minimumEnemiesToSpawn = 2;
    // With an exclusive maximum, 2 and 3 leave 2 as the one possible wave size, which the last
    // check relies on.
    h->maximumEnemiesToSpawn = 3;
    h->group2ActiveTime = 2;
    h->cutSceneLength = 3;
    h->cutScene = make("Cut");
    h->group2Objects = {make("Group2", false)};
    h->liveEnvironment = make("Live");
    h->traffic = make("Traffic");
    record->setActive(true);
    run(0.05);
    EXPECT_FALSE(on("Live"));
    EXPECT_FALSE(on("Traffic"));
    // Sampled at 2.05 seconds, just after the second group's time of 2 and well before the scene
    // ends at 2 + 3 = 5; the last samples follow at 5.05.
    run(2.0);
    EXPECT_TRUE(on("Group2"));
    EXPECT_TRUE(on("Cut"));
    EXPECT_TRUE(h->liveWave().empty());
    run(3.0);
    EXPECT_FALSE(on("Cut"));
    EXPECT_TRUE(on("Live"));
    EXPECT_TRUE(on("Traffic"));
    EXPECT_EQ(h->liveWave().size(), 2u);
}

// --- meteor zone -----------------------------------------------------------------------------

class MeteorZone : public Missions {
protected:
    // The trigger box reaches 5 units each way from the origin. A count of 0 keeps the showers
    // empty, so the tests follow the zone's timing alone.
    MeteorZone() {
        GameObject* zone = make("Zone");
        auto* box = zone->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {10, 10, 10};
        shower = make("Shower", false);
        shower->addComponent<kits::MeteorSwarm>()->count = 0;
        sky = make("Sky");
        sky->transform().setPosition({3, 60, 4});
        meteor = zone->addComponent<spwanMeteor>();
        meteor->meteor = shower;
        meteor->spawnPoint = sky;
    }
    // Starts 100 units up, clear of the zone, and is kinematic so that gravity does not carry it
    // off during a long stay.
    GameObject* body(const char* tag) {
        GameObject* o = make("Body");
        o->setTag(tag);
        o->transform().setPosition({0, 100, 0});
        o->addComponent<BoxCollider>()->size = {1, 2, 1};
        o->addComponent<Rigidbody>()->isKinematic = true;
        return o;
    }
    GameObject *shower, *sky;
    spwanMeteor* meteor;
};

TEST_F(MeteorZone, StandingInItFor25SecondsSetsOffThreeShowersFromTheSpawnPoint) {
    GameObject* player = body("Player");
    // Each copy removes itself soon; count them as they appear.
    int started = 0;
    std::vector<double> at;
    player->transform().setPosition({0, 1, 0});
    for (int i = 0; i < 2500; ++i) {
        // Comparing the flag before and after each frame counts its changes from false to true.
        // Starts 10 seconds apart fall near 0, 10 and 20, and a fourth would need more than these
        // 25 seconds.
        const bool before = meteor->isFiringMeteor;
        engine.frame(kStep);
        if (!before && meteor->isFiringMeteor) {
            ++started;
            at.push_back(Time::time());
        }
    }
    ASSERT_EQ(started, 3);
    EXPECT_NEAR(at[1] - at[0], 10.0, 0.03);
    EXPECT_NEAR(at[2] - at[0], 20.0, 0.03);
    EXPECT_EQ(shower->getComponent<kits::MeteorSwarm>()->sourcePoint, glm::vec3(3, 60, 4));
}

TEST_F(MeteorZone, OnlyThePlayerSetsItOff) {
    body("Vehicle")->transform().setPosition({0, 1, 0});
    run(3);
    EXPECT_FALSE(meteor->isFiringMeteor);
}

// Launches at 0, 0.2, 0.4 and 0.6 with a fall of 0.5 land at 0.5, 0.7, 0.9 and 1.1. The afterglow
// then lasts to about 1.6, and the last check comes at 2.5.
TEST_F(Missions, AMeteorShowerLandsEachMeteorThenRemovesItself) {
    GameObject* shower = make("Shower");
    auto* swarm = shower->addComponent<kits::MeteorSwarm>();
    swarm->count = 4;
    swarm->interval = 0.2f;
    swarm->fallTime = 0.5f;
    swarm->afterglow = 0.5f;
    swarm->sourcePoint = {0, 50, 0};
    swarm->meteorTemplate = make("Rock", false);
    swarm->impactTemplate = make("Blast", false);
    int impacts = 0;
    swarm->onImpact.addListener(this, [&](const json&) { ++impacts; });
    run(1.0);
    EXPECT_EQ(impacts, 3); // launched at 0, 0.2 and 0.4, landed by 0.9
    run(0.5);
    EXPECT_EQ(impacts, 4);
    Ref<GameObject> gone = shower;
    run(1.0);
    EXPECT_FALSE(gone);
}

// --- glue and clips --------------------------------------------------------------------------

TEST_F(Missions, ACueOverEnemiesFiresOnceWhenTheLastIsDown) {
    GameObject* group = make("Robbers");
    std::vector<kits::EnemyDamage*> enemies;
    for (const char* n : {"A", "B"}) {
        auto* d = make(n, true, group)->addComponent<kits::EnemyDamage>();
        d->ragdoll = false;
        enemies.push_back(d);
    }
    auto* cue = make("Cue")->addComponent<MissionCue>();
    cue->enemies = {group};
    cue->show = {make("Hostage", false)};
    int fired = 0;
    cue->onDone.addListener(this, [&](const json&) { ++fired; });
    enemies[0]->TakeDamage(1000);
    run(0.1);
    EXPECT_EQ(fired, 0);
    enemies[1]->TakeDamage(1000);
    run(0.1);
    run(1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(on("Hostage"));
}

TEST_F(Missions, TheRobotsClipsFadeByGaitAndAPlayedClipReturnsToIdle) {
    GameObject* robot = make("Robot");
    GameObject* model = make("Model", true, robot);
    ClipPlayer* p = clips(model, {"idle", "walking", "running", "wave"});
    auto* c = robot->addComponent<RobotController>();
    c->childRobot = model;
    run(0.05);
    c->Running();
    run(0.5);
    EXPECT_TRUE(p->isPlaying("running"));
    EXPECT_GT(p->weight("running"), 0.99f);
    c->Walking();
    run(0.5);
    EXPECT_GT(p->weight("walking"), 0.99f);
    p->play("wave");
    c->IdleState("wave");
    // The clip lasts 0.8 seconds, so 0.7 is still inside it and 0.9 is past its end.
    run(0.7);
    EXPECT_FALSE(p->isPlaying("idle"));
    run(0.2);
    EXPECT_TRUE(p->isPlaying("idle"));
}

} // namespace
} // namespace iw::game
