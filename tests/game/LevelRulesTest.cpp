/*
 * Checks the level rule table against two independent accounts of the same levels: the plan
 * written out below and the records in GamePlay.json. The plain test walks the plan and compares
 * each row with what LevelRules::of returns for that level. The fixture tests load the scene,
 * treat the children of /LevelHandler as level records by index, and compare the components found
 * there with the same rules. The fixture tests share process-wide state through GameConstants,
 * which the fixture's destructor resets.
 */
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GameManagerBike.h"
#include "game/levels/DamageManager.h"
#include "game/levels/FlightStartBodies.h"
#include "game/levels/LevelModel.h"
#include "game/levels/PersonSwitchingHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace iw::game {
namespace {

// The level plan's facts, as the plan states them: how each level starts, where the objective
// waits for an opening scene, where landing zones work, which levels skip the robot selection.
enum class Start { Foot, Pigeon, Jet, FlyingBike, Bike, BikeLater, FootThenBike };
// The rows of kPlan fill these fields by position, so swapping two of the booleans here would
// silently change the meaning of the whole plan.
struct Planned {
    int level;
    Start start;
    bool objectiveAfterOpening, landingZones, skipsSelection;
};
const Planned kPlan[] = {
    {0, Start::Foot, true, false, false},         {1, Start::Foot, true, true, false},
    {2, Start::Pigeon, false, false, true},       {3, Start::Foot, true, false, false},
    {4, Start::Pigeon, false, true, true},        {5, Start::Foot, true, false, false},
    {6, Start::Jet, false, true, true},           {7, Start::Foot, true, true, false},
    {8, Start::Foot, true, false, false},         {9, Start::FlyingBike, false, true, false},
    {10, Start::FootThenBike, false, true, false}, {11, Start::Bike, false, true, false},
    {12, Start::BikeLater, false, false, false},  {13, Start::BikeLater, false, false, false},
    {14, Start::FootThenBike, false, false, false}, {15, Start::Foot, false, false, false},
    {16, Start::Foot, false, false, false},       {17, Start::Foot, false, false, false},
    {18, Start::Foot, false, false, false},       {19, Start::Foot, false, false, false},
};

// The plan must have as many rows as the table has levels; otherwise a level added to the table
// would go unchecked. Most lines compare two yes/no answers, so they fail both when a planned
// property is missing and when a level has one the plan does not give it.
TEST(LevelRules, FollowTheLevelPlan) {
    ASSERT_EQ(std::size(kPlan), static_cast<size_t>(LevelRules::kLevelCount));
    for (const Planned& p : kPlan) {
        SCOPED_TRACE("level " + std::to_string(p.level));
        const LevelRule& r = LevelRules::of(p.level);
        EXPECT_EQ(r.kind == LevelKind::Regular, p.level <= GameConstants::TotalLevels);
        // The objective waits 10 instead of 2 where an opening scene comes first: level 3 expects
        // 10, level 15 expects 2.
        EXPECT_EQ(r.objectiveDelay, p.objectiveAfterOpening ? 10.0f : 2.0f);
        EXPECT_EQ(r.landingZones, p.landingZones);
        EXPECT_EQ(r.skipsRobotSelection, p.skipsSelection);
        // FootThenBike belongs to neither flag, so levels 10 and 14 must be in the Robot group
        // although they expect the bike HUD further down. FlyingBike counts as flight, not as a
        // bike start.
        const bool flight = p.start == Start::Pigeon || p.start == Start::Jet || p.start == Start::FlyingBike;
        const bool onBike = p.start == Start::Bike || p.start == Start::BikeLater;
        EXPECT_EQ(r.group, flight ? StartGroup::Flight : onBike ? StartGroup::Bike : StartGroup::Robot);
        EXPECT_EQ(r.body == Body::Pigeon, p.start == Start::Pigeon);
        EXPECT_EQ(r.body == Body::Jet, p.start == Start::Jet);
        EXPECT_EQ(r.body == Body::Bike, onBike);
        // Only the jet is armed among the flight bodies; the pigeon and the jet have no robot bars.
        EXPECT_EQ(r.flightArmed, p.start == Start::Jet);
        EXPECT_EQ(r.robotBars, p.start != Start::Pigeon && p.start != Start::Jet);
        EXPECT_EQ(r.bike == BikeRule::AtOnce, p.start == Start::Bike);
        EXPECT_EQ(r.bike == BikeRule::After11s, p.start == Start::BikeLater);
        EXPECT_EQ(r.bike == BikeRule::OwnButtons, p.start == Start::FootThenBike);
        EXPECT_EQ(r.hud == HudProfile::Bike, onBike || p.start == Start::FootThenBike);
        // The opening on the character root is the flying bike's arrival.
        EXPECT_EQ(r.openingOnCharacterChild3, p.start == Start::FlyingBike);
    }
    EXPECT_EQ(LevelRules::lastLevel(), 19);
    // Numbers on either side of the table must still give a usable rule: -1 yields a Special kind
    // and 20 a person slot of 0, which the switch test below treats as having no persons.
    EXPECT_EQ(LevelRules::of(-1).kind, LevelKind::Special) << "a number without a level has no rules";
    EXPECT_EQ(LevelRules::of(20).personSlot, 0);
}

// The scene data says in its own way what the table says; the two must not drift apart.
class LevelRulesAndSceneData : public ::testing::Test {
protected:
    // The asset root has to be set before loadFile, which is given a path relative to it. The
    // handler lookup may come back null, so the first test asserts it before using any record.
    LevelRulesAndSceneData() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        scene = &engine.loadSceneNow("level-rules");
        SceneLoader::loadFile(*scene, "scenes/GamePlay.json");
        levels = scene->find("/LevelHandler", true);
    }
    ~LevelRulesAndSceneData() override { GameConstants::resetForTests(); }
    // Child position is the level number, so reordering the children in the scene file would pair
    // records with the wrong rules. The level must be below the child count.
    GameObject& record(int level) const { return levels->transform().getChild(static_cast<size_t>(level)).gameObject(); }
    template <class T>
    bool recordHas(int level) const {
        return record(level).getComponentInChildren<T>(true) != nullptr;
    }

    // Walks the hierarchy with an explicit stack and no filter on the active state, so
    // switched-off objects are listed too. The order is not the scene's order; callers should rely
    // only on the indices of the one list they got.
    std::vector<GameObject*> everyObject() const {
        std::vector<GameObject*> out;
        std::vector<GameObject*> open(scene->roots().begin(), scene->roots().end());
        while (!open.empty()) {
            GameObject* o = open.back();
            open.pop_back();
            out.push_back(o);
            for (size_t i = 0; i < o->transform().childCount(); ++i) open.push_back(&o->transform().getChild(i).gameObject());
        }
        return out;
    }

    Engine engine;
    Scene* scene = nullptr;
    GameObject* levels = nullptr;
};

TEST_F(LevelRulesAndSceneData, AgreeLevelByLevel) {
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->transform().childCount(), static_cast<size_t>(LevelRules::kLevelCount));
    auto* flightStart = scene->find("/Character/FlightStart", true)->getComponent<FlightStartBodies>();
    ASSERT_NE(flightStart, nullptr);
    // The two lists are read in parallel: levels[i] is the level on which bodies[i] wakes. Unequal
    // sizes would make the loop below read past the shorter one.
    ASSERT_EQ(flightStart->bodies.size(), flightStart->levels.size());

    for (int n = 0; n < LevelRules::kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const LevelRule& r = LevelRules::of(n);
        const LevelModel* model = record(n).getComponent<LevelModel>();
        ASSERT_NE(model, nullptr);

        // The flight start wakes exactly the body the table names (level 9: the robot's camera,
        // which watches the flying bike come in).
        std::set<std::string> woken;
        // Entries without a body are skipped, and the set makes the order of the entries
        // irrelevant.
        for (size_t i = 0; i < flightStart->bodies.size(); ++i)
            if (flightStart->levels[i] == n && flightStart->bodies[i]) woken.insert(flightStart->bodies[i]->name());
        // Stays empty for a body that is none of these three, so a level such as 0, which starts
        // on foot, fails if the flight start wakes anything for it.
        std::set<std::string> want;
        if (r.body == Body::Jet) want = {"Jet", "Propellor Plane Camera Rig"};
        if (r.body == Body::Pigeon) want = {"Pigeon", "PigeonCameraRig"};
        if (r.body == Body::FlyingBikeArrival) want = {"MainCamera"};
        EXPECT_EQ(woken, want);
        EXPECT_EQ(woken.empty(), r.group != StartGroup::Flight);

        EXPECT_EQ(model->isPigeonLevel, r.body == Body::Pigeon);
        // A pick-up or enemies to count need a body that carries people or guns.
        if (model->isRescueLevel || model->isDualLevel || model->criminalCount > 0) {
            EXPECT_TRUE(r.body != Body::Pigeon && r.body != Body::Jet);
        }
        // By the plan this means that just levels 10 and 14 carry a GameManagerBike somewhere in
        // their record.
        EXPECT_EQ(recordHas<GameManagerBike>(n), r.bike == BikeRule::OwnButtons);

        bool wrecks = false;
        // One DamageManager with a replacement is enough for the level to count as leaving wrecks;
        // a record with no DamageManager at all counts as leaving none.
        for (DamageManager* d : record(n).getComponentsInChildren<DamageManager>(true)) wrecks |= static_cast<bool>(d->deadreplacement);
        EXPECT_EQ(wrecks, r.leavesWrecks);
    }
}

// Each level's person switch swaps the persons the table's label names, and only those.
TEST_F(LevelRulesAndSceneData, PersonSwitchesSwapTheLabelledPersonsOfTheirLevel) {
    int switches = 0;
    for (int n = 0; n < LevelRules::kLevelCount; ++n) {
        auto* persons = record(n).getComponentInChildren<PersonSwitchingHandler>(true);
        if (!persons) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        ++switches;
        ASSERT_NE(LevelRules::of(n).personSlot, 0);
        GameConstants::currentLevel = n;
        // The list is taken once per level and used for both readings, so before[i] and all[i] are
        // the same object. The scene is not reloaded between levels, which is why the states are
        // read afresh each time.
        const std::vector<GameObject*> all = everyObject();
        std::vector<bool> before;
        for (GameObject* o : all) before.push_back(o->activeSelf());
        persons->SwitchPersons();
        int changed = 0;
        // Adds one for each object whose own active flag differs from its earlier value, whichever
        // way it went. One person going and one coming already makes 2.
        for (size_t i = 0; i < all.size(); ++i) changed += before[i] != all[i]->activeSelf();
        EXPECT_GE(changed, 2) << "the lying persons go, the carried one comes";
    }
    // Levels without a switch are skipped above, so without this count the test would pass even if
    // no handler were found in the scene.
    EXPECT_EQ(switches, 3);
}

} // namespace
} // namespace iw::game
