/*
 * These tests write JSON scene files, load them and check the objects, components, references and
 * bindings that come out. The usual path is write(), then load("main") to read scenes/main.json,
 * then componentAt() to fetch a probe by its scene path. The probe components record what they
 * could see while waking (targetAtAwake, peerAtAwake), so a test can tell whether references were
 * resolved before waking began. Later tests cover reloading, the deferred scene switch, and adding
 * objects to a scene that is already running.
 */
#include "DataFixture.h"

#include "engine/core/Scene.h"
#include "engine/input/Control.h"

#include <glm/gtc/epsilon.hpp>

namespace iw::test {
namespace {

// Compares each component with an absolute tolerance of 0.0001, since angles and positions may
// pick up rounding on their way through a transform.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// Gives the direct children's names in sibling order, so comparing the result checks both which
// children exist and how they are ordered.
std::vector<std::string> childNames(const GameObject& o) {
    std::vector<std::string> names;
    for (Transform* c : o.transform().children()) names.push_back(c->gameObject().name());
    return names;
}

// Does for the root objects what childNames does for children; order counts here too.
std::vector<std::string> rootNames(const Scene& s) {
    std::vector<std::string> names;
    for (GameObject* r : s.roots()) names.push_back(r->name());
    return names;
}

class SceneLoad : public DataTest {};

TEST_F(SceneLoad, ObjectsCarryTheirPropertiesAndAbsentFieldsKeepDefaults) {
    write("scenes/main.json", R"({"objects": [
        {"name": "City", "tag": "Road", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
         "children": [
            {"name": "Bank", "scale": [1, 2, 3], "components": [{"type": "TestProbe", "speed": 9, "label": "vault",
                                                                "offset": [0, 1, 0], "flag": true}]},
            {"name": "Park", "active": false, "components": [{"type": "TestProbe"}]},
            {"name": "Gate", "components": [{"type": "TestProbe", "enabled": false}]}]}]})");
    Scene& s = load("main");
    GameObject* city = s.find("City");
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->tag(), "Road");
    EXPECT_EQ(city->layer(), 3);
    EXPECT_TRUE(near(city->transform().localPosition(), {1, 2, 3}));
    EXPECT_TRUE(near(city->transform().localEulerAngles(), {0, 90, 0}));
    // A single number for scale applies to all three axes, so 2 becomes (2, 2, 2), while Bank
    // below gives one value per axis.
    EXPECT_TRUE(near(city->transform().localScale(), {2, 2, 2}));
    EXPECT_EQ(childNames(*city), (std::vector<std::string>{"Bank", "Park", "Gate"}));

    auto* bank = componentAt<TestProbe>("City/Bank");
    ASSERT_NE(bank, nullptr);
    EXPECT_TRUE(near(bank->transform().localScale(), {1, 2, 3}));
    EXPECT_FLOAT_EQ(bank->speed, 9.0f);
    EXPECT_EQ(bank->label, "vault");
    EXPECT_TRUE(bank->flag);
    EXPECT_TRUE(near(bank->offset, {0, 1, 0}));
    EXPECT_EQ(bank->count, 7) << "an absent field keeps the component's default";
    // Bank has no tag of its own and does not inherit "Road" from its parent City.
    EXPECT_EQ(bank->gameObject().tag(), "Untagged");

    auto* park = componentAt<TestProbe>("City/Park");
    ASSERT_NE(park, nullptr);
    EXPECT_FALSE(park->gameObject().activeSelf());
    EXPECT_FALSE(park->awoken) << "an inactive object does not wake";
    // Park's component sets no fields, so speed stays at the default 2.5 even though the object
    // never woke.
    EXPECT_FLOAT_EQ(park->speed, 2.5f);

    auto* gate = componentAt<TestProbe>("City/Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->enabled());
    EXPECT_TRUE(gate->awoken) << "a disabled component still wakes";
}

// An include is replaced by the objects of its file, in place, both at the root and among
// children. pair.json is used twice, once directly and once from inside hud.json, so it also
// covers nesting and reuse. The include paths are written in full even inside scenes/parts, not
// relative to the including file.
TEST_F(SceneLoad, IncludesStandWhereTheyAreWritten) {
    write("scenes/main.json", R"({"objects": [
        {"name": "First"},
        {"include": "scenes/parts/pair.json"},
        {"name": "HUD", "children": [{"name": "Top"}, {"include": "scenes/parts/hud.json"}, {"name": "Bottom"}]},
        {"name": "Last"}]})");
    write("scenes/parts/pair.json", R"({"objects": [{"name": "P1"}, {"name": "P2"}]})");
    write("scenes/parts/hud.json", R"({"objects": [
        {"name": "FlyButton", "components": [{"type": "TestProbe", "target": "/HUD/Top"}]},
        {"include": "scenes/parts/pair.json"}]})");
    Scene& s = load("main");
    EXPECT_EQ(rootNames(s), (std::vector<std::string>{"First", "P1", "P2", "HUD", "Last"}));
    EXPECT_EQ(childNames(*s.find("HUD")), (std::vector<std::string>{"Top", "FlyButton", "P1", "P2", "Bottom"}));
    auto* fly = componentAt<TestProbe>("HUD/FlyButton");
    ASSERT_NE(fly, nullptr);
    // The reference was written "/HUD/Top"; the recorded path has no leading slash.
    EXPECT_EQ(fly->targetAtAwake, "HUD/Top");
}

// hud.json is included below HUD, but its "Last" is a root object. Resolving that name relative to
// HUD would find nothing, so this tells the two readings apart.
TEST_F(SceneLoad, IncludedReferencesAreScenePaths) {
    write("scenes/main.json", R"({"objects": [
        {"name": "Last", "components": [{"type": "TestProbe"}]},
        {"name": "HUD", "children": [{"include": "scenes/hud.json"}]}]})");
    write("scenes/hud.json", R"({"objects": [
        {"name": "Fly", "components": [{"type": "TestProbe", "peer": "Last", "target": "/HUD/Fly"}]}]})");
    load("main");
    auto* fly = componentAt<TestProbe>("HUD/Fly");
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->peerAtAwake, "Last") << "without a slash, a path in an included file still starts at the scene root";
    EXPECT_EQ(fly->targetAtAwake, "HUD/Fly");
}

// Waking object by object during creation would fail here: Hunter comes first and would look for a
// Fox that does not exist yet. Loading therefore has to create the objects, then resolve
// references, then wake. Fox points back at Hunter, so no ordering of the objects alone could
// satisfy both.
TEST_F(SceneLoad, ReferencesAreSetBeforeAnythingWakes) {
    // The first object points at ones written after it, and inactive ones count too.
    write("scenes/main.json", R"({"objects": [
        {"name": "Hunter", "components": [{"type": "TestProbe", "target": "World/Den/Fox", "peer": "World/Den/Fox",
                                           "waypoints": ["World/Den", "/World", "World/Hidden"]}]},
        {"name": "World", "children": [
            {"name": "Den", "children": [{"name": "Fox", "components": [{"type": "TestProbe", "peer": "Hunter:TestProbe"}]}]},
            {"name": "Hidden", "active": false}]}]})");
    load("main");
    auto* hunter = componentAt<TestProbe>("Hunter");
    auto* fox = componentAt<TestProbe>("World/Den/Fox");
    ASSERT_TRUE(hunter && fox);
    EXPECT_EQ(hunter->targetAtAwake, "World/Den/Fox");
    EXPECT_EQ(hunter->peerAtAwake, "World/Den/Fox");
    // The text after the colon in "Hunter:TestProbe" names the component; the recorded path holds
    // just the object.
    EXPECT_EQ(fox->peerAtAwake, "Hunter");
    EXPECT_EQ(hunter->peer.get(), fox);
    ASSERT_EQ(hunter->waypoints.size(), 3u);
    // The inactive object is found by its path like the others, so the list keeps three entries in
    // written order.
    EXPECT_EQ(hunter->waypoints[2]->name(), "Hidden");
}

// A call is written as component type, dot, operation, with optional args. One tap on FlyButton
// runs its three entries: clicks goes from 0 to 1, level becomes 4, and Say with "fly" and 2 adds
// "fly" twice.
TEST_F(SceneLoad, ControlBindingCallsOperationsByName) {
    write("scenes/main.json", R"({"objects": [
        {"name": "Manager", "components": [{"type": "TestSwitch"}]},
        {"name": "HUD", "children": [
            {"name": "FlyButton", "components": [{"type": "Control", "onClick": [
                {"target": "/Manager", "call": "TestSwitch.Toggle"},
                {"target": "Manager", "call": "TestSwitch.SetLevel", "args": [4]},
                {"target": "Manager", "call": "TestSwitch.Say", "args": ["fly", 2]}]}]},
            {"name": "Locked", "components": [{"type": "Control", "interactable": false,
                "onClick": [{"target": "Manager", "call": "TestSwitch.Toggle"}]}]}]}]})");
    load("main");
    auto* manager = componentAt<TestSwitch>("Manager");
    auto* fly = componentAt<Control>("HUD/FlyButton");
    auto* locked = componentAt<Control>("HUD/Locked");
    ASSERT_TRUE(manager && fly && locked);
    EXPECT_EQ(manager->clicks, 0) << "binding alone calls nothing";
    EXPECT_TRUE(fly->tap());
    EXPECT_EQ(manager->clicks, 1);
    EXPECT_EQ(manager->level, 4);
    EXPECT_EQ(manager->heard, (std::vector<std::string>{"fly", "fly"}));
    // A control that is not interactable returns false from tap() and runs none of its calls, so
    // clicks stays at 1.
    EXPECT_FALSE(locked->tap());
    EXPECT_EQ(manager->clicks, 1);
}

TEST_F(SceneLoad, ReloadCreatesEveryComponentAfresh) {
    write("scenes/main.json", R"({"objects": [
        {"name": "Manager", "components": [{"type": "TestSwitch"}]},
        {"name": "Button", "components": [{"type": "Control", "onClick": [{"target": "Manager", "call": "TestSwitch.Toggle"}]},
                                          {"type": "TestProbe", "target": "Manager"}]}]})");
    load("main");
    auto* firstSwitch = componentAt<TestSwitch>("Manager");
    componentAt<Control>("Button")->tap();
    ASSERT_EQ(firstSwitch->clicks, 1);
    // The raw pointer must not be used once the scene is replaced; the Ref can still be asked
    // whether its object is gone.
    Ref<TestSwitch> old(firstSwitch);
    // These counters are static and keep counting across tests and loads, so the checks compare
    // differences and not absolute values. The scene holds one TestProbe, hence exactly one more
    // of each after the reload.
    const int created = TestProbe::created;
    const int awakes = TestProbe::awakes;

    load("main");
    EXPECT_TRUE(old.expired()) << "the old scene's components are gone";
    auto* fresh = componentAt<TestSwitch>("Manager");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->clicks, 0) << "state does not carry over a reload";
    EXPECT_EQ(TestProbe::created, created + 1);
    EXPECT_EQ(TestProbe::awakes, awakes + 1) << "process-wide statics survive";
    EXPECT_EQ(componentAt<TestProbe>("Button")->targetAtAwake, "Manager");
    componentAt<Control>("Button")->tap();
    EXPECT_EQ(fresh->clicks, 1) << "the new binding points at the new scene";

    // Parsed files are kept between loads, but an edited one (even the same length) is read anew.
    write("scenes/parts/label.json", R"({"objects": [{"name": "Label", "components": [{"type": "TestProbe", "label": "aaa"}]}]})");
    write("scenes/main.json", R"({"objects": [{"include": "scenes/parts/label.json"}]})");
    load("main");
    EXPECT_EQ(componentAt<TestProbe>("Label")->label, "aaa");
    // main.json is not rewritten this time, so the change has to be noticed on the included file
    // itself.
    write("scenes/parts/label.json", R"({"objects": [{"name": "Label", "components": [{"type": "TestProbe", "label": "bbb"}]}]})");
    load("main");
    EXPECT_EQ(componentAt<TestProbe>("Label")->label, "bbb");
}

// loadScene only requests the switch. Menu must still be there right after the call, because code
// running in the current frame may still use the old scene; one frame later Menu is gone and Level
// is loaded and awake.
TEST_F(SceneLoad, EngineLoadSceneSwitchesAtTheEndOfTheFrame) {
    write("scenes/main.json", R"({"objects": [{"name": "Menu"}]})");
    write("scenes/level.json", R"({"objects": [{"name": "Level", "components": [{"type": "TestProbe"}]}]})");
    load("main");
    engine.loadScene("level");
    EXPECT_NE(engine.scene().find("Menu"), nullptr);
    frames(1);
    EXPECT_EQ(engine.scene().find("Menu"), nullptr);
    ASSERT_NE(componentAt<TestProbe>("Level"), nullptr);
    EXPECT_TRUE(componentAt<TestProbe>("Level")->awoken);
}

// Objects added to a running scene follow the same order as a full load: A refers to B, which is
// written after it, and already sees B when it wakes.
TEST_F(SceneLoad, LoadFileAtRunTimeWakesAfterResolving) {
    write("scenes/main.json", R"({"objects": [{"name": "Stage", "components": [{"type": "TestSwitch"}]}]})");
    write("scenes/wave.json", R"({"objects": [
        {"name": "A", "components": [{"type": "TestProbe", "target": "/B", "peer": "B"}]},
        {"name": "B", "components": [{"type": "TestProbe", "target": "/Stage"}]}]})");
    Scene& s = load("main");
    // Returns the file's top-level objects in written order, so top[0] is A and top[1] is B.
    auto top = SceneLoader::loadFile(s, "scenes/wave.json");
    ASSERT_EQ(top.size(), 2u);
    auto* a = top[0]->getComponent<TestProbe>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->awoken);
    EXPECT_EQ(a->targetAtAwake, "B");
    EXPECT_EQ(a->peerAtAwake, "B");

    // Under a parent, a path still starts at the scene root.
    write("scenes/extra.json", R"({"objects": [{"name": "C", "components": [{"type": "TestProbe", "target": "Stage"}]}]})");
    // The third argument is the parent. If "Stage" were looked up below that parent, the search
    // would be for Stage/Stage and fail.
    auto under = SceneLoader::loadFile(s, "scenes/extra.json", s.find("Stage"));
    ASSERT_EQ(under.size(), 1u);
    EXPECT_EQ(under[0]->path(), "Stage/C");
    EXPECT_EQ(under[0]->getComponent<TestProbe>()->targetAtAwake, "Stage");
}

TEST_F(SceneLoad, LoadTextUnderAnInactiveParentWaitsForIt) {
    write("scenes/main.json", R"({"objects": [{"name": "Shelf", "active": false}]})");
    Scene& s = load("main");
    // The second argument makes the search include inactive objects, which Shelf is.
    GameObject* shelf = s.find("Shelf", true);
    auto top = SceneLoader::loadText(s, R"({"objects": [{"name": "Box", "components": [{"type": "TestProbe"}]}]})",
                                     "generated", shelf);
    ASSERT_EQ(top.size(), 1u);
    auto* box = top[0]->getComponent<TestProbe>();
    EXPECT_FALSE(box->awoken);
    // No frame runs between this call and the check, so activating the parent has to wake the
    // waiting component immediately.
    shelf->setActive(true);
    EXPECT_TRUE(box->awoken);
}

} // namespace
} // namespace iw::test
