/*
 * Registers the test components by name and gives each test its own assets root. The constructor
 * redirects the global Assets root, clears the loader's cache and makes the loader the engine's
 * scene builder; the destructor puts the root back and deletes the folder. Files written in
 * between are what the loader reads.
 */
#include "DataFixture.h"

#include "engine/core/TypeRegistry.h"

#include <fstream>
#include <unistd.h>

namespace iw::test {
namespace {

// Runs during static initialisation, so the type name is known before a test loads JSON that uses
// it.
const auto regProbe = registerComponent<TestProbe>("TestProbe", [](TypeBuilder<TestProbe>& t) {
    t.field("speed", &TestProbe::speed)
        .field("count", &TestProbe::count)
        .field("flag", &TestProbe::flag)
        .field("label", &TestProbe::label)
        .field("offset", &TestProbe::offset)
        .field("target", &TestProbe::target)
        .field("peer", &TestProbe::peer)
        .field("waypoints", &TestProbe::waypoints)
        .field("onFire", &TestProbe::onFire);
});

const auto regSwitch = registerComponent<TestSwitch>("TestSwitch", [](TypeBuilder<TestSwitch>& t) {
    t.field("clicks", &TestSwitch::clicks)
        .op("Toggle", &TestSwitch::Toggle)
        .op("SetLevel", &TestSwitch::SetLevel)
        .op("Say", &TestSwitch::Say);
});

const auto regAbstract = registerComponent<TestAbstract>("TestAbstract");

int g_folders = 0;

} // namespace

void TestProbe::awake() {
    ++awakes;
    awoken = true;
    // The paths are copied as text, so a reference set only after awake would still show as
    // "(none)".
    targetAtAwake = target ? target->path() : "(none)";
    peerAtAwake = peer ? peer->gameObject().path() : "(none)";
}

DataTest::DataTest() {
    // The process id separates parallel runs, and the counter separates tests within one run.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("iw-data-" + std::to_string(::getpid()) + "-" + std::to_string(++g_folders)) / "assets";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The old root must be read before setRoot replaces it, or the destructor could not restore
    // it.
    previousRoot = Assets::root();
    Assets::setRoot(dir);
    SceneLoader::clearCache();
    Time::reset();
    engine.setSceneBuilder(SceneLoader::loadScene);
}

DataTest::~DataTest() {
    Assets::setRoot(previousRoot);
    SceneLoader::clearCache();
    std::error_code ec;
    // Removes the unique folder above "assets" as well. The error_code overload reports failure
    // without throwing out of a destructor.
    std::filesystem::remove_all(dir.parent_path(), ec);
}

void DataTest::write(const std::string& assetPath, const std::string& text) {
    std::filesystem::path p = dir / assetPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string DataTest::errorOf(const std::string& name) {
    try {
        Scene scratch("errors");
        // Keeps the loaded components from waking in this throwaway scene.
        scratch.suspendActivation();
        SceneLoader::loadScene(scratch, name);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "";
}

} // namespace iw::test
