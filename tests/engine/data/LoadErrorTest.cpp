/*
 * Feeds the loader broken scene and prefab files and checks that the SceneError points at the
 * right place. A table covers mistakes in content, checked through the error's separate file,
 * object, component, field and detail parts; other tests check the assembled message, JSON line
 * and column, and limits on depth and number size. The last tests load into a live scene or engine
 * and check that a failure leaves the earlier state as it was. Loads that only need the error use
 * a scratch scene that dies with the try block.
 */
#include "DataFixture.h"

#include <optional>

namespace iw::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One broken set of files and the location its error must report. An empty string in a location
// member is also an expectation: the error must leave that part empty, so a missing scene reports
// its file but no object, component or field.
struct ErrorCase {
    const char* name;
    // An empty list means that even scenes/main.json is absent. Other entries are the includes and
    // prefabs it reaches.
    Files files; // scenes/main.json is loaded
    // The file holding the faulty text, as an asset path without the "assets/" that what() puts in
    // front. A bad override is blamed on the scene that wrote it, a bad field inside a prefab on
    // the prefab file.
    const char* file;
    // A path of names where they are known, with a list position for an object that cannot be
    // named yet. The second child of City without a name is "City/children[1]"; an include under
    // HUD is "HUD/children[0]". Unknown and repeated keys are reported as "objects[0]" even though
    // the object has a valid name, while a bad value such as a two-number position is reported
    // under "A".
    const char* object;
    // Set when the fault lies in a component's entry, including an override of one. It carries the
    // type name as written, so an unregistered "TestNope" appears here too.
    const char* component;
    // The offending key as spelled in the file, such as "onClik". With an empty component it is a
    // key of the object itself, such as "include" or "layer".
    const char* field;
    // Matched as a substring, so the wording around it may change. For list fields it can start
    // with the index: waypoints ["A", 3] fails at "[1]" because the first entry is a valid path.
    const char* detail; // part of the message after the location
};

// Shared by the override cases. It has a Gun with a TestProbe and nothing more, so "Gun/Barrel" is
// a missing object, Control on Gun is a missing component and "sped" is a missing field.
const std::string kPrefabWithGun = R"({"root": {"name": "Enemy", "children": [
    {"name": "Gun", "components": [{"type": "TestProbe"}]}]}})";

// Builds the table of faults. Errors inside a prefab use the prefab's own names: an instance
// called E1 still reports "Enemy/Gun" when the prefab file is wrong, but "E1/Gun" when the scene's
// override is. Some cases add an object that would match if paths were looked up too widely:
// "Barrel" exists in the scene beside the enemy and "Other" beside E1, yet neither may be reached
// from inside the prefab.
std::vector<ErrorCase> errorCases() {
    // In the include cycle, main includes a, a includes b below object A, and b includes a again.
    // The error belongs to b, whose include closes the loop, and the object is "A/objects[0]"
    // because b's list is placed under A. The detail lists the whole chain with the repeated file
    // at both ends of the loop. A prefab that contains itself is caught the same way, on its first
    // repeat: main, p, p.
    return {
        {"unknown component type",
         {{"scenes/main.json", R"({"objects": [{"name": "HUD", "components": [{"type": "TestNope"}]}]})"}},
         "scenes/main.json", "HUD", "TestNope", "", "unknown component type"},
        {"unknown field",
         {{"scenes/main.json", R"({"objects": [{"name": "HUD", "children": [
             {"name": "FlyButton", "components": [{"type": "Control", "onClik": []}]}]}]})"}},
         "scenes/main.json", "HUD/FlyButton", "Control", "onClik", "unknown field"},
        {"wrong value type",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "speed": "fast"}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "speed", "expected number, got string \"fast\""},
        {"wrong element type in a list field",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "waypoints": ["A", 3]}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "waypoints", "[1]: expected an object path, got int 3"},
        {"component enabled flag not a bool",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "enabled": 1}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "enabled", "expected bool"},
        {"unresolved object reference",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "target": "/Nowhere/B"}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "target", "unresolved reference '/Nowhere/B': no such object"},
        {"reference to an object without that component",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "peer": "B"}]},
                                              {"name": "B"}]})"}},
         "scenes/main.json", "A", "TestProbe", "peer", "unresolved reference 'B': no matching component"},
        {"reference naming a component type the object lacks",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "peer": "A:TestSwitch"}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "peer", "no matching component"},
        {"binding target missing",
         {{"scenes/main.json", R"({"objects": [{"name": "Button", "components": [{"type": "Control",
             "onClick": [{"target": "/Ghost", "call": "TestSwitch.Toggle"}]}]}]})"}},
         "scenes/main.json", "Button", "Control", "onClick", "[0]: unresolved target '/Ghost'"},
        {"binding target without the component",
         {{"scenes/main.json", R"({"objects": [{"name": "Button", "components": [{"type": "Control",
             "onClick": [{"target": "Button", "call": "TestSwitch.Toggle"}]}]}]})"}},
         "scenes/main.json", "Button", "Control", "onClick", "target 'Button' has no TestSwitch"},
        {"binding to an unknown operation",
         {{"scenes/main.json", R"({"objects": [{"name": "Button", "components": [{"type": "Control",
             "onClick": [{"target": "Button", "call": "TestSwitch.Explode"}]}, {"type": "TestSwitch"}]}]})"}},
         "scenes/main.json", "Button", "Control", "onClick", "TestSwitch has no operation 'Explode'"},
        {"binding with the wrong number of arguments",
         {{"scenes/main.json", R"({"objects": [{"name": "Button", "components": [{"type": "Control",
             "onClick": [{"target": "Button", "call": "TestSwitch.Say", "args": ["hi"]}]}, {"type": "TestSwitch"}]}]})"}},
         "scenes/main.json", "Button", "Control", "onClick", "takes 2 argument(s), 1 given"},
        {"missing include",
         {{"scenes/main.json", R"({"objects": [{"name": "HUD", "children": [{"include": "scenes/gone.json"}]}]})"}},
         "scenes/main.json", "HUD/children[0]", "", "include", "no such file \"scenes/gone.json\""},
        {"include cycle",
         {{"scenes/main.json", R"({"objects": [{"include": "scenes/a.json"}]})"},
          {"scenes/a.json", R"({"objects": [{"name": "A", "children": [{"include": "scenes/b.json"}]}]})"},
          {"scenes/b.json", R"({"objects": [{"include": "scenes/a.json"}]})"}},
         "scenes/b.json", "A/objects[0]", "", "include",
         "include cycle: scenes/main.json -> scenes/a.json -> scenes/b.json -> scenes/a.json"},
        {"include leaving the assets folder",
         {{"scenes/main.json", R"({"objects": [{"include": "../secrets.json"}]})"}},
         "scenes/main.json", "objects[0]", "", "include", "leaves the assets folder"},
        {"include with other keys",
         {{"scenes/main.json", R"({"objects": [{"include": "scenes/a.json", "name": "X"}]})"},
          {"scenes/a.json", R"({"objects": []})"}},
         "scenes/main.json", "objects[0]", "", "name", "an include takes no other keys"},
        {"missing prefab",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/none.json", "name": "E1"}]})"}},
         "scenes/main.json", "E1", "", "prefab", "no such file \"prefabs/none.json\""},
        {"prefab cycle",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/p.json"}]})"},
          {"prefabs/p.json", R"({"root": {"name": "P", "children": [{"prefab": "prefabs/p.json"}]}})"}},
         "prefabs/p.json", "P/children[0]", "", "prefab", "prefab cycle: scenes/main.json -> prefabs/p.json -> prefabs/p.json"},
        {"error inside a prefab names the prefab file",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/enemy.json", "name": "E1"}]})"},
          {"prefabs/enemy.json", R"({"root": {"name": "Enemy", "children": [
              {"name": "Gun", "components": [{"type": "TestProbe", "count": 1.5}]}]}})"}},
         "prefabs/enemy.json", "Enemy/Gun", "TestProbe", "count", "expected int"},
        {"relative reference in a prefab outside the instance",
         {{"scenes/main.json", R"({"objects": [{"name": "Barrel"}, {"prefab": "prefabs/enemy.json"}]})"},
          {"prefabs/enemy.json", R"({"root": {"name": "Enemy", "components": [{"type": "TestProbe", "target": "Barrel"}]}})"}},
         "prefabs/enemy.json", "Enemy", "TestProbe", "target", "unresolved reference 'Barrel'"},
        {"override of a path not in the prefab",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/enemy.json", "name": "E1",
             "overrides": {"Gun/Barrel": {"active": false}}}]})"},
          {"prefabs/enemy.json", kPrefabWithGun}},
         "scenes/main.json", "E1", "", "overrides", "no object \"Gun/Barrel\" in prefab \"prefabs/enemy.json\""},
        {"override climbing out of the prefab",
         {{"scenes/main.json", R"({"objects": [{"name": "Other"}, {"prefab": "prefabs/enemy.json", "name": "E1",
             "overrides": {"../Other": {"active": false}}}]})"},
          {"prefabs/enemy.json", kPrefabWithGun}},
         "scenes/main.json", "E1", "", "overrides", "no object \"../Other\""},
        {"override of a component the object lacks",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/enemy.json", "name": "E1",
             "overrides": {"Gun": {"components": {"Control": {"interactable": false}}}}}]})"},
          {"prefabs/enemy.json", kPrefabWithGun}},
         "scenes/main.json", "E1/Gun", "Control", "", "the prefab object has no such component"},
        {"override of an unknown field",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/enemy.json", "name": "E1",
             "overrides": {"Gun": {"components": {"TestProbe": {"sped": 3}}}}}]})"},
          {"prefabs/enemy.json", kPrefabWithGun}},
         "scenes/main.json", "E1/Gun", "TestProbe", "sped", "unknown field"},
        {"unknown key in an override",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/enemy.json", "name": "E1",
             "overrides": {"": {"colour": "red"}}}]})"},
          {"prefabs/enemy.json", kPrefabWithGun}},
         "scenes/main.json", "E1", "", "colour", "unknown key"},
        {"object without a name",
         {{"scenes/main.json", R"({"objects": [{"name": "City", "children": [{"name": "Bank"}, {"tag": "Road"}]}]})"}},
         "scenes/main.json", "City/children[1]", "", "", "object without a \"name\""},
        {"name with a slash",
         {{"scenes/main.json", R"({"objects": [{"name": "A/B"}]})"}},
         "scenes/main.json", "objects[0]", "", "name", "has a '/'"},
        {"duplicate component field",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "speed": 1, "speed": 2}]}]})"}},
         "scenes/main.json", "A", "TestProbe", "speed", "field given twice"},
        {"duplicate object key",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "active": true, "active": false}]})"}},
         "scenes/main.json", "objects[0]", "", "active", "key given twice"},
        {"unknown object key",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "positon": [0, 1, 0]}]})"}},
         "scenes/main.json", "objects[0]", "", "positon", "unknown key"},
        {"position of the wrong length",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "position": [0, 1]}]})"}},
         "scenes/main.json", "A", "", "position", "a list of 3 numbers"},
        {"layer out of range",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "layer": 40}]})"}},
         "scenes/main.json", "A", "", "layer", "expected a layer number 0 to 31"},
        {"abstract component type",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestAbstract"}]}]})"}},
         "scenes/main.json", "A", "TestAbstract", "", "an abstract type cannot be added"},
        {"component without a type",
         {{"scenes/main.json", R"({"objects": [{"name": "A", "components": [{"speed": 3}]}]})"}},
         "scenes/main.json", "A", "", "components", "[0]: missing \"type\""},
        {"scene file without objects",
         {{"scenes/main.json", R"({"object": []})"}},
         "scenes/main.json", "", "", "", "expected a scene file {\"objects\": [...]}"},
        {"prefab file without a root",
         {{"scenes/main.json", R"({"objects": [{"prefab": "prefabs/flat.json"}]})"},
          {"prefabs/flat.json", R"({"objects": []})"}},
         "prefabs/flat.json", "", "", "", "expected a prefab file {\"root\": {...}}"},
        {"missing scene",
         {},
         "scenes/main.json", "", "", "", "no such file \"scenes/main.json\""},
    };
}

class LoadErrors : public DataTest {};

TEST_F(LoadErrors, EachNamesFileObjectAndField) {
    for (const ErrorCase& c : errorCases()) {
        SCOPED_TRACE(c.name);
        // Takes the assets folder away too; write creates it again. Without this, a file from an
        // earlier case could satisfy a reference that is meant to be missing.
        std::filesystem::remove_all(dir);
        // Cases reuse prefabs/enemy.json with different text, and a parsed prefab is kept by path,
        // so a stale copy would hide the new one.
        SceneLoader::clearCache();
        for (auto& [path, text] : c.files) write(path, text);
        // Holds a copy of the error beyond the catch block, so that "nothing thrown" and "wrong
        // location" are told apart below.
        std::optional<SceneError> error;
        try {
            Scene scratch("errors");
            // Some cases create valid components before the fault is found; they must not wake
            // here.
            scratch.suspendActivation();
            SceneLoader::loadScene(scratch, "main");
        } catch (const SceneError& e) {
            error = e;
        }
        // A fatal assertion leaves the whole test, so the cases after this one do not run. It also
        // guards the dereferences that follow.
        ASSERT_TRUE(error.has_value()) << "no error";
        EXPECT_EQ(error->file(), c.file) << error->what();
        EXPECT_EQ(error->object(), c.object) << error->what();
        EXPECT_EQ(error->component(), c.component) << error->what();
        EXPECT_EQ(error->field(), c.field) << error->what();
        EXPECT_NE(error->detail().find(c.detail), std::string::npos) << error->what();
    }
}

// Pins the full text for the two shapes of location: a fault in a component names the component
// and its field, while a fault in an object's own key has no component part.
TEST_F(LoadErrors, MessageReadsAsOneLine) {
    write("scenes/demo.json", R"({"objects": [{"name": "HUD", "children": [
        {"name": "FlyButton", "components": [{"type": "Control", "onClik": []}]}]}]})");
    // Equality, not a search, so punctuation, order and the "assets/" prefix all count.
    EXPECT_EQ(errorOf("demo"),
              "assets/scenes/demo.json: object \"HUD/FlyButton\": component Control field \"onClik\": unknown field");
    write("scenes/gone.json", R"({"objects": [{"name": "HUD", "children": [{"include": "scenes/x.json"}]}]})");
    EXPECT_EQ(errorOf("gone"), "assets/scenes/gone.json: object \"HUD/children[0]\": field \"include\": "
                               "no such file \"scenes/x.json\"");
}

// Syntax errors are found before there is an object to name, so the location is a line and column,
// both counted from 1.
TEST_F(LoadErrors, BadJsonGivesLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        // The position where parsing fails, which may come after the actual mistake. For the
        // missing comma it is the brace of the second object, at column 3 after two spaces.
        int column;
    };
    for (const Case& c : std::vector<Case>{
             {"missing comma", "{\"objects\": [\n  {\"name\": \"A\"}\n  {\"name\": \"B\"}\n]}", 3, 3},
             {"bad literal", "{\"objects\": [\n  {\"name\": \"A\", \"active\": yes}\n]}", 2, 27},
             {"cut short", "{\"objects\": [\n", 2, 1},
             {"comment is fine but a trailing comma is not", "// level one\n{\"objects\": [{\"name\": \"A\"},]}", 2, 28},
         }) {
        SCOPED_TRACE(c.name);
        write("scenes/bad.json", c.text);
        try {
            Scene scratch("errors");
            SceneLoader::loadScene(scratch, "bad");
            // Reached only if the load succeeds. Google Test records the failure without throwing,
            // so the loop goes on.
            ADD_FAILURE() << "no error";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.file(), "scenes/bad.json");
            EXPECT_EQ(e.where().line, c.line) << e.what();
            EXPECT_EQ(e.where().column, c.column) << e.what();
            std::string prefix = "assets/scenes/bad.json:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": bad JSON: ";
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. The parser's own wording after "bad JSON: " is left open.
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        }
    }
}

// Hostile sizes and values: each is an error naming the file and the place, never a crash
// (children 10,000 deep used to overflow the stack; 1e300 read into an int was undefined).
TEST_F(LoadErrors, DepthAndValueLimitsNameThePlace) {
    // Each round adds 27 characters and opens two levels, an object and its list. The outer object
    // and list use 13 characters and two levels, so 127 rounds reach level 256 at column 3442, and
    // the next brace, at 3443, is one too deep.
    std::string deepChildren = "{\"objects\": [";
    for (int i = 0; i < 10000; ++i) deepChildren += "{\"name\": \"A\", \"children\": [";
    // Closes every level again, so the text is well formed and depth is the only thing wrong with
    // it.
    for (int i = 0; i < 10000; ++i) deepChildren += "]}";
    deepChildren += "]}";
    // Wraps the given field text in a scene with one TestProbe on object P, so the value is the
    // only fault.
    auto probe = [](const std::string& fields) {
        return "{\"objects\": [{\"name\": \"P\", \"components\": [{\"type\": \"TestProbe\", " + fields + "}]}]}";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The bare brackets start after 12 characters and one open level; the 256th of them, at column
    // 268, is level 257. 3000000000 is a whole number but above the int maximum of 2147483647, so
    // it is out of range, while 1e300 is not read as an integer at all. A float ends near 3.4e38,
    // which makes 1e39 too large although a double holds it.
    const Case cases[] = {
        {"children 10,000 deep", deepChildren, "assets/scenes/bad.json:1:3443: nested deeper than 256 levels"},
        {"brackets 100,000 deep", "{\"objects\": " + std::string(100000, '['), "assets/scenes/bad.json:1:268: nested deeper than 256 levels"},
        {"a number beyond a double", "{\"objects\": [\n{\"name\": 1e999}]}", "assets/scenes/bad.json:2:10: bad JSON: number overflow"},
        {"an int beyond an int", probe("\"count\": 3000000000"), "component TestProbe field \"count\": int 3000000000 out of range"},
        {"an int beyond 64 bits", probe("\"count\": 1e300"), "component TestProbe field \"count\": expected int"},
        {"a float beyond a float", probe("\"speed\": -1e300"), "component TestProbe field \"speed\": number -1e+300 out of range"},
        {"a vector beyond a float", probe("\"offset\": [0, 1e39, 0]"), "component TestProbe field \"offset\": number out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("scenes/bad.json", c.text);
        std::string m = errorOf("bad");
        // A substring search, because the value cases expect only the end of the message. If
        // nothing was thrown, errorOf returns "" and the search fails as well.
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
}

TEST_F(LoadErrors, BadJsonInAnIncludedFileNamesThatFile) {
    write("scenes/main.json", R"({"objects": [{"include": "scenes/hud.json"}]})");
    write("scenes/hud.json", "{\"objects\": [\n{\"name\": }]}");
    std::string m = errorOf("main");
    // Stops at the line number, so the column is not pinned down.
    EXPECT_EQ(m.rfind("assets/scenes/hud.json:2:", 0), 0u) << m;
}

TEST_F(LoadErrors, FailedRuntimeLoadLeavesNothingBehind) {
    write("scenes/main.json", R"({"objects": [{"name": "Stage"}]})");
    // Wave is valid and comes before the faulty object, so a loader that kept what it had built so
    // far would leave Wave in the scene.
    write("scenes/broken.json", R"({"objects": [{"name": "Wave", "components": [{"type": "TestProbe"}]},
                                               {"name": "Bad", "components": [{"type": "TestProbe", "target": "/Nope"}]}]})");
    Scene& s = load("main");
    // Taken after the first load and compared as a difference, since the counter is shared by all
    // tests in the process.
    int awakes = TestProbe::awakes;
    EXPECT_THROW(SceneLoader::loadFile(s, "scenes/broken.json"), SceneError);
    // The same failure below a parent: Stage must not keep half-loaded children.
    EXPECT_THROW(SceneLoader::loadFile(s, "scenes/broken.json", s.find("Stage")), SceneError);
    EXPECT_EQ(TestProbe::awakes, awakes) << "nothing of a failed load wakes";
    // Loading holds activation back, and the error path has to release it, or objects added later
    // would not wake.
    EXPECT_FALSE(s.activationSuspended());
    // A frame runs before counting, so leftovers that would only show up or be removed during an
    // update are settled.
    frames(1);
    // Just Stage. Objects from either failed attempt would raise the count.
    EXPECT_EQ(s.objectCount(), 1u);
    EXPECT_EQ(s.find("Wave", true), nullptr);
}

TEST_F(LoadErrors, BrokenSceneKeepsTheCurrentOne) {
    write("scenes/main.json", R"({"objects": [{"name": "Stage"}]})");
    write("scenes/broken.json", R"({"objects": [{"name": "X", "components": [{"type": "TestNope"}]}]})");
    Scene& s = load("main");
    // Goes through the scene builder set by the fixture, so the error must pass out of the engine
    // to the caller.
    EXPECT_THROW(engine.loadSceneNow("broken"), SceneError);
    // The same address means the old scene was kept, not rebuilt. The lookup below relies on that,
    // since s would dangle if the scene had been replaced.
    EXPECT_EQ(&engine.scene(), &s);
    EXPECT_NE(s.find("Stage"), nullptr);
}

} // namespace
} // namespace iw::test
