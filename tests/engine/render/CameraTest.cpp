/*
 * Checks which cameras draw and in what order, which renderers a camera sees, and how like parts
 * of a static scene are merged. Scenes are built through the fixture's helpers, then
 * Camera::drawOrder, Camera::main and Renderer::visibleTo are asked directly, so the answers need
 * no pixels. The live lists are static, so each case of the camera table removes what it made and
 * runs a frame before the next. Batching needs a frame of its own before there is anything to
 * check.
 */
#include "SceneFixture.h"

#include <algorithm>

namespace iw {
namespace {

using test::SceneTest;

struct CamSpec {
    const char* name;
    float depth;
    bool toTexture;
    bool enabled;
    bool active;
    // Layered by default, so that a full-screen clear does not hide the cameras under test.
    ClearFlags clear = ClearFlags::DepthOnly;
    // Origin and size as fractions of the screen; this default covers all of it.
    glm::vec4 viewport{0, 0, 1, 1};
};

struct OrderCase {
    const char* what;
    std::vector<CamSpec> cameras;
    std::vector<std::string> expected;
};

class CameraOrder : public SceneTest {};

TEST_F(CameraOrder, EnabledCamerasOnActiveObjectsDrawTexturesFirstThenByDepth) {
    // Worked case: with A at 0 and B at 1 both clearing to sky and C at 2 clearing nothing, B is
    // the last to cover the screen, so A goes and C, drawn after B, stays. Covering concerns
    // screen cameras alone: Map draws to a texture, so Menu does not hide it, and its depth of 5
    // does not hold it back.
    const OrderCase cases[] = {
        {"one camera", {{"Main", 0, false, true, true}}, {"Main"}},
        {"lower depth first", {{"Top", 2, false, true, true}, {"Main", -1, false, true, true}}, {"Main", "Top"}},
        {"equal depths keep the order they were enabled",
         {{"A", 0, false, true, true}, {"B", 0, false, true, true}, {"C", 0, false, true, true}},
         {"A", "B", "C"}},
        {"a deactivated camera object does not draw",
         {{"Robot", 0, false, true, true}, {"Bike", 0, false, true, false}},
         {"Robot"}},
        {"a disabled camera does not draw", {{"Robot", 0, false, false, true}, {"Jet", 1, false, true, true}}, {"Jet"}},
        {"texture cameras draw before every screen camera",
         {{"Main", -5, false, true, true}, {"Minimap", 10, true, true, true}},
         {"Minimap", "Main"}},
        {"nothing live", {{"Off", 0, false, false, false}}, {}},
        // Covering: a later screen camera that clears the whole screen hides the ones before it.
        {"a full-screen sky camera hides lower ones",
         {{"City", 0, false, true, true, ClearFlags::Sky}, {"Opening", 1, false, true, true, ClearFlags::Sky}},
         {"Opening"}},
        {"a solid colour clear covers too; texture cameras still draw",
         {{"Map", 5, true, true, true, ClearFlags::Sky},
          {"City", 0, false, true, true, ClearFlags::Sky},
          {"Menu", 1, false, true, true, ClearFlags::SolidColor}},
         {"Map", "Menu"}},
        {"a depth-only camera on top hides nothing",
         {{"City", 0, false, true, true, ClearFlags::Sky}, {"Hud", 1, false, true, true, ClearFlags::DepthOnly}},
         {"City", "Hud"}},
        {"a part-screen clear hides nothing",
         {{"City", 0, false, true, true, ClearFlags::Sky},
          {"Mirror", 1, false, true, true, ClearFlags::SolidColor, {0.7f, 0.7f, 0.3f, 0.3f}}},
         {"City", "Mirror"}},
        {"only what is under the last covering camera goes",
         {{"A", 0, false, true, true, ClearFlags::Sky},
          {"B", 1, false, true, true, ClearFlags::Sky},
          {"C", 2, false, true, true, ClearFlags::Nothing}},
         {"B", "C"}},
        {"a disabled covering camera hides nothing",
         {{"City", 0, false, true, true, ClearFlags::Sky}, {"Opening", 1, false, false, true, ClearFlags::Sky}},
         {"City"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> made;
        for (const CamSpec& s : c.cameras) {
            Camera* cam = camera(s.name, {0, 0, 0}, {0, 0, 1}, s.depth);
            if (s.toTexture) cam->targetTexture = std::string("order_") + s.name;
            cam->clearFlags = s.clear;
            cam->viewport = s.viewport;
            cam->setEnabled(s.enabled);
            cam->gameObject().setActive(s.active);
            made.push_back(&cam->gameObject());
        }
        std::vector<std::string> got;
        for (Camera* cam : Camera::drawOrder(Camera::live())) got.push_back(cam->gameObject().name());
        EXPECT_EQ(got, c.expected);
        // A camera left over would show up in the next case's list; the frame gives the scene time
        // to finish the removals.
        for (GameObject* o : made) scene->destroy(o);
        frames(1);
    }
}

TEST_F(CameraOrder, SwappingCamerasByActivationChangesWhatDraws) {
    Camera* robot = camera("RobotCam", {0, 2, -5}, {0, 0, 0});
    Camera* bike = camera("BikeCam", {0, 2, -5}, {0, 0, 0});
    robot->clearFlags = bike->clearFlags = ClearFlags::DepthOnly; // layered, so both draw
    bike->gameObject().setActive(false);
    EXPECT_EQ(Camera::drawOrder(Camera::live()), std::vector<Camera*>{robot});
    robot->gameObject().setActive(false);
    bike->gameObject().setActive(true);
    EXPECT_EQ(Camera::drawOrder(Camera::live()), std::vector<Camera*>{bike});
    // Re-enabled later, at equal depth it now draws after (on top of) the other one.
    robot->gameObject().setActive(true);
    EXPECT_EQ(Camera::drawOrder(Camera::live()), (std::vector<Camera*>{bike, robot}));
}

TEST_F(CameraOrder, MainIsTheTaggedCameraElseTheTopScreenCamera) {
    Camera* low = camera("Low", {}, {0, 0, 1}, 0);
    Camera* high = camera("High", {}, {0, 0, 1}, 3);
    Camera* map = camera("Map", {}, {0, 0, 1}, 9);
    map->targetTexture = "main_test_map";
    // Map has the highest depth, 9, but draws to a texture, so the top screen camera is High at 3.
    EXPECT_EQ(Camera::main(), high);
    low->gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(), low);
    low->gameObject().setActive(false);
    // The tag counts just while the camera is live; with its object inactive the choice falls back
    // to depth.
    EXPECT_EQ(Camera::main(), high);
}

TEST_F(CameraOrder, ProjectsWorldPointsIntoTheViewport) {
    Camera* cam = camera("Cam", {0, 0, -10}, {0, 0, 0});
    glm::vec3 centre = cam->worldToViewportPoint({0, 0, 0}, 16.0f / 9.0f);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // z is the distance ahead of the camera in world units, here from z -10 to 0, while x and y
    // run from 0 to 1 across the viewport.
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    // Left-handed: +X is to the right, +Y up on screen.
    glm::vec3 rightUp = cam->worldToViewportPoint({1, 1, 0}, 1.0f);
    EXPECT_GT(rightUp.x, 0.5f);
    EXPECT_GT(rightUp.y, 0.5f);
    EXPECT_LT(cam->worldToViewportPoint({0, 0, -20}, 1.0f).z, 0.0f) << "behind the camera";
}

class Culling : public SceneTest {};

TEST_F(Culling, OnlyEnabledRenderersOnActiveObjectsInsideTheViewAreSeen) {
    Camera* cam = camera("Cam", {0, 0, -10}, {0, 0, 0});
    cam->farClipPlane = 100.0f;
    MeshRenderer* front = box("Front", {0, 0, 0}, Color::white());
    MeshRenderer* behind = box("Behind", {0, 0, -20}, Color::white());
    MeshRenderer* farAway = box("Beyond far plane", {0, 0, 200}, Color::white());
    MeshRenderer* left = box("Far left", {-100, 0, 0}, Color::white());
    // Spans x -20 to -4, so its near end is in view though its centre is well to the side; boxes
    // have to be tested by extent.
    MeshRenderer* straddling = box("Edge", {-12, 0, 0}, Color::white(), {16, 1, 1});
    MeshRenderer* hidden = box("Switched off", {1, 0, 0}, Color::white());
    hidden->setEnabled(false);
    MeshRenderer* inactive = box("Inactive", {-1, 0, 0}, Color::white());
    inactive->gameObject().setActive(false);
    GameObject* parent = object("Parent", {0, 0, 0});
    auto* child = object("Child", {0, 1, 0}, parent)->addComponent<MeshRenderer>();
    parent->setActive(false);

    std::vector<MeshRenderer*> seen = Renderer::visibleTo(*cam, 1.0f);
    // Captures seen by reference, so it answers for the new list after the second query below.
    auto has = [&](MeshRenderer* r) { return std::find(seen.begin(), seen.end(), r) != seen.end(); };
    EXPECT_TRUE(has(front));
    EXPECT_TRUE(has(straddling));
    EXPECT_FALSE(has(behind));
    EXPECT_FALSE(has(farAway));
    EXPECT_FALSE(has(left));
    EXPECT_FALSE(has(hidden));
    EXPECT_FALSE(has(inactive));
    EXPECT_FALSE(has(child)) << "a deactivated parent hides its children";

    hidden->setEnabled(true);
    parent->setActive(true);
    seen = Renderer::visibleTo(*cam, 1.0f);
    EXPECT_TRUE(has(hidden));
    EXPECT_TRUE(has(child));
}

TEST_F(Culling, FrustumTestsBoxesAgainstEveryPlane) {
    Camera* cam = camera("Cam", {0, 0, 0}, {0, 0, 1});
    cam->nearClipPlane = 1.0f;
    cam->farClipPlane = 50.0f;
    // At 90 degrees and a square aspect the view reaches as far to each side as it is deep: 10
    // units at z = 10. That makes the expected answers below easy to work out by hand.
    cam->fieldOfView = 90.0f;
    Frustum f(cam->projectionMatrix(1.0f) * cam->viewMatrix());
    auto boxAt = [](glm::vec3 c, float half) {
        Bounds b;
        b.add(c - glm::vec3(half));
        b.add(c + glm::vec3(half));
        return b;
    };
    // The box at 50.5 with half size 1 begins at 49.5, inside the far plane at 50. To the side, 14
    // less 1 is 13, beyond the view even at the box's back face, z = 11, while 10.5 less 1 is 9.5
    // and inside at z = 10.
    struct Case {
        const char* what;
        glm::vec3 centre;
        float half;
        bool visible;
    } cases[] = {
        {"ahead", {0, 0, 10}, 0.5f, true},
        {"inside the near plane", {0, 0, 0.2f}, 0.1f, false},
        {"past the far plane", {0, 0, 60}, 1.0f, false},
        {"touching the far plane", {0, 0, 50.5f}, 1.0f, true},
        {"outside the 90 degree cone", {14, 0, 10}, 1.0f, false},
        {"just inside the cone", {10.5f, 0, 10}, 1.0f, true},
        {"above", {0, 30, 10}, 1.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.intersects(boxAt(c.centre, c.half)), c.visible) << c.what;
    // Bounds with nothing added enclose no point, so they meet no view.
    EXPECT_FALSE(f.intersects(Bounds{}));
}

} // namespace
} // namespace iw

#include "engine/render/StaticBatchRoot.h"

namespace iw {
namespace {

class StaticBatching : public test::SceneTest {};

TEST_F(StaticBatching, MergesPartsThatLookAlikeIntoOneRendererPerLook) {
    GameObject* city = object("City");
    auto shared = Material::shared("BatchShared");
    for (int i = 0; i < 40; ++i) {
        auto* r = object("Part", {static_cast<float>(i), 0, 5}, city)->addComponent<MeshRenderer>();
        // Odd parts are red and even ones blue, 20 of each. The three heights, 1 to 3, vary the
        // shape without making a new look, so they must not split a batch.
        r->color = i % 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
        r->size = {0.5f, 1.0f + static_cast<float>(i % 3), 0.5f};
    }
    for (int i = 0; i < 5; ++i) object("Body", {0, static_cast<float>(i), 8}, city)->addComponent<MeshRenderer>()->setSharedMaterial(shared);
    auto* lone = object("Lone", {0, 0, 9}, city)->addComponent<MeshRenderer>();
    lone->color = {0, 1, 0, 1};
    auto* root = city->addComponent<StaticBatchRoot>();
    frames(1); // start combines
    // Red, blue and the shared material make three; with the lone part, 46 renderers come down to
    // 4 active ones.
    EXPECT_EQ(root->batchCount(), 3);
    int live = 0;
    Bounds all;
    // The list may still hold renderers that are switched off, so the active check is what picks
    // out the ones that draw.
    for (MeshRenderer* r : MeshRenderer::live())
        if (r->isActiveAndEnabled()) {
            ++live;
            Bounds b = r->worldBounds();
            all.add(b.min);
            all.add(b.max);
        }
    EXPECT_EQ(live, 4) << "two colours, the shared material, and the part left alone";
    // The last part sits at x = 39 with a half width of 0.25. The 4.5 below comes from the top
    // body at y = 4 with a half height of 0.5, as the tallest part reaches just 1.5.
    EXPECT_NEAR(all.max.x, 39.25f, 1e-4f) << "parts keep their world place and size";
    EXPECT_NEAR(all.max.y, 4.5f, 1e-4f);
    for (MeshRenderer* r : MeshRenderer::live())
        if (r->isActiveAndEnabled() && r->sharedMaterial) {
            EXPECT_EQ(r->sharedMaterial, shared);
        }
    EXPECT_TRUE(lone->enabled());
}

} // namespace
} // namespace iw
