/*
 * Starts levels on a handler with made-up records and checks which announcements come, in what
 * order and at which frame or second, then checks the scene files against a level plan. LevelStart
 * builds the records, listens to the handler's static events and notes each raise with its time. A
 * test builds, listens, starts the level and runs frames, in that order, because activating the
 * handler sets the sequence going. LevelData loads the game scene and compares its records and
 * mission files with kPlan.
 */
#include "game/core/GameConstants.h"
#include "game/levels/LevelHandler.h"
#include "game/levels/LevelModel.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace iw::game {
namespace {

// A fixed step turns seconds into an exact number of frames, so waits do not depend on how fast
// the test machine runs.
constexpr double kFrame = 1.0 / 60;

// The defaults describe a plain level with no type flag and no criminals; a test names only what
// differs.
struct RecordShape {
    bool shooting = false;
    bool rescue = false;
    bool dual = false;
    int criminals = 0;
};

// What one raise carried, and when.
struct Announcement {
    std::string text; // "SetLevelType 1", "SetStartPosition Start3", ...
    int64_t frame = 0;
    double time = 0;
};

// A missing point gets a name of its own, so an announcement without one shows up as a readable
// mismatch and not as a crash in the listener.
std::string pointName(const ScenePoint& p) { return p ? p->name() : std::string("<none>"); }

// A handler object with one record per level (all inactive, as in the scene file), each with
// its own start and pick-up points, and a listener on all six announcements.
class LevelStart : public GameTest {
protected:
    ~LevelStart() override {
        unlisten();
    }

    // Each call loads a new scene and starts the record list afresh, so pointers from an earlier
    // build must not be used afterwards. A record's place in the list is its level number.
    void build(std::vector<RecordShape> shapes) {
        scene = &engine.loadSceneNow("levels");
        handlerObject = scene->createObject("LevelHandler");
        // Kept inactive until startLevel(), because activation is what begins the level. The
        // records are inactive too, so a test can see which one the handler wakes.
        handlerObject->setActive(false);
        handler = handlerObject->addComponent<LevelHandler>();
        records.clear();
        for (size_t n = 0; n < shapes.size(); ++n) {
            const std::string id = std::to_string(n);
            GameObject* o = scene->createObject("Level" + id, handlerObject);
            o->setActive(false);
            auto* r = o->addComponent<LevelModel>();
            r->isShootingLevel = shapes[n].shooting;
            r->isRescueLevel = shapes[n].rescue;
            r->isDualLevel = shapes[n].dual;
            r->criminalCount = shapes[n].criminals;
            r->objectiveText = "objective " + id;
            r->startPosition = scene->createObject("Start" + id, o);
            r->pickingPosition = scene->createObject("PickUp" + id, o);
            records.push_back(r);
        }
    }

    // Twenty plain records with `shape` at `level`.
    void buildWith(int level, RecordShape shape) {
        // The level is used as an index here, so it must lie between 0 and 19.
        std::vector<RecordShape> shapes(20);
        shapes[static_cast<size_t>(level)] = shape;
        build(shapes);
    }

    void listen() {
        // Each subscription takes its own copy of this helper, since the callbacks are called long
        // after listen() has returned.
        auto note = [this](std::string text) { heard.push_back({std::move(text), Time::frameCount(), Time::time()}); };
        LevelHandler::SetLevelType.subscribe(this, [note](int t) { note("SetLevelType " + std::to_string(t)); });
        LevelHandler::SetLevelObjectiveText.subscribe(this, [note](const std::string& s) { note("SetLevelObjectiveText " + s); });
        LevelHandler::ShowWeaponary.subscribe(this, [note] { note("ShowWeaponary"); });
        LevelHandler::SetStartPosition.subscribe(this, [note](ScenePoint p) { note("SetStartPosition " + pointName(p)); });
        LevelHandler::SetPickUpPosition.subscribe(this, [note](ScenePoint p) { note("SetPickUpPosition " + pointName(p)); });
        LevelHandler::SetEnemiesToKill.subscribe(this, [note](int n) { note("SetEnemiesToKill " + std::to_string(n)); });
        listening = true;
    }
    void unlisten() {
        // Tests stop listening themselves and the destructor does so again, so a second call has
        // to do nothing. The events are static: callbacks left behind would write to a fixture
        // that is gone.
        if (!listening) return;
        LevelHandler::SetLevelType.unsubscribe(this);
        LevelHandler::SetLevelObjectiveText.unsubscribe(this);
        LevelHandler::ShowWeaponary.unsubscribe(this);
        LevelHandler::SetStartPosition.unsubscribe(this);
        LevelHandler::SetPickUpPosition.unsubscribe(this);
        LevelHandler::SetEnemiesToKill.unsubscribe(this);
        listening = false;
    }

    // Plays `level` as the scene flow does: the handler's object is activated.
    void startLevel(int level) {
        GameConstants::currentLevel = level;
        // Frame and time are noted before activation, so the delays are measured from the moment
        // the handler is enabled.
        enabledFrame = Time::frameCount();
        enabledAt = Time::time();
        handlerObject->setActive(true);
    }
    void runSeconds(double s) {
        // Adding 0.5 rounds to the nearest whole frame: 9.9 s gives 594. Without it, a product
        // that lands just below a whole number would lose a frame.
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) engine.frame(kFrame);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& a : heard) out.push_back(a.text);
        return out;
    }
    // Returns the first match, or null when the text was not heard. The pointer goes into the list
    // of announcements, so it is good only until more are heard or the list is cleared.
    const Announcement* find(const std::string& text) const {
        for (auto& a : heard)
            if (a.text == text) return &a;
        return nullptr;
    }
    // Game seconds after enabling; a wait ends in the first frame at or past its time.
    double secondsAfterStart(const Announcement& a) const { return a.time - enabledAt; }

    GameObject* handlerObject = nullptr;
    LevelHandler* handler = nullptr;
    std::vector<LevelModel*> records;
    std::vector<Announcement> heard;
    bool listening = false;
    int64_t enabledFrame = 0;
    double enabledAt = 0;
};

TEST_F(LevelStart, AnnouncementsComeInOrderForEachKindOfRecord) {
    struct Case {
        const char* name;
        int level;
        RecordShape shape;
        std::vector<std::string> expected;
    };
    // The common order is weapons, start point, type, pick-up point, enemy count, objective, with
    // steps left out where the record has no use for them. A rescue level announces no count even
    // with 4 criminals in its record. With both flags set, the pick-up point takes the place of
    // the count, so its 3 criminals go unmentioned.
    const std::vector<Case> cases = {
        {"shooting", 0, {.shooting = true, .criminals = 5},
         {"ShowWeaponary", "SetStartPosition Start0", "SetLevelType 1", "SetEnemiesToKill 5", "SetLevelObjectiveText objective 0"}},
        {"rescue", 1, {.rescue = true, .criminals = 4},
         {"SetStartPosition Start1", "SetLevelType 2", "SetPickUpPosition PickUp1", "SetLevelObjectiveText objective 1"}},
        {"dual", 3, {.dual = true, .criminals = 6},
         {"ShowWeaponary", "SetStartPosition Start3", "SetLevelType 3", "SetPickUpPosition PickUp3", "SetEnemiesToKill 6",
          "SetLevelObjectiveText objective 3"}},
        {"no flag", 2, {}, {"SetStartPosition Start2", "SetLevelObjectiveText objective 2"}},
        // Special levels announce what their record fixes, or a tally or a pick-up could not work.
        {"special shooting: its fixed count", 12, {.shooting = true, .criminals = 7},
         {"ShowWeaponary", "SetStartPosition Start12", "SetLevelType 1", "SetEnemiesToKill 7", "SetLevelObjectiveText objective 12"}},
        {"special shooting without a count (waves announce themselves): none", 17, {.shooting = true},
         {"ShowWeaponary", "SetStartPosition Start17", "SetLevelType 1", "SetLevelObjectiveText objective 17"}},
        {"special rescue: its pick-up point", 14, {.rescue = true},
         {"SetStartPosition Start14", "SetLevelType 2", "SetPickUpPosition PickUp14", "SetLevelObjectiveText objective 14"}},
        {"shooting and rescue: both types, the rescue wins the pick-up step", 5, {.shooting = true, .rescue = true, .criminals = 3},
         {"ShowWeaponary", "SetStartPosition Start5", "SetLevelType 1", "SetLevelType 2", "SetPickUpPosition PickUp5",
          "SetLevelObjectiveText objective 5"}},
        {"last regular level still gets its count", 9, {.shooting = true, .criminals = 2},
         {"ShowWeaponary", "SetStartPosition Start9", "SetLevelType 1", "SetEnemiesToKill 2", "SetLevelObjectiveText objective 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        buildWith(c.level, c.shape);
        listen();
        startLevel(c.level);
        // Eleven seconds outlast the longest objective delay, which is ten, so the list is
        // complete when it is compared.
        runSeconds(11);
        // Each case has to end its subscriptions, because the next turn of the loop subscribes
        // again under the same key.
        unlisten();
        EXPECT_EQ(texts(), c.expected);
    }
}

TEST_F(LevelStart, AnnouncementsFollowTheirFramesAndSeconds) {
    buildWith(3, {.dual = true, .criminals = 6});
    listen();
    startLevel(3);
    GameObject& record = records[3]->gameObject();
    // The first frames are stepped singly to catch the record's waking: still asleep after one,
    // awake from the second. The start point follows in the third, so it is announced when the
    // record is already active.
    for (int64_t f = 1; f <= 3; ++f) {
        engine.frame(kFrame);
        EXPECT_EQ(record.activeSelf(), f >= 2) << "frame +" << f;
    }
    runSeconds(11);

    ASSERT_NE(find("ShowWeaponary"), nullptr);
    EXPECT_EQ(find("ShowWeaponary")->frame, enabledFrame + 2);
    EXPECT_EQ(find("SetStartPosition Start3")->frame, enabledFrame + 3);
    const Announcement* type = find("SetLevelType 3");
    ASSERT_NE(type, nullptr);
    // The wait ends in the first frame at or past one second, so up to one frame of delay is
    // right. The 1e-6 on both sides allows for rounding in the summed frame times.
    EXPECT_GE(secondsAfterStart(*type), 1.0 - 1e-6);
    EXPECT_LT(secondsAfterStart(*type), 1.0 + kFrame + 1e-6);
    // Pick-up point and enemy count come in the same frame as the type.
    EXPECT_EQ(find("SetPickUpPosition PickUp3")->frame, type->frame);
    EXPECT_EQ(find("SetEnemiesToKill 6")->frame, type->frame);
    EXPECT_EQ(handler->levelModel.get(), records[3]);
    EXPECT_EQ(handler->criminalsToKill, 6);
    EXPECT_EQ(handler->pickUpPosition, records[3]->pickingPosition);
    // Only the played record wakes.
    for (size_t n = 0; n < records.size(); ++n) EXPECT_EQ(records[n]->gameObject().activeSelf(), n == 3) << n;
}

TEST_F(LevelStart, ObjectiveWaitsTenSecondsInOpeningSceneLevelsAndTwoElsewhere) {
    const std::set<int> opening = {0, 1, 3, 5, 7, 8};
    for (int level = 0; level < 20; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const double expected = opening.count(level) ? 10.0 : 2.0;
        EXPECT_FLOAT_EQ(LevelHandler::objectiveDelay(level), static_cast<float>(expected));
        heard.clear();
        // A record without flags is enough, since the objective is announced for it too and its
        // delay depends on the level number alone.
        buildWith(level, {});
        listen();
        startLevel(level);
        // The two runs close in on the delay: for ten seconds they stop at 9.9 and 10.1, for two
        // at 1.9 and 2.1. An announcement that is early or late by more than a tenth of a second
        // fails.
        runSeconds(expected - 0.1);
        EXPECT_EQ(find("SetLevelObjectiveText objective " + std::to_string(level)), nullptr) << "too early";
        runSeconds(0.2);
        unlisten();
        const Announcement* objective = find("SetLevelObjectiveText objective " + std::to_string(level));
        ASSERT_NE(objective, nullptr);
        EXPECT_NEAR(secondsAfterStart(*objective), expected, kFrame + 1e-6);
    }
}

TEST_F(LevelStart, PausedGameHoldsTheTimedAnnouncementsBack) {
    buildWith(2, {.rescue = true});
    listen();
    startLevel(2);
    // The 300 frames still run, but game time stands still, so the waits cannot end.
    Time::setTimeScale(0.0f);
    runSeconds(5);
    EXPECT_EQ(find("SetLevelType 2"), nullptr);
    EXPECT_EQ(find("SetLevelObjectiveText objective 2"), nullptr);
    Time::setTimeScale(1.0f);
    // After the pause, 2.1 s is enough for both announcements: the type is due after one second,
    // and the objective after two because level 2 has no ten-second delay.
    runSeconds(2.1);
    EXPECT_NE(find("SetLevelType 2"), nullptr);
    EXPECT_NE(find("SetLevelObjectiveText objective 2"), nullptr);
}

TEST_F(LevelStart, ObjectiveRequestReannouncesAtOnceAndTheScheduledOneStillComes) {
    buildWith(0, {.shooting = true, .criminals = 5});
    listen();
    startLevel(0);
    runSeconds(3);
    heard.clear();
    // The call comes at 3 s, while the objective for level 0 is still due at 10 s. It must raise
    // within the call itself, in the same frame, and leave the scheduled one alone, which the 8 s
    // that follow take in.
    handler->SetObjectiveText();
    ASSERT_EQ(texts(), std::vector<std::string>{"SetLevelObjectiveText objective 0"});
    EXPECT_EQ(heard[0].frame, Time::frameCount());
    runSeconds(8);
    EXPECT_EQ(texts(), (std::vector<std::string>{"SetLevelObjectiveText objective 0", "SetLevelObjectiveText objective 0"}));
}

TEST_F(LevelStart, WithoutListenersTheLevelStillStarts) {
    buildWith(8, {.dual = true, .criminals = 8});
    // This also checks that the tests before it have unsubscribed; with a listener left over, the
    // test would prove nothing.
    ASSERT_FALSE(LevelHandler::SetLevelType.hasSubscribers());
    startLevel(8);
    runSeconds(11);
    EXPECT_TRUE(records[8]->gameObject().activeSelf());
    EXPECT_EQ(handler->currentLevel, 8);
    EXPECT_TRUE(handler->isDualLevel);
    EXPECT_EQ(handler->objectiveText, "objective 8");
    EXPECT_EQ(handler->startPosition, records[8]->startPosition);
    EXPECT_EQ(handler->criminalsToKill, 8);
    EXPECT_EQ(handler->pickUpPosition, records[8]->pickingPosition);
}

TEST_F(LevelStart, LevelWithoutRecordActivatesNothingAndDoesNotCrash) {
    // Three records give levels 0 to 2, so level 5 lies past the end of the list. The run goes
    // beyond the first second, when the type and the count would be due.
    build(std::vector<RecordShape>(3, RecordShape{.shooting = true, .criminals = 1}));
    listen();
    startLevel(5);
    runSeconds(3);
    EXPECT_FALSE(handler->levelModel);
    for (LevelModel* r : records) EXPECT_FALSE(r->gameObject().activeSelf());
    EXPECT_EQ(find("SetEnemiesToKill 1"), nullptr);
}

// The level plan the scene data follows: type flags and criminal counts by level.
struct PlannedLevel {
    int level;
    bool shooting, rescue, dual, pigeon;
    int criminals;
};
// The row's place equals its level, and the number of rows is the number of records the scene must
// hold. Level 17 is a shooting level with a count of 0, which the handler answers by announcing no
// count.
const PlannedLevel kPlan[] = {
    {0, true, false, false, false, 5},  {1, false, true, false, false, 0},  {2, false, false, false, true, 0},
    {3, false, false, true, false, 6},  {4, false, false, false, true, 0},  {5, false, true, false, false, 0},
    {6, false, false, false, false, 0}, {7, false, true, false, false, 0},  {8, false, false, true, false, 8},
    {9, false, true, false, false, 0},  {10, false, false, false, false, 0}, {11, false, true, false, false, 0},
    {12, false, true, false, false, 0}, {13, true, false, false, false, 6},  {14, false, true, false, false, 0},
    {15, false, true, false, false, 0}, {16, false, true, false, false, 0},  {17, true, false, false, false, 0},
    {18, false, false, false, false, 0}, {19, false, false, false, false, 0},
};

class LevelData : public GameTest {};

TEST_F(LevelData, EveryRecordOfTheSceneFileFollowsThePlan) {
    Assets::setRoot(IRONWING_ASSET_DIR);
    Scene& scene = engine.loadSceneNow("level-data");
    // The records refer to the robot, the HUD and the cameras: they load as part of the game scene.
    ASSERT_NO_THROW(SceneLoader::loadFile(scene, "scenes/GamePlay.json"));
    // The handler is inactive in the scene file, so the search has to include inactive objects.
    GameObject* root = scene.find("/LevelHandler", true);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_NE(root->getComponent<LevelHandler>(), nullptr);
    ASSERT_EQ(root->transform().childCount(), std::size(kPlan));

    // Level 9 opens with a flight but its robot lands in the street before play.
    const std::set<int> flightStart = {2, 4, 6};
    for (const PlannedLevel& p : kPlan) {
        SCOPED_TRACE("level " + std::to_string(p.level));
        GameObject& o = root->transform().getChild(static_cast<size_t>(p.level)).gameObject();
        EXPECT_EQ(o.name(), "Level" + std::to_string(p.level));
        EXPECT_FALSE(o.activeSelf());
        const LevelModel* r = o.getComponent<LevelModel>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->isShootingLevel, p.shooting);
        EXPECT_EQ(r->isRescueLevel, p.rescue);
        EXPECT_EQ(r->isDualLevel, p.dual);
        EXPECT_EQ(r->isPigeonLevel, p.pigeon);
        EXPECT_EQ(r->criminalCount, p.criminals);
        EXPECT_FALSE(r->objectiveText.empty());
        EXPECT_LE(r->objectiveText.size(), 100u) << r->objectiveText;

        // Points belong to their own record and stand in the city, on the ground unless the
        // level starts in the air.
        ASSERT_TRUE(r->startPosition);
        // Guards against a record that points at another level's start: the point must lie beneath
        // this very record.
        EXPECT_TRUE(r->startPosition->transform().isChildOf(o.transform()));
        const glm::vec3 start = r->startPosition->transform().position();
        // A start above the ground is required on levels 2, 4 and 6 and refused on the others, so
        // a floating start fails as surely as a grounded flight.
        EXPECT_EQ(start.y > 0.0f, flightStart.count(p.level) == 1) << "start height " << start.y;
        // The larger of the two distances bounds the start to a square reaching 520 each way from
        // the origin, not to a circle.
        EXPECT_LE(std::max(std::abs(start.x), std::abs(start.z)), 520.0f);
        if (p.rescue || p.dual) {
            ASSERT_TRUE(r->pickingPosition);
            EXPECT_TRUE(r->pickingPosition->transform().isChildOf(o.transform()));
            EXPECT_LE(std::max(std::abs(r->pickingPosition->transform().position().x),
                               std::abs(r->pickingPosition->transform().position().z)),
                      520.0f);
        }
        EXPECT_NE(o.transform().find("Mission"), nullptr);
    }
    // The rooftop fire's worker is picked up on the roof.
    const LevelModel* fire = root->transform().getChild(9).gameObject().getComponent<LevelModel>();
    EXPECT_FLOAT_EQ(fire->pickingPosition->transform().position().y, 30.0f);
}

// Each record's Mission includes only files of its own folder, scenes/levels/levelNN/, its
// mission.json first; every file of those folders is included somewhere in the game scene.
TEST_F(LevelData, EachMissionComesFromItsLevelsFolder) {
    namespace fs = std::filesystem;
    using nlohmann::json;
    Assets::setRoot(IRONWING_ASSET_DIR);
    // The last two arguments make the parser throw on malformed text and skip comments, so a scene
    // file may carry comments but a broken one ends the test.
    auto parse = [](const std::string& file) { return json::parse(Assets::readText(file), nullptr, true, true); };
    // Gathers "include" strings at any depth of one parsed file but does not open the files they
    // name. It has a declared std::function type because it calls itself.
    std::function<void(const json&, std::set<std::string>&)> includes = [&](const json& j, std::set<std::string>& out) {
        if (j.is_object())
            if (auto it = j.find("include"); it != j.end() && it->is_string()) out.insert(it->get<std::string>());
        if (j.is_object() || j.is_array())
            for (const json& c : j) includes(c, out);
    };

    // The array is copied out of the parsed document, which is gone at the end of this statement;
    // a reference to it would dangle. The records' order in the array stands for their level.
    const json records = parse("scenes/gameplay/levels.json")["objects"][0]["children"];
    ASSERT_EQ(records.size(), std::size(kPlan));
    for (size_t n = 0; n < records.size(); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // Numbers below ten get a leading zero: 7 gives scenes/levels/level07/ and 12 gives
        // scenes/levels/level12/.
        const std::string folder = "scenes/levels/level" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "/";
        const json* mission = nullptr;
        for (const json& c : records[n]["children"])
            if (c.value("name", "") == "Mission") mission = &c;
        ASSERT_NE(mission, nullptr);
        ASSERT_FALSE((*mission)["children"].empty());
        EXPECT_EQ((*mission)["children"][0].value("include", ""), folder + "mission.json");
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the path begins with the folder. A child without an include gives an empty string
        // and fails.
        for (const json& c : (*mission)["children"]) EXPECT_EQ(c.value("include", "").rfind(folder, 0), 0u) << c.dump();
    }

    std::set<std::string> used;
    // Only the files directly in scenes/gameplay are read for includes. A level file that is
    // included by nothing but another level file is therefore reported as unused.
    for (const auto& e : fs::directory_iterator(fs::path(IRONWING_ASSET_DIR) / "scenes/gameplay"))
        if (e.path().extension() == ".json") includes(parse("scenes/gameplay/" + e.path().filename().string()), used);
    for (const auto& e : fs::recursive_directory_iterator(fs::path(IRONWING_ASSET_DIR) / "scenes/levels")) {
        if (!e.is_regular_file()) continue;
        // The path is made relative to the asset folder and written with forward slashes, the form
        // the include strings have; otherwise equal files would not match.
        const std::string file = fs::relative(e.path(), IRONWING_ASSET_DIR).generic_string();
        EXPECT_EQ(used.count(file), 1u) << file << " is included by no scene file";
    }
}

} // namespace
} // namespace iw::game
