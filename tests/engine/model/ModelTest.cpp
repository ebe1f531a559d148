/*
 * These tests build a small glTF model in memory and follow it from bytes to a moving scene. The
 * first part gives the packed bytes to ModelData::parseGlb and checks the conversion to the
 * engine's axes, then damages the file in many ways and expects a ModelError for each. The second
 * part writes the same model to disk, loads it through ModelInstance or ModelClips, and runs
 * frames so that a ClipPlayer turns the built or existing nodes. Tests change Fixture's doc and
 * bin first and call glb() last, since glb() packs whatever they hold at that moment.
 */
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/model/ModelData.h"
#include "engine/model/ModelClips.h"
#include "engine/model/ModelInstance.h"
#include "engine/render/MeshRenderer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace iw;
using nlohmann::json;

namespace {

// A two-node model: Arm (one triangle, glass) with its child Tip, and one animation "wave"
// turning Tip 90 degrees about Z, keyed from 1 s to 2 s as exporters that start late do.
struct Fixture {
    // The JSON part of the model, kept editable so that a test can change one field before
    // packing.
    json doc;
    // The binary part: positions, normals, indices, key times and rotations one after another.
    std::string bin;

    Fixture() {
        // Appends a block, pads it to a multiple of four and returns where it began, so the next
        // block starts aligned. The six bytes of indices start at 72 and end at 78, and two zero
        // bytes move the key times to 80.
        auto put = [this](const void* p, size_t n) {
            size_t at = bin.size();
            bin.append(static_cast<const char*>(p), n);
            while (bin.size() % 4) bin.push_back('\0');
            return at;
        };
        const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float nrm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        const uint16_t idx[] = {0, 1, 2};
        const float times[] = {1.0f, 2.0f};
        // Sine and cosine of 45 degrees, half of the 90 degree turn. Quaternions are stored x, y,
        // z, w, so the first key is no rotation and the second is (0, 0, s, s).
        const float s = std::sqrt(0.5f);
        const float rots[] = {0, 0, 0, 1, 0, 0, s, s};
        size_t p = put(pos, sizeof pos), n = put(nrm, sizeof nrm), i = put(idx, sizeof idx);
        size_t t = put(times, sizeof times), r = put(rots, sizeof rots);
        // The json library reads a brace list as an object when each entry is a pair starting with
        // a string, and as an array otherwise; this is why arrays of objects need one more pair of
        // braces. Accessors and buffer views match by index: 0 positions, 1 normals, 2 indices, 3
        // key times, 4 rotations. The failure cases edit them by these indices, so new entries
        // belong at the end. The buffer's byteLength stays 0 here because glb() fills it in.
        doc = {{"asset", {{"version", "2.0"}}},
               {"scene", 0},
               {"scenes", {{{"nodes", {0}}}}},
               {"nodes", {{{"name", "Arm"}, {"mesh", 0}, {"translation", {1, 2, 3}}, {"children", {1}}},
                          {{"name", "Tip"}, {"translation", {0, 1, 0}}}}},
               {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", 0}}}}}}},
               {"materials", {{{"name", "Glass"}, {"alphaMode", "BLEND"}, {"emissiveFactor", {1, 0, 0}},
                               {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.5, 0.5, 0.6}}}}}}},
               {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
                              {{"bufferView", 1}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}},
                              {{"bufferView", 2}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}},
                              {{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"}},
                              {{"bufferView", 4}, {"componentType", 5126}, {"count", 2}, {"type", "VEC4"}}}},
               {"bufferViews", {{{"buffer", 0}, {"byteOffset", p}, {"byteLength", sizeof pos}},
                                {{"buffer", 0}, {"byteOffset", n}, {"byteLength", sizeof nrm}},
                                {{"buffer", 0}, {"byteOffset", i}, {"byteLength", sizeof idx}},
                                {{"buffer", 0}, {"byteOffset", t}, {"byteLength", sizeof times}},
                                {{"buffer", 0}, {"byteOffset", r}, {"byteLength", sizeof rots}}}},
               {"animations", {{{"name", "wave"},
                                {"samplers", {{{"input", 3}, {"output", 4}, {"interpolation", "LINEAR"}}}},
                                {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}}}}},
               {"buffers", {{{"byteLength", 0}}}}};
    }

    // Packs doc and bin into one binary file: a 12-byte header, then a JSON chunk and a binary
    // chunk, each with 8 bytes of length and type in front. It works on a copy of doc, so the
    // fixture can be edited and packed again.
    std::string glb() const {
        json d = doc;
        // Set at packing time so that it matches bin even after a test has changed it.
        d["buffers"][0]["byteLength"] = bin.size();
        std::string j = d.dump();
        while (j.size() % 4) j.push_back(' ');
        std::string out;
        // Writes the value in the machine's own byte order; the format wants little-endian, so
        // this relies on a little-endian host.
        auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(0x46546C67u);
        u32(2);
        // The total counts the header and both chunk headers as well: with 120 bytes in bin it is
        // 148 plus the padded JSON length.
        u32(static_cast<uint32_t>(12 + 8 + j.size() + 8 + bin.size()));
        u32(static_cast<uint32_t>(j.size()));
        u32(0x4E4F534Au);
        out += j;
        u32(static_cast<uint32_t>(bin.size()));
        u32(0x004E4942u);
        out += bin;
        return out;
    }
};

} // namespace

TEST(ModelData, ReadsNodesMeshesMaterialsAndClipsIntoTheEngineFrame) {
    ModelData m = ModelData::parseGlb(Fixture().glb(), "arm.glb");
    ASSERT_EQ(m.nodes.size(), 2u);
    EXPECT_EQ(m.nodes[1].path, "Arm/Tip");
    EXPECT_EQ(m.nodes[1].parent, 0);
    // X is mirrored: glTF's right-handed frame into the engine's left-handed one.
    EXPECT_EQ(m.nodes[0].position, glm::vec3(-1, 2, 3));
    ASSERT_EQ(m.nodes[0].draws.size(), 1u);
    const Mesh& mesh = *m.nodes[0].draws[0].mesh;
    EXPECT_EQ(mesh.vertices[1].position, glm::vec3(-1, 0, 0));
    // Mirroring X does not reorder the triangle; the indices stay as the file has them.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.triangles, 1u);
    const Material& mat = *m.nodes[0].draws[0].material;
    EXPECT_TRUE(mat.transparent);
    EXPECT_NEAR(mat.color.r, std::pow(0.5f, 1 / 2.2f), 1e-4); // linear factors shown as display values
    // Alpha is taken over unchanged, while the colour factor 0.5 above becomes about 0.73.
    EXPECT_NEAR(mat.color.a, 0.6f, 1e-6);
    EXPECT_GT(mat.emission.r, 0.9f);
    ASSERT_EQ(m.clips.size(), 1u);
    const AnimationClip& c = m.clips[0];
    EXPECT_EQ(c.name, "wave");
    // The keys at 1 s and 2 s become 0 s and 1 s, so the length is 1 and the sample at 1.0 below
    // hits the last key.
    EXPECT_NEAR(c.length, 1.0f, 1e-6); // keys start at 0 whatever frame the export began on
    ASSERT_EQ(c.tracks.size(), 1u);
    EXPECT_EQ(c.tracks[0].path, "Arm/Tip");
    // +90 about glTF's Z is -90 about the engine's Z once X is mirrored: +Y turns to +X.
    glm::vec3 up = c.tracks[0].sampleQuat(1.0f) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(up.x, 1.0f, 1e-5);
}

// Each case breaks one thing in an otherwise valid model, so a rejection can be traced to that one
// fault.
TEST(ModelData, BadFilesFailWithTheFileNameAndNeverReadOutside) {
    struct Case {
        const char* what;
        // Runs before packing, for faults in the JSON or the buffer contents; the lengths in the
        // headers still come out right.
        std::function<void(Fixture&)> edit;
        // Runs on the packed file, for faults in the headers themselves, which glb() would
        // otherwise write correctly.
        std::function<void(std::string&)> bytes;
    };
    // The byte offsets follow the layout glb() writes: 0 is the start of the file mark, 4 the
    // version, 12 the JSON chunk's length. Cutting to 18 bytes ends the file inside the first
    // chunk header, which covers bytes 12 to 19. A count of 1000 positions needs 12000 bytes from
    // a view of 36, and an index of 9 refers past three vertices. In the cycle, Tip names Arm as
    // its child while Arm already has Tip.
    const Case cases[] = {
        {"not a binary glTF", nullptr, [](std::string& b) { b[0] = 'x'; }},
        {"version 1", nullptr, [](std::string& b) { b[4] = 1; }},
        {"chunk past the end", nullptr, [](std::string& b) { b[12] = '\xff'; b[13] = '\xff'; }},
        {"truncated", nullptr, [](std::string& b) { b.resize(18); }},
        {"accessor past its view", [](Fixture& f) { f.doc["accessors"][0]["count"] = 1000; }, nullptr},
        {"view past the buffer", [](Fixture& f) { f.doc["bufferViews"][0]["byteOffset"] = 1 << 20; }, nullptr},
        {"index past the vertices", [](Fixture& f) { f.doc["accessors"][2]["count"] = 3; f.bin[f.doc["bufferViews"][2]["byteOffset"].get<size_t>()] = 9; }, nullptr},
        {"node cycle", [](Fixture& f) { f.doc["nodes"][1]["children"] = {0}; }, nullptr},
        {"missing node", [](Fixture& f) { f.doc["nodes"][0]["children"] = {7}; }, nullptr},
        {"wrong accessor type", [](Fixture& f) { f.doc["accessors"][0]["type"] = "VEC2"; }, nullptr},
        {"keys and values differ", [](Fixture& f) { f.doc["accessors"][4]["count"] = 1; }, nullptr},
        {"material index out of range", [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["material"] = 4; }, nullptr},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (c.edit) c.edit(f);
        std::string b = f.glb();
        if (c.bytes) c.bytes(b);
        try {
            // Reached without an exception, the next line records a failure and the loop goes on
            // to the remaining cases.
            ModelData::parseGlb(b, "bad.glb");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.glb"), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

namespace {

// Gives each test its own asset folder holding arm.glb and leg.glb, plus an engine with one scene
// loaded.
class ModelScene : public ::testing::Test {
protected:
    // One folder a test: ctest runs the cases as parallel processes, which would rewrite
    // each other's files while they are read.
    std::filesystem::path dir = std::filesystem::path(IRONWING_TEST_BINARY_DIR) / "model_assets" /
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Saved while members are initialised, before the constructor body changes the root. The root
    // is shared by the whole process, so the destructor has to put it back for later tests.
    std::filesystem::path oldRoot = Assets::root();
    Engine engine;
    Scene* scene = nullptr;

    ModelScene() {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "arm.glb", std::ios::binary) << Fixture().glb();
        // The same model with its first node called Leg: the clip is still "wave", but its track
        // now leads to Leg/Tip.
        Fixture other;
        other.doc["nodes"][0]["name"] = "Leg";
        std::ofstream(dir / "leg.glb", std::ios::binary) << other.glb();
        Assets::setRoot(dir);
        Time::reset();
        scene = &engine.loadSceneNow("model");
    }
    ~ModelScene() override { Assets::setRoot(oldRoot); }
    // Runs n frames of a sixtieth of a second, so 60 frames make one second of animation.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
    }
};

} // namespace

// The player sits on Robot and the model one level below, so the clip's track path Arm/Tip has to
// gain the prefix "Model/" to be found from the player.
TEST_F(ModelScene, BuildsTheNodesAndHandsItsClipsToThePlayerAbove) {
    GameObject* robot = scene->createObject("Robot");
    auto* player = robot->addComponent<ClipPlayer>();
    // A clip file's clip of the same name keeps its length and wrap and gains the tracks.
    AnimationClip wave;
    wave.name = "wave";
    wave.length = 4.0f;
    wave.wrap = WrapMode::Loop;
    player->addClip(wave);
    GameObject* model = scene->createObject("Model", robot);
    auto* mi = model->addComponent<ModelInstance>();
    mi->setModel("arm.glb");
    Transform* tip = robot->transform().find("Model/Arm/Tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(robot->transform().find("Model/Arm")->gameObject().getComponents<MeshRenderer>().size(), 1u);
    const AnimationClip* c = player->clip("wave");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->length, 4.0f);
    EXPECT_EQ(c->wrap, WrapMode::Loop);
    ASSERT_EQ(c->tracks.size(), 1u);
    EXPECT_EQ(c->tracks[0].path, "Model/Arm/Tip");
    player->play("wave");
    // Slightly more than one second, which is past the last key at 1 s. The kept length of 4 s
    // means the loop has not restarted, so Tip holds its full turn.
    frames(61);
    glm::vec3 up = tip->localRotation() * glm::vec3(0, 1, 0);
    EXPECT_NEAR(up.x, 1.0f, 1e-3);
}

// Swaps the model while its clip is playing. The clip must then drive the new Tip without another
// call to play().
TEST_F(ModelScene, AnotherModelReplacesTheNodesAndThePlayingClipFollowsIt) {
    GameObject* robot = scene->createObject("Robot");
    auto* player = robot->addComponent<ClipPlayer>();
    auto* mi = scene->createObject("Model", robot)->addComponent<ModelInstance>();
    mi->setModel("arm.glb");
    player->play("wave");
    frames(2);
    mi->setModel("leg.glb");
    EXPECT_EQ(robot->transform().find("Model/Arm"), nullptr); // gone at once from the tree
    Transform* tip = robot->transform().find("Model/Leg/Tip");
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(player->clip("wave")->tracks.size(), 1u); // replaced, not doubled
    // Together with the two frames before the swap this passes the last key at 1 s, so the new Tip
    // must show the full turn.
    frames(60);
    EXPECT_NEAR((tip->localRotation() * glm::vec3(0, 1, 0)).x, 1.0f, 1e-3);
    frames(1);
    // Searching inactive objects too shows that the old node is gone from the scene, not just
    // detached or hidden.
    EXPECT_EQ(scene->find("Arm", true), nullptr);
}

// The source already has its built Arm child when it is cloned. Keeping the copied node and also
// building a new one would give two children.
TEST_F(ModelScene, ACloneKeepsOneSetOfNodes) {
    GameObject* a = scene->createObject("A");
    a->addComponent<ModelInstance>()->setModel("arm.glb");
    GameObject* b = scene->instantiate(*a);
    frames(1);
    EXPECT_EQ(b->transform().childCount(), 1u);
}

// One file does not exist and the other starts with the right four letters but holds no model.
// Neither may let an exception out of setModel.
TEST_F(ModelScene, AMissingOrBrokenFileIsLoggedAndBuildsNothing) {
    std::ofstream(dir / "broken.glb", std::ios::binary) << "glTF but not really";
    for (const char* path : {"nothing.glb", "broken.glb"}) {
        GameObject* o = scene->createObject(path);
        auto* mi = o->addComponent<ModelInstance>();
        mi->setModel(path);
        EXPECT_EQ(o->transform().childCount(), 0u) << path;
        EXPECT_TRUE(mi->built().empty()) << path;
    }
}

// The scene owns the pivot (placed, referred to and animated by it); the model only dresses it.
TEST_F(ModelScene, AGraftDressesThePivotOfTheSameNameAndLeavesItsPlacement) {
    GameObject* body = scene->createObject("Body");
    auto* player = body->addComponent<ClipPlayer>();
    GameObject* pivot = scene->createObject("Arm", body);
    pivot->transform().setLocalPosition({5, 0, 0});
    auto* mi = body->addComponent<ModelInstance>();
    // Must be set before setModel, which builds immediately: the checks below run without a frame
    // in between.
    mi->graft = true;
    mi->setModel("arm.glb");
    EXPECT_EQ(body->transform().childCount(), 1u) << "no second Arm";
    // The model places its own Arm at (-1, 2, 3) in engine axes, which must not overwrite the
    // pivot's position.
    EXPECT_EQ(pivot->transform().localPosition(), glm::vec3(5, 0, 0));
    EXPECT_EQ(pivot->getComponents<MeshRenderer>().size(), 1u);
    ASSERT_NE(pivot->transform().find("Tip"), nullptr);
    ASSERT_NE(player->clip("wave"), nullptr);
    EXPECT_EQ(player->clip("wave")->tracks[0].path, "Arm/Tip");

    GameObject* copy = scene->instantiate(*body);
    frames(1);
    Transform* copyArm = copy->transform().find("Arm");
    ASSERT_NE(copyArm, nullptr);
    EXPECT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(copyArm->gameObject().getComponents<MeshRenderer>().size(), 1u) << "a clone is not dressed twice";
    EXPECT_EQ(copyArm->childCount(), 1u);
    // The clone's own rebuild clears what it adopted.
    copy->getComponent<ModelInstance>()->setModel("leg.glb");
    frames(1);
    // leg.glb has no node called Arm, so the clone's pivot loses the mesh and Tip it was copied
    // with, but stays as an object.
    EXPECT_TRUE(copyArm->gameObject().getComponents<MeshRenderer>().empty());
    EXPECT_EQ(copyArm->childCount(), 0u);

    // Another model takes the pivot's meshes and children with the old one; the pivot stays.
    mi->setModel("leg.glb");
    frames(1);
    // Comparing addresses shows it is the same pivot and not a new object with the same name.
    EXPECT_EQ(body->transform().find("Arm"), &pivot->transform());
    EXPECT_TRUE(pivot->getComponents<MeshRenderer>().empty());
    EXPECT_EQ(pivot->transform().childCount(), 0u);
    // No pivot is called Leg, so that node is built as a new child of the body.
    EXPECT_NE(body->transform().find("Leg/Tip"), nullptr);
}

// Clips alone, for a body whose pivots the scene owns: no node is built, the rig's own node
// leaves the paths, and a looping clip turns the pivot of that name.
TEST_F(ModelScene, ModelClipsHandsOverTheClipsWithoutNodesAndDropsTheRigFromThePaths) {
    GameObject* body = scene->createObject("Body");
    // Kept inactive while the components are added, so that model, root and loopClips are set
    // before ModelClips wakes and reads them. Activating the body then merges the clips at once.
    body->setActive(false);
    auto* player = body->addComponent<ClipPlayer>();
    GameObject* tip = scene->createObject("Tip", body);
    auto* clips = body->addComponent<ModelClips>();
    clips->model = "arm.glb";
    // Dropping this leading node turns the track path Arm/Tip into Tip, which is where the scene's
    // pivot sits below the body.
    clips->root = "Arm";
    clips->loopClips = {"wave"};
    body->setActive(true);
    EXPECT_EQ(clips->merged(), 1);
    EXPECT_EQ(body->transform().childCount(), 1u) << "no nodes built";
    const AnimationClip* c = player->clip("wave");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->tracks.size(), 1u);
    EXPECT_EQ(c->tracks[0].path, "Tip");
    EXPECT_EQ(c->wrap, WrapMode::Loop);
    player->play("wave");
    // About 0.75 s into the one-second turn, so near 67 degrees, whose sine is about 0.92.
    frames(45);
    EXPECT_GT((tip->transform().localRotation() * glm::vec3(0, 1, 0)).x, 0.5f) << "the pivot of that name turns";
    // Now about 1.08 s, which the loop wraps to 0.08 s: near 7 degrees and a sine of about 0.13.
    // Without looping the value would stay near 1.
    frames(20);
    EXPECT_TRUE(player->isPlaying("wave"));
    EXPECT_LT((tip->transform().localRotation() * glm::vec3(0, 1, 0)).x, 0.5f) << "and starts over";

    GameObject* broken = scene->createObject("Broken");
    broken->setActive(false);
    broken->addComponent<ClipPlayer>();
    auto* none = broken->addComponent<ModelClips>();
    none->model = "nothing.glb";
    broken->setActive(true);
    // A missing model merges no clips and does not throw when the object wakes.
    EXPECT_EQ(none->merged(), 0);
}
