/*
 * Tests prefab instances: where their reference paths start, how overrides change a copy, and how
 * they are created from a scene file or at run time. The tests share one enemy prefab, written
 * before each test body, and read back what its TestProbes saw in awake. The rule they circle
 * around is that a relative path starts at the root of the file that wrote it: the instance for
 * text in a prefab, the scene root for text in a scene, even inside an override.
 */
#include "DataFixture.h"

#include "engine/core/Scene.h"
#include "engine/input/Control.h"

#include <glm/gtc/epsilon.hpp>

namespace iw::test {
namespace {

// Every component must differ by less than 0.0001, which absorbs rounding from transform and
// rotation maths.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// An enemy whose parts point at each other by paths relative to its own root.
const char* kEnemy = R"({"root": {"name": "Enemy", "tag": "Enemy", "components": [
        {"type": "TestProbe", "target": "Gun/Muzzle", "peer": "Gun", "label": "enemy"},
        {"type": "TestSwitch"}],
    "children": [
        {"name": "Gun", "components": [{"type": "TestProbe", "target": "", "peer": ":TestProbe", "speed": 1}],
         "children": [{"name": "Muzzle"}]},
        {"name": "Trigger", "components": [{"type": "Control", "onClick": [{"target": "", "call": "TestSwitch.Toggle"}]}]},
        {"name": "Shield", "active": false}]}})";

class Prefabs : public DataTest {
protected:
    // The base constructor has already set up the folder and the root, so writing here is
    // possible.
    Prefabs() { write("prefabs/enemy.json", kEnemy); }
};

TEST_F(Prefabs, RelativeReferencesPointInsideTheirOwnInstance) {
    write("scenes/main.json", R"({"objects": [
        {"prefab": "prefabs/enemy.json", "name": "E1"},
        {"name": "Wave", "children": [{"prefab": "prefabs/enemy.json", "name": "E2", "position": [5, 0, 0]}]}]})");
    load("main");
    // One instance at the top level and one below Wave, so a path resolved from the scene root
    // would fail for both and a fixed depth would fail for one.
    for (const char* root : {"E1", "Wave/E2"}) {
        SCOPED_TRACE(root);
        const std::string r = root;
        auto* body = componentAt<TestProbe>(r);
        auto* gun = componentAt<TestProbe>(r + "/Gun");
        ASSERT_TRUE(body && gun);
        // "Gun/Muzzle" in the file becomes "Wave/E2/Gun/Muzzle" for the second instance.
        EXPECT_EQ(body->targetAtAwake, r + "/Gun/Muzzle");
        EXPECT_EQ(body->peer.get(), gun);
        EXPECT_EQ(gun->targetAtAwake, r) << "\"\" is the instance's root";
        EXPECT_EQ(gun->peerAtAwake, r);
    }
}

TEST_F(Prefabs, TwoInstancesAreIndependent) {
    // E1 comes first with the override, so if its speed of 8 were written into the shared parsed
    // prefab, E2 would show 8 instead of 1.
    write("scenes/main.json", R"({"objects": [
        {"prefab": "prefabs/enemy.json", "name": "E1", "overrides": {"Gun": {"components": {"TestProbe": {"speed": 8}}}}},
        {"prefab": "prefabs/enemy.json", "name": "E2"}]})");
    load("main");
    auto* gun1 = componentAt<TestProbe>("E1/Gun");
    auto* gun2 = componentAt<TestProbe>("E2/Gun");
    ASSERT_TRUE(gun1 && gun2);
    EXPECT_NE(gun1, gun2);
    EXPECT_FLOAT_EQ(gun1->speed, 8.0f);
    EXPECT_FLOAT_EQ(gun2->speed, 1.0f) << "an override changes its own instance only";

    // The trigger's target is "", the root of its own instance, so only E2's switch may count the
    // tap.
    componentAt<Control>("E2/Trigger")->tap();
    EXPECT_EQ(componentAt<TestSwitch>("E2")->clicks, 1);
    EXPECT_EQ(componentAt<TestSwitch>("E1")->clicks, 0) << "a binding inside a prefab calls its own instance";
}

TEST_F(Prefabs, InstanceKeysAndOverridesChangeTheCopy) {
    // Overrides are keyed by object path inside the prefab, with "" for its root, but the
    // reference values in them are scene paths: Gun's waypoint has to be written
    // "Boss/Gun/Muzzle". Keys beside "prefab" apply to the instance's root.
    write("scenes/main.json", R"({"objects": [
        {"name": "Player", "components": [{"type": "TestSwitch"}]},
        {"prefab": "prefabs/enemy.json", "name": "Boss", "tag": "Boss", "active": true,
         "position": [1, 2, 3], "rotation": [0, 180, 0], "scale": 3,
         "overrides": {
            "": {"components": {"TestProbe": {"label": "boss", "target": "Player", "enabled": false}}},
            "Shield": {"active": true, "tag": "Armour", "position": [0, 1, 0]},
            "Gun": {"components": {"TestProbe": {"waypoints": ["/Player", "Boss/Gun/Muzzle"]}}},
            "Trigger": {"components": {"Control": {"onClick": [{"target": "Player", "call": "TestSwitch.SetLevel", "args": [2]}]}}}},
         "children": [{"name": "Crown", "components": [{"type": "TestProbe", "target": "Player"}]}]}]})");
    Scene& s = load("main");
    GameObject* boss = s.find("Boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->tag(), "Boss");
    EXPECT_TRUE(near(boss->transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(near(boss->transform().localScale(), {3, 3, 3}));

    auto* body = boss->getComponent<TestProbe>();
    EXPECT_EQ(body->label, "boss");
    EXPECT_FALSE(body->enabled());
    // The text is recorded in awake, so this also shows that a component loaded as disabled still
    // wakes.
    EXPECT_EQ(body->targetAtAwake, "Player") << "a path written in the scene file starts at the scene root";
    EXPECT_EQ(body->peer.get(), componentAt<TestProbe>("Boss/Gun")) << "fields not overridden keep the prefab's values";

    GameObject* shield = s.find("Boss/Shield");
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->tag(), "Armour");
    EXPECT_TRUE(near(shield->transform().localPosition(), {0, 1, 0}));

    auto* gun = componentAt<TestProbe>("Boss/Gun");
    ASSERT_EQ(gun->waypoints.size(), 2u);
    EXPECT_EQ(gun->waypoints[1]->path(), "Boss/Gun/Muzzle");

    // The override replaces the prefab's binding instead of adding to it.
    auto* trigger = componentAt<Control>("Boss/Trigger");
    // Must hold before the tap, since a leftover Toggle call would also run.
    ASSERT_EQ(trigger->onClick.calls.size(), 1u);
    trigger->tap();
    // The level starts at -1, so 2 can only come from the overriding call and its argument.
    EXPECT_EQ(componentAt<TestSwitch>("Player")->level, 2);
    EXPECT_EQ(componentAt<TestSwitch>("Boss")->clicks, 0);

    EXPECT_EQ(componentAt<TestProbe>("Boss/Crown")->targetAtAwake, "Player");
}

TEST_F(Prefabs, NestedPrefabsAndVariantsResolveAgainstTheirOwnFile) {
    // A squad holds two enemies; a captain is an enemy variant that retargets its own gun.
    write("prefabs/squad.json", R"({"root": {"name": "Squad", "components": [{"type": "TestProbe", "target": "Left/Gun"}],
        "children": [
            {"prefab": "prefabs/enemy.json", "name": "Left"},
            {"prefab": "prefabs/enemy.json", "name": "Right", "overrides": {"Gun": {"components": {"TestProbe": {"target": "Left"}}}}}]}})");
    // The root is itself an instance, so the captain and the enemy share one root object. Shield
    // is inactive in the enemy prefab and can still be referenced.
    write("prefabs/captain.json", R"({"root": {"prefab": "prefabs/enemy.json", "name": "Captain",
        "overrides": {"": {"components": {"TestProbe": {"target": "Shield"}}}}}})");
    write("scenes/main.json", R"({"objects": [{"prefab": "prefabs/squad.json"}, {"prefab": "prefabs/captain.json"}]})");
    load("main");
    EXPECT_EQ(componentAt<TestProbe>("Squad")->targetAtAwake, "Squad/Left/Gun");
    EXPECT_EQ(componentAt<TestProbe>("Squad/Right/Gun")->targetAtAwake, "Squad/Left")
        << "an override in the squad file is relative to the squad";
    EXPECT_EQ(componentAt<TestProbe>("Squad/Left")->targetAtAwake, "Squad/Left/Gun/Muzzle");
    EXPECT_EQ(componentAt<TestProbe>("Captain")->targetAtAwake, "Captain/Shield");
}

TEST_F(Prefabs, InstantiateAtRunTime) {
    write("scenes/main.json", R"({"objects": [{"name": "Spawner"}]})");
    Scene& s = load("main");
    GameObject* spawner = s.find("Spawner");
    // An offset parent makes world and local positions differ, so mixing them up would show.
    spawner->transform().setLocalPosition({10, 0, 0});

    // With no parent or pose given, the copy lands at the scene root under the prefab's own name.
    GameObject* a = SceneLoader::instantiatePrefab(s, "prefabs/enemy.json");
    GameObject* b = SceneLoader::instantiatePrefab(s, "prefabs/enemy.json", glm::vec3(12, 1, 0),
                                                   Transform::quatFromEuler({0, 90, 0}), spawner);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path(), "Enemy");
    EXPECT_EQ(b->path(), "Spawner/Enemy");
    EXPECT_TRUE(near(b->transform().position(), {12, 1, 0})) << "the pose given is in world space";
    // World x 12 minus the spawner's 10 gives local x 2; the spawner has no rotation or scale to
    // take into account.
    EXPECT_TRUE(near(b->transform().localPosition(), {2, 1, 0}));
    EXPECT_TRUE(near(b->transform().eulerAngles(), {0, 90, 0}));
    auto* body = b->getComponent<TestProbe>();
    // No frame has run since the call, so awake must have happened before instantiatePrefab
    // returned.
    EXPECT_TRUE(body->awoken);
    EXPECT_EQ(body->targetAtAwake, "Spawner/Enemy/Gun/Muzzle");
    EXPECT_FALSE(s.activationSuspended());
}

TEST_F(Prefabs, ParsedOncePerPath) {
    write("scenes/main.json", R"({"objects": []})");
    Scene& s = load("main");
    SceneLoader::instantiatePrefab(s, "prefabs/enemy.json");
    // The file on disk changes, but the parsed copy must win until the cache is cleared.
    write("prefabs/enemy.json", R"({"root": {"name": "Changed"}})");
    // The detour through ".." has to reach the same cache entry; a cache keyed by the raw text
    // would read the changed file.
    EXPECT_EQ(SceneLoader::instantiatePrefab(s, "prefabs/../prefabs/enemy.json")->name(), "Enemy");
    SceneLoader::clearCache();
    EXPECT_EQ(SceneLoader::instantiatePrefab(s, "prefabs/enemy.json")->name(), "Changed");
}

TEST_F(Prefabs, MissingPrefabAtRunTimeThrows) {
    write("scenes/main.json", R"({"objects": []})");
    Scene& s = load("main");
    try {
        SceneLoader::instantiatePrefab(s, "prefabs/ghost.json");
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        // With no scene file asking for it, the error names the prefab itself, unlike a missing
        // prefab listed in a scene, which is blamed on that scene.
        EXPECT_EQ(e.file(), "prefabs/ghost.json");
        EXPECT_NE(e.detail().find("no such file"), std::string::npos);
    }
    // A failed call must not leave the live scene holding back later objects.
    EXPECT_FALSE(s.activationSuspended());
}

} // namespace
} // namespace iw::test
