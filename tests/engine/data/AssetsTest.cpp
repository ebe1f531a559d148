/*
 * Checks how asset paths become files under the test's root, and how SceneLoader::checkFile judges
 * a scene or prefab without starting it. The tests write small files through the fixture, then
 * look at the returned path or text, or at which error type is thrown. Path and read failures
 * surface as AssetError, while failures from checkFile surface as SceneError.
 */
#include "DataFixture.h"

namespace iw::test {
namespace {

class AssetsAndChecks : public DataTest {};

// None of these files is created, so resolve must not depend on the target existing.
TEST_F(AssetsAndChecks, ResolveStaysInsideTheRoot) {
    struct Case {
        const char* path;
        const char* resolved; // relative to the root; null when refused
    };
    // Climbing is allowed as long as the result stays below the root:
    // "scenes/../prefabs/enemy.json" is accepted, but the second ".." in
    // "scenes/../../outside.json" steps out. "." and "" name the root itself and are refused too.
    for (const Case& c : std::vector<Case>{{"scenes/demo.json", "scenes/demo.json"},
                                           {"scenes/../prefabs/enemy.json", "prefabs/enemy.json"},
                                           {"./scenes//demo.json", "scenes/demo.json"},
                                           {"../outside.json", nullptr},
                                           {"scenes/../../outside.json", nullptr},
                                           {"/etc/passwd", nullptr},
                                           {"..", nullptr},
                                           {".", nullptr},
                                           {"", nullptr}}) {
        SCOPED_TRACE(c.path);
        if (c.resolved) {
            // Path equality compares text and not files, so the result must already be free of "."
            // and ".." parts.
            EXPECT_EQ(Assets::resolve(c.path), dir / c.resolved);
        } else {
            EXPECT_THROW(Assets::resolve(c.path), AssetError);
        }
    }
}

TEST_F(AssetsAndChecks, ReadTextReportsWhatIsWrong) {
    write("scenes/a.json", "{}");
    EXPECT_EQ(Assets::readText("scenes/a.json"), "{}");
    // A directory with a .json name exists but holds no text, so an existence test alone would not
    // catch it.
    std::filesystem::create_directories(dir / "scenes/folder.json");
    for (const char* path : {"scenes/missing.json", "scenes/folder.json"}) {
        try {
            Assets::readText(path);
            ADD_FAILURE() << path;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST_F(AssetsAndChecks, CheckFileRunsNoGameCode) {
    write("scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "target": "A"}]}]})");
    // The counter is static and other tests raise it too, so only the difference means anything.
    const int awakes = TestProbe::awakes;
    EXPECT_NO_THROW(SceneLoader::checkFile("scenes/main.json"));
    EXPECT_EQ(TestProbe::awakes, awakes);
    EXPECT_EQ(engine.hasScene(), false) << "the scratch scene is gone";
}

TEST_F(AssetsAndChecks, CheckFileOfAPrefabLeavesScenePathsToItsScenes) {
    write("prefabs/follower.json", R"({"root": {"name": "Follower", "components": [
        {"type": "TestProbe", "target": "/Player", "peer": ":TestProbe"}]}})");
    // "/Player" starts at the root of a scene that a lone prefab does not have, so it is left open
    // here. ":TestProbe" has an empty path and means the prefab's own root.
    EXPECT_NO_THROW(SceneLoader::checkFile("prefabs/follower.json"));

    write("prefabs/lost.json", R"({"root": {"name": "Lost", "components": [{"type": "TestProbe", "target": "Eyes"}]}})");
    EXPECT_THROW(SceneLoader::checkFile("prefabs/lost.json"), SceneError) << "a path inside the prefab must resolve";

    // In a scene, the same absolute path has to be there.
    write("scenes/main.json", R"({"objects": [{"prefab": "prefabs/follower.json"}]})");
    EXPECT_THROW(SceneLoader::checkFile("scenes/main.json"), SceneError);
    // The same scene path is rewritten without clearing the cache, so checkFile has to see the new
    // text.
    write("scenes/main.json", R"({"objects": [{"name": "Player"}, {"prefab": "prefabs/follower.json"}]})");
    EXPECT_NO_THROW(SceneLoader::checkFile("scenes/main.json"));
}

TEST_F(AssetsAndChecks, CheckFileRefusesOtherFiles) {
    // Valid JSON is not enough: this has neither "objects" nor "root". The missing file below must
    // also come out as SceneError, not AssetError.
    write("scenes/settings.json", R"({"volume": 3})");
    EXPECT_THROW(SceneLoader::checkFile("scenes/settings.json"), SceneError);
    EXPECT_THROW(SceneLoader::checkFile("scenes/none.json"), SceneError);
}

} // namespace
} // namespace iw::test
