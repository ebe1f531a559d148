/*
 * Draws small scenes offscreen and checks the picture, or the renderer's statistics where pixels
 * would not tell. One window and renderer are created on first use and shared; the fixture resets
 * the renderer's switches, registers it with the engine for one test and takes it out afterwards.
 * A typical test builds a scene, steps a frame, projects world points to pixels and compares
 * colours within a tolerance. Tests that need a GL context skip when there is none. Graphics
 * settings are process-wide, so tests that change them hold a guard that restores them.
 */
#include "SceneFixture.h"
#include "engine/platform/Window.h"
#include "engine/render/Fog.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>
#include <filesystem>
#include <stb/stb_image.h>

namespace iw {
namespace {

constexpr int kW = 160, kH = 120;

// One offscreen window and renderer for the whole run (shader compiles are slow on llvmpipe).
struct Gl {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::string why;
    // Creates the context on the first call. The flag is set before the attempt, so a machine
    // without GL tries once and later callers get an empty renderer and the stored reason.
    static Gl& get() {
        static Gl gl;
        if (!gl.tried) {
            gl.tried = true;
            gl.window = Window::tryOffscreen(kW, kH, &gl.why);
            if (gl.window) gl.renderer = std::make_unique<Renderer>(*gl.window);
        }
        return gl;
    }
    bool tried = false;
    // The renderer was built on the window, so it has to go first, while the window still exists.
    ~Gl() {
        renderer.reset();
        window.reset();
    }
};

// Sum of the red, green and blue differences, from 0 to 765; alpha is ignored. The cast truncates,
// so 0.1 becomes 25 where the picture may hold 26. One step in each channel adds up to 3, which
// the usual limit of 6 absorbs.
int diff(glm::u8vec4 a, Color c) {
    return std::abs(a.r - static_cast<int>(c.r * 255)) + std::abs(a.g - static_cast<int>(c.g * 255)) +
           std::abs(a.b - static_cast<int>(c.b * 255));
}
int brightness(glm::u8vec4 p) { return p.r + p.g + p.b; }

class Render : public test::SceneTest {
protected:
    // The renderer carries its state over from the previous test, so the switches tests change are
    // reset here. A skip returns before r is set, and TearDown still runs then, which is why it
    // checks for null.
    void SetUp() override {
        Gl& gl = Gl::get();
        if (!gl.renderer) GTEST_SKIP() << "no GL context: " << gl.why;
        r = gl.renderer.get();
        r->setEnabled(true);
        r->setInstancing(true);
        r->setFade(Color::clear());
        engine.addSystem(r);
    }
    void TearDown() override {
        if (r) engine.removeSystem(r);
    }
    // An unlit-free scene: a camera 10 m back, a sun from above-left-behind.
    Camera* solidCamera(Color c) {
        Camera* cam = camera("Main", {0, 0, -10}, {0, 0, 0});
        cam->clearFlags = ClearFlags::SolidColor;
        cam->backgroundColor = c;
        return cam;
    }
    // Each call also moves the simulation on by one frame, so two calls do not show the same
    // moment of anything that moves.
    Image frame() {
        frames(1);
        return r->readPixels();
    }
    Renderer* r = nullptr;
};

// Every failure names the program and the stage and carries the driver's log; a good pair links.
TEST(ShaderProgram, BuildsOrSaysWhichStageFailed) {
    Gl& gl = Gl::get();
    if (!gl.renderer) GTEST_SKIP() << "no GL context: " << gl.why;
    // This test does not use the fixture and draws no frame, so it has to make the context current
    // itself before any GL call.
    gl.window->makeCurrent();
    const char* vertex = "#version 330 core\nout vec3 vTint;\nvoid main() { vTint = vec3(1.0); gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 330 core\nin vec3 vTint;\nout vec4 c;\nvoid main() { c = vec4(vTint, 1.0); }\n";
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        const char* error; // nullptr: it builds
    };
    // In the last row each stage compiles by itself, since a missing main is only found when the
    // program is linked. That is how the link error is reached separately from the two compile
    // errors.
    for (const Case& c : std::vector<Case>{
             {"both stages good", vertex, fragment, nullptr},
             {"vertex typo", "#version 330 core\nvoid main() { gl_Position = vec4(0.0) }\n", fragment,
              "test shader: the vertex stage does not compile: "},
             {"fragment typo", vertex, "#version 330 core\nout vec4 c;\nvoid main() { c = nope; }\n",
              "test shader: the fragment stage does not compile: "},
             {"no main in either", "#version 330 core\nfloat f() { return 1.0; }\n",
              "#version 330 core\nout vec4 c;\nfloat g() { return 1.0; }\n", "test shader: the program does not link: "},
         }) {
        SCOPED_TRACE(c.what);
        if (!c.error) {
            // The caller owns the returned program and must delete it.
            const unsigned id = gpu::buildProgram("test", c.vertex, c.fragment);
            EXPECT_TRUE(glIsProgram(id));
            glDeleteProgram(id);
            continue;
        }
        try {
            gpu::buildProgram("test", c.vertex, c.fragment);
            ADD_FAILURE() << "built";
        } catch (const gpu::ShaderError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix. The next check wants text beyond that prefix, which is the driver's
            // log.
            EXPECT_EQ(message.rfind(c.error, 0), 0u) << message;
            EXPECT_GT(message.size(), std::string(c.error).size()) << "no driver log: " << message;
        }
    }
}

const Color kBackground{0.1f, 0.2f, 0.6f, 1.0f};

TEST_F(Render, ClearColourInTheCornerAndTheObjectAtItsProjectedCentre) {
    Camera* cam = solidCamera(kBackground);
    MeshRenderer* cube = box("Cube", {1.5f, 0.5f, 0}, {1, 0, 0, 1});
    cube->unlit = true;
    Image img = frame();
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    EXPECT_LT(diff(img.at(2, 2), kBackground), 6);
    EXPECT_LT(diff(img.at(kW - 3, kH - 3), kBackground), 6);
    glm::vec3 vp = cam->worldToViewportPoint(cube->transform().position(), static_cast<float>(kW) / kH);
    // Viewport y grows upwards while image rows count down from the top, hence 1 - y. The same
    // conversion recurs in the tests below.
    int x = static_cast<int>(vp.x * kW), y = static_cast<int>((1.0f - vp.y) * kH);
    EXPECT_GT(x, kW / 2) << "right of centre";
    EXPECT_LT(y, kH / 2) << "above centre";
    EXPECT_LT(diff(img.at(x, y), {1, 0, 0, 1}), 6);
}

TEST_F(Render, ASwitchedOffRendererOrInactiveObjectIsNotDrawn) {
    solidCamera(kBackground);
    MeshRenderer* cube = box("Cube", {0, 0, 0}, {1, 1, 0, 1});
    cube->unlit = true;
    EXPECT_LT(diff(frame().at(kW / 2, kH / 2), {1, 1, 0, 1}), 6);
    cube->setEnabled(false);
    EXPECT_LT(diff(frame().at(kW / 2, kH / 2), kBackground), 6);
    cube->setEnabled(true);
    cube->gameObject().setActive(false);
    EXPECT_LT(diff(frame().at(kW / 2, kH / 2), kBackground), 6);
}

TEST_F(Render, TheRendererSwitchSkipsFrames) {
    solidCamera(kBackground);
    box("Cube", {0, 0, 0}, {1, 1, 1, 1});
    frames(1);
    EXPECT_GT(r->stats().drawCalls, 0);
    r->setEnabled(false);
    frames(1);
    // A skipped frame must also clear the statistics; otherwise the numbers of the frame before
    // would still stand.
    EXPECT_EQ(r->stats().drawCalls, 0);
    EXPECT_EQ(r->stats().cameras, 0);
}

TEST_F(Render, ALitBoxCastsAShadowOnTheGround) {
    Camera* cam = camera("Main", {0, 8, -10}, {0, 0, 0});
    cam->clearFlags = ClearFlags::SolidColor;
    GameObject* sun = object("Sun");
    sun->transform().setEulerAngles({90, 0, 0}); // straight down
    sun->addComponent<Light>()->shadowStrength = 1.0f;
    box("Ground", {0, -0.05f, 0}, {0.8f, 0.8f, 0.8f, 1}, {40, 0.1f, 40});
    MeshRenderer* cube = box("Cube", {0, 3, 0}, {0.9f, 0.3f, 0.2f, 1}, {2, 2, 2});
    float aspect = static_cast<float>(kW) / kH;
    auto pixelOf = [&](glm::vec3 p) {
        glm::vec3 v = cam->worldToViewportPoint(p, aspect);
        return glm::ivec2(static_cast<int>(v.x * kW), static_cast<int>((1.0f - v.y) * kH));
    };
    Image img = frame();
    // With the sun straight down, the 2 m box shades the ground for x and z within 1 of the
    // origin, so the first point is in shadow and the one at x = 4 is not. The line of sight to
    // the shaded point passes the box's front at a height of about 0.6, well under its bottom at
    // 2, so the ground is seen and not the box.
    glm::ivec2 shade = pixelOf({0, 0, -0.3f}), open = pixelOf({4, 0, -0.3f}), top = pixelOf({0, 4, 0});
    // Whole-number form of a ratio: the shaded ground must be under 70% of the open ground's
    // brightness. Without the shadow, the check further down wants over 90%.
    EXPECT_LT(brightness(img.at(shade.x, shade.y)) * 10, brightness(img.at(open.x, open.y)) * 7)
        << "ground under the box is darker";
    glm::u8vec4 lit = img.at(top.x, top.y);
    EXPECT_GT(lit.r, lit.g + 60) << "the box's sunlit top shows its colour";

    cube->castShadows = false;
    img = frame();
    EXPECT_GT(brightness(img.at(shade.x, shade.y)) * 10, brightness(img.at(open.x, open.y)) * 9);
}

// Glass lets the sun through; a solid box faded for the camera still stands in its way.
TEST_F(Render, OnlyASeeThroughBoxMarkedSolidCastsItsShadow) {
    struct Case {
        const char* what;
        bool solid, shadowed;
    };
    for (const Case& c : {Case{"glass", false, false}, Case{"faded solid", true, true}}) {
        SCOPED_TRACE(c.what);
        Camera* cam = camera("Main", {0, 8, -10}, {0, 0, 0});
        cam->clearFlags = ClearFlags::SolidColor;
        GameObject* sun = object("Sun");
        sun->transform().setEulerAngles({90, 0, 0});
        sun->addComponent<Light>()->shadowStrength = 1.0f;
        MeshRenderer* ground = box("Ground", {0, -0.05f, 0}, {0.8f, 0.8f, 0.8f, 1}, {40, 0.1f, 40});
        MeshRenderer* cube = box("Cube", {0, 3, 0}, {0.9f, 0.3f, 0.2f, 0.3f}, {2, 2, 2});
        cube->transparent = true;
        // Both rows draw the same see-through box; this flag is the only difference, so it alone
        // decides whether the shadow appears.
        cube->shadowWhenSeeThrough = c.solid;
        float aspect = static_cast<float>(kW) / kH;
        auto at = [&](const Image& img, glm::vec3 p) {
            glm::vec3 v = cam->worldToViewportPoint(p, aspect);
            return brightness(img.at(static_cast<int>(v.x * kW), static_cast<int>((1.0f - v.y) * kH)));
        };
        // The camera looks at this patch of ground below the box, not through it.
        Image img = frame();
        const bool dark = at(img, {0, 0, -0.3f}) * 10 < at(img, {4, 0, -0.3f}) * 7;
        EXPECT_EQ(dark, c.shadowed);
        // The next case builds its own camera, sun and boxes, so these must go first or both sets
        // would be in the scene together.
        for (GameObject* o : {&cam->gameObject(), sun, &ground->gameObject(), &cube->gameObject()}) scene->destroy(o);
        frames(1);
    }
}

TEST_F(Render, FogFadesDistantObjectsTowardTheFogColour) {
    solidCamera(kBackground);
    const Color fogColor{0.9f, 0.9f, 0.9f, 1};
    Fog* fog = object("Fog")->addComponent<Fog>();
    fog->color = fogColor;
    fog->start = 15;
    fog->end = 120;
    MeshRenderer* nearBox = box("Near", {-1.2f, 0, 0}, {0.1f, 0.5f, 0.1f, 1});
    // Its front face is at z = 85, 95 m from the camera and inside the fog's range of 15 to 120.
    // The near box is about 10 m away, before the fog begins. The sideways offsets keep one from
    // hiding the other.
    MeshRenderer* farBox = box("Far", {9.5f, 0, 90}, {0.1f, 0.5f, 0.1f, 1}, {10, 10, 10});
    nearBox->unlit = farBox->unlit = true;
    Image img = frame();
    float aspect = static_cast<float>(kW) / kH;
    Camera* cam = Camera::main();
    auto at = [&](glm::vec3 p) {
        glm::vec3 v = cam->worldToViewportPoint(p, aspect);
        return img.at(static_cast<int>(v.x * kW), static_cast<int>((1.0f - v.y) * kH));
    };
    EXPECT_LT(diff(at({-1.2f, 0, 0}), {0.1f, 0.5f, 0.1f, 1}), 10) << "near: its own colour";
    // Only asks which colour is nearer, so the test does not fix how the fog thickens between
    // start and end.
    EXPECT_LT(diff(at({9.5f, 0, 85}), fogColor), diff(at({9.5f, 0, 85}), {0.1f, 0.5f, 0.1f, 1}))
        << "far: closer to the fog than to its own colour";
}

TEST_F(Render, AParticleBurstShowsAsBrightSpots) {
    solidCamera(Color::black());
    auto* ps = object("Boom")->addComponent<ParticleSystem>();
    ps->applyPreset("explosion");
    ps->play();
    auto lit = [](const Image& img) {
        int n = 0;
        // Counts pixels whose channels sum to more than 90. At least 481 of the 19200 must pass,
        // so a few stray dots are not enough.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += brightness(img.at(x, y)) > 90;
        return n;
    };
    frames(5);
    Image img = frame();
    EXPECT_GT(lit(img), kW * kH / 40);
    EXPECT_GT(r->stats().particles, 0);
    ps->gameObject().setActive(false);
    // The background is black, so with the particles gone not one pixel may pass.
    EXPECT_EQ(lit(frame()), 0);
}

TEST_F(Render, ChromaticAberrationFringesTheEdgesNotTheCentre) {
    Camera* cam = solidCamera(Color::black());
    // White bars at the edge and in the middle.
    for (float x : {-6.0f, 0.0f}) box("Bar", {x, 0, 0}, Color::white(), {0.6f, 20, 1})->unlit = true;
    auto* profile = cam->gameObject().addComponent<PostProcessProfile>();
    Image off = frame();
    profile->setChromaticAberration(true);
    Image on = frame();
    int edgeChanged = 0, centreChanged = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            glm::u8vec4 a = off.at(x, y), b = on.at(x, y);
            bool changed = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            // The left quarter is columns 0 to 39 and the centre band columns 78 to 82. Each
            // changed pixel adds one, so the edge needs more than 120 in all, above one per row on
            // average, while the centre allows none.
            if (x < kW / 4) edgeChanged += changed;
            if (std::abs(x - kW / 2) < 3) centreChanged += changed;
        }
    EXPECT_GT(edgeChanged, kH);
    EXPECT_EQ(centreChanged, 0);
    profile->setChromaticAberration(false);
    Image back = frame();
    // Switching the effect off must bring back the first picture byte for byte, which also shows
    // that nothing else in the scene changed between the frames.
    EXPECT_EQ(back.rgba, off.rgba);
}

TEST_F(Render, AMinimapCameraDrawsTheTargetIntoItsTexture) {
    solidCamera(kBackground);
    Camera* map = camera("MapCam", {20, 50, 20}, {20, 0, 20});
    map->transform().setEulerAngles({90, 0, 0});
    map->orthographic = true;
    map->orthographicSize = 10;
    map->clearFlags = ClearFlags::SolidColor;
    map->backgroundColor = Color::black();
    map->targetTexture = "test_minimap";
    map->targetWidth = map->targetHeight = 64;
    box("Target", {20, 0, 20}, {0, 1, 0, 1}, {3, 1, 3})->unlit = true;
    frames(1);
    auto rt = RenderTexture::named("test_minimap");
    std::vector<uint8_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), 64u * 64u * 4u);
    // Four bytes per pixel, row after row. The view is symmetrical about the target, so the centre
    // and corner checks hold whichever way up the rows are stored.
    auto at = [&](int x, int y) { return glm::u8vec4(px[(y * 64 + x) * 4], px[(y * 64 + x) * 4 + 1], px[(y * 64 + x) * 4 + 2], 255); };
    EXPECT_LT(diff(at(32, 32), {0, 1, 0, 1}), 6);
    EXPECT_LT(diff(at(2, 2), Color::black()), 6);
    // The screen camera does not see the target at all.
    EXPECT_LT(diff(r->readPixels().at(kW / 2, kH / 2), kBackground), 6);
}

TEST_F(Render, CameraSwitchingByActivationAndHigherDepthOnTop) {
    Camera* a = solidCamera({1, 0, 0, 1});
    Camera* b = camera("Other", {0, 0, -10}, {0, 0, 0}, 1);
    b->clearFlags = ClearFlags::SolidColor;
    b->backgroundColor = {0, 1, 0, 1};
    EXPECT_LT(diff(frame().at(2, 2), {0, 1, 0, 1}), 6) << "higher depth draws last and its clear wins";
    b->gameObject().setActive(false);
    EXPECT_LT(diff(frame().at(2, 2), {1, 0, 0, 1}), 6);
    b->gameObject().setActive(true);
    // The second camera now leaves the red of the first in place but starts with fresh depth.
    b->clearFlags = ClearFlags::DepthOnly;
    box("Cube", {0, 0, 0}, Color::white())->unlit = true;
    Image img = frame();
    EXPECT_LT(diff(img.at(2, 2), {1, 0, 0, 1}), 6) << "a depth-only camera keeps the picture below";
    // A corner picture-in-picture clears only its own rectangle.
    b->clearFlags = ClearFlags::SolidColor;
    // Viewport rectangles start at the bottom left, so this is the top right quarter: columns 120
    // to 159 and, counted from the top, rows 0 to 29. The checks read one pixel inside it and one
    // in the opposite corner.
    b->viewport = {0.75f, 0.75f, 0.25f, 0.25f};
    img = frame();
    EXPECT_LT(diff(img.at(kW - 3, 2), {0, 1, 0, 1}), 6);
    EXPECT_LT(diff(img.at(2, kH - 3), {1, 0, 0, 1}), 6);
    a->setEnabled(false);
}

TEST_F(Render, FadeCoversTheWholeFrame) {
    solidCamera(kBackground);
    box("Cube", {0, 0, 0}, Color::white())->unlit = true;
    r->setFade(Color::black());
    Image img = frame();
    EXPECT_EQ(brightness(img.at(kW / 2, kH / 2)), 0);
    EXPECT_EQ(brightness(img.at(3, 3)), 0);
    r->setFade({0, 0, 0, 0.5f});
    // Half black over white leaves 127.5, so 128 within a small margin allows for rounding either
    // way.
    EXPECT_NEAR(frame().at(kW / 2, kH / 2).r, 128, 3);
}

TEST_F(Render, ThousandsOfBoxesCostAFewInstancedDrawCalls) {
    Camera* cam = solidCamera(kBackground);
    cam->transform().setPosition({0, 40, -40});
    cam->transform().lookAt({0, 0, 0});
    object("Sun")->addComponent<Light>()->transform().setEulerAngles({50, 30, 0});
    // A grid of 40 columns by 50 rows, as i / 40 is a whole-number division. Red takes seven
    // values, from 0.2 to 0.8, so boxes of different colours have to share draw calls to stay
    // within the limit below.
    for (int i = 0; i < 2000; ++i)
        box("B", {static_cast<float>(i % 40 - 20), 0, static_cast<float>(i / 40 - 25)},
            {0.2f + (i % 7) * 0.1f, 0.5f, 0.5f, 1});
    frames(1);
    int batched = r->stats().drawCalls;
    EXPECT_LE(batched, 10);
    // Guards the check above: few draw calls would prove nothing if most boxes had been culled.
    EXPECT_GT(r->stats().objectsDrawn, 1000);
    Image withInstancing = r->readPixels();
    // This stays off until the next SetUp switches it on again, so no reset is needed here.
    r->setInstancing(false);
    frames(1);
    EXPECT_GT(r->stats().drawCalls, 1000);
    EXPECT_EQ(r->readPixels().rgba, withInstancing.rgba) << "batching changes the cost, not the picture";
}

TEST_F(Render, ScreenshotWritesAPngOfTheLastFrame) {
    solidCamera(kBackground);
    box("Cube", {0, 0, 0}, {1, 0, 0, 1})->unlit = true;
    std::string path = std::string(IRONWING_TEST_BINARY_DIR) + "/render_screenshot_test.png";
    // Removes a file left by an earlier run, which could otherwise pass for a fresh screenshot.
    std::filesystem::remove(path);
    frames(1);
    ASSERT_TRUE(r->screenshot(path));
    int w = 0, h = 0, n = 0;
    // The flip flag is global to stb_image, so it is set explicitly to have the first row loaded
    // be the top of the picture whatever other code chose.
    stbi_set_flip_vertically_on_load(0);
    // Asking for 4 channels makes the data four bytes per pixel whatever the file holds, and the
    // indexing below relies on it.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    auto px = [&](int x, int y) { return glm::u8vec4(data[(y * w + x) * 4], data[(y * w + x) * 4 + 1], data[(y * w + x) * 4 + 2], 255); };
    EXPECT_LT(diff(px(1, 1), kBackground), 6);
    EXPECT_LT(diff(px(kW / 2, kH / 2), {1, 0, 0, 1}), 6);
    stbi_image_free(data);
    EXPECT_FALSE(r->screenshot("/nonexistent-folder/x.png"));
}

TEST_F(Render, MaterialTextureSwapsAtRunTime) {
    solidCamera(kBackground);
    auto body = Material::shared("test_body");
    body->unlit = true;
    for (float x : {-2.0f, 2.0f}) {
        MeshRenderer* part = box("Part", {x, 0, 0}, Color::white(), {2, 2, 2});
        part->setSharedMaterial(body);
    }
    // A texture of a single pixel gives the whole face one colour, so the exact spot sampled does
    // not matter.
    auto red = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{255, 0, 0, 255});
    auto blue = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{0, 0, 255, 255});
    body->setMainTexture(red);
    Image img = frame();
    Camera* cam = Camera::main();
    float aspect = static_cast<float>(kW) / kH;
    auto at = [&](const Image& im, float x) {
        // The boxes are 2 deep and centred on z = 0, so z = -1 is the face towards the camera.
        glm::vec3 v = cam->worldToViewportPoint({x, 0, -1}, aspect);
        return im.at(static_cast<int>(v.x * kW), static_cast<int>((1 - v.y) * kH));
    };
    EXPECT_LT(diff(at(img, -2), {1, 0, 0, 1}), 6);
    EXPECT_LT(diff(at(img, 2), {1, 0, 0, 1}), 6);
    body->setMainTexture(blue);
    img = frame();
    EXPECT_LT(diff(at(img, -2), {0, 0, 1, 1}), 6) << "every renderer sharing the material changes";
    EXPECT_LT(diff(at(img, 2), {0, 0, 1, 1}), 6);
}

} // namespace
} // namespace iw

#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"

namespace iw {
namespace {

// The demo city block from its scene file, checked by regions rather than exact pixels.
TEST_F(Render, TheDemoCityBlockShowsSkyStreetRobotAndItsShadow) {
    Assets::setRoot(IRONWING_ASSET_DIR);
    SceneLoader::loadScene(*scene, "render_demo");
    frames(30);
    Image img = r->readPixels();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    float aspect = static_cast<float>(kW) / kH;
    auto at = [&](glm::vec3 p) {
        glm::vec3 v = cam->worldToViewportPoint(p, aspect);
        // A point off the screen reads the nearest border pixel instead of going outside the
        // image. The scene comes from data, so its points are not known to be in view.
        return img.at(std::clamp(static_cast<int>(v.x * kW), 0, kW - 1), std::clamp(static_cast<int>((1 - v.y) * kH), 0, kH - 1));
    };
    GameObject* chest = scene->find("Robot/Chest");
    ASSERT_NE(chest, nullptr);
    glm::u8vec4 robot = at(chest->transform().position());
    EXPECT_GT(robot.r, 2 * robot.g) << "the robot's red body";
    EXPECT_GT(robot.r, 2 * robot.b);

    int sky = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < kW; ++x) {
            glm::u8vec4 p = img.at(x, y);
            // Looks at the top 12 rows only. A pixel counts as sky if its blue is above 150 and
            // clearly ahead of red, which leaves out grey and white surfaces.
            sky += p.b > p.r + 30 && p.b > 150;
        }
    EXPECT_GT(sky, 10) << "blue sky between the towers";

    // The sun comes from the side: the robot's shadow falls on the road beside it.
    Light* sun = Light::sun();
    ASSERT_NE(sun, nullptr);
    glm::vec3 d = sun->direction();
    glm::vec3 c = chest->transform().position();
    // Follows the sun's ray from the chest down to y = 0. With the chest at height 2 and d.y =
    // -0.5, t is 4 and the height is 2 - 4 × 0.5 = 0. The sun must point downwards, or the
    // division would give a point behind the chest or none at all.
    glm::vec3 shadow = c + d * (c.y / -d.y);
    // The comparison point lies 3.5 m along z from the shadow, so both samples are taken at road
    // level.
    glm::vec3 open = shadow + glm::vec3(0, 0, -3.5f);
    EXPECT_LT(brightness(at(shadow)) * 10, brightness(at(open)) * 8) << "shadow darker than the open road";
}

} // namespace
} // namespace iw

namespace iw {
namespace {

// Shimmering comes from the shadow map sliding by fractions of a texel as the camera moves;
// snapped, a world point keeps its place within its texel.
TEST_F(Render, TheShadowMapMovesInWholeTexelsAsTheCameraMovesAndTurns) {
    Camera* cam = camera("Main", {0, 6, -12}, {0, 0, 0});
    object("Sun")->addComponent<Light>()->transform().setEulerAngles({45, 30, 0});
    box("Ground", {0, -0.05f, 0}, Color::white(), {100, 0.1f, 100});
    box("Cube", {0, 1, 0}, Color::white());
    const glm::vec3 points[] = {{3.3f, 0, 7.1f}, {-5.2f, 1.7f, 2.9f}};
    auto texelOf = [&](glm::vec3 p) {
        glm::vec4 c = r->shadowMatrix() * glm::vec4(p, 1.0f);
        // Clip space runs from -1 to 1; halving and adding 0.5 brings it to 0 to 1, and the
        // resolution turns that into texels. The fraction left over is the point's place within
        // its texel.
        return (glm::vec2(c) / c.w * 0.5f + 0.5f) * static_cast<float>(r->shadowResolution());
    };
    frames(1);
    std::vector<glm::vec2> before;
    for (glm::vec3 p : points) before.push_back(texelOf(p));
    struct Move {
        const char* what;
        glm::vec3 offset;
        float yaw;
    } moves[] = {{"a small step", {0.37f, 0, 0.11f}, 0}, {"a turn", {0, 0, 0}, 7.0f}, {"both", {-2.21f, 0.4f, 1.3f}, -12.0f}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        // Each move starts from the original pose, so the cases do not build on one another and
        // all compare with the same first positions.
        cam->transform().setPosition(glm::vec3(0, 6, -12) + m.offset);
        cam->transform().lookAt({0, 0, 0});
        cam->transform().rotate({0, m.yaw, 0}, true);
        frames(1);
        for (size_t i = 0; i < std::size(points); ++i) {
            glm::vec2 now = texelOf(points[i]);
            glm::vec2 shift = now - before[i];
            // The distance to the nearest whole number must be almost zero: a shift of 3.01 texels
            // passes and 3.4 fails. Two points at different heights are checked because a map that
            // changed its scale could still happen to fit one.
            EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
            EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
        }
    }
}

} // namespace
} // namespace iw

namespace iw {
namespace {

// A fixture of its own, since the one above skips its tests without a GL context and this case
// needs none.
class HeadlessRender : public test::SceneTest {};

TEST_F(HeadlessRender, ARendererOnAHeadlessWindowDrawsNothingAndTheGameRunsOn) {
    auto window = Window::headless(320, 200);
    Renderer renderer(*window);
    engine.addSystem(&renderer);
    camera("Main", {0, 0, -10}, {0, 0, 0});
    box("Cube", {0, 0, 0}, Color::white());
    auto* ps = object("Fx")->addComponent<ParticleSystem>();
    ps->bursts = {{0.0f, 5.0f}};
    ps->play();
    frames(3);
    EXPECT_EQ(renderer.stats().drawCalls, 0);
    EXPECT_FALSE(renderer.hasFrame());
    EXPECT_TRUE(renderer.readPixels().empty());
    EXPECT_FALSE(renderer.screenshot(std::string(IRONWING_TEST_BINARY_DIR) + "/headless.png"));
    EXPECT_EQ(ps->particleCount(), 5u) << "particles still simulate";
    // The renderer is a local that the engine knows by pointer, so it must be taken out before
    // this scope ends. The checks above are EXPECTs, so a failure does not skip this line.
    engine.removeSystem(&renderer);
}

TEST_F(Render, OverlaysDrawOverTheSceneAndTheFadeInOrder) {
    solidCamera(kBackground);
    std::vector<int> order;
    // Only the addresses matter, as the identity under which an overlay is added and removed; the
    // values are never read.
    int key1 = 0, key2 = 0;
    r->addOverlay(&key1, [&](glm::ivec2 size) {
        order.push_back(1);
        EXPECT_EQ(size, glm::ivec2(kW, kH));
    });
    r->addOverlay(&key2, [&](glm::ivec2) { order.push_back(2); });
    frames(1);
    r->removeOverlay(&key1);
    frames(1);
    r->removeOverlay(&key2);
    frames(1);
    // The first frame runs both in the order they were added, the second only the one still
    // registered, and the third none. Both callbacks capture locals by reference, so they must be
    // gone before the test returns.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}


// The software rasterisers by their GL_RENDERER names; every other renderer, GPUs whose
// driver names LLVM included, starts at high.
TEST(GraphicsPresetForRenderer, SoftwareRasterisersStartLowEverythingElseHigh) {
    using Q = GraphicsSettings::Quality;
    // The upper-case row needs a match that ignores case.
    const std::pair<const char*, Q> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", Q::Low},
        {"softpipe", Q::Low},
        {"Mesa X11 swrast", Q::Low},
        {"Google SwiftShader", Q::Low},
        {"LLVMPIPE", Q::Low},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", Q::High},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Q::High},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Q::High},
        {"", Q::High},
    };
    for (const auto& [renderer, expected] : cases)
        EXPECT_EQ(GraphicsSettings::presetForRenderer(renderer), expected) << "'" << renderer << "'";
}

// Keeps the process-wide graphics settings as they were for the tests after this one.
struct SettingsGuard {
    // Copied when the guard is created, so the guard must be declared before the first change. The
    // destructor also runs when a failed ASSERT leaves the test early.
    GraphicsSettings saved = GraphicsSettings::current();
    ~SettingsGuard() { GraphicsSettings::set(saved); }
};

TEST_F(Render, GraphicsPresetsSwitchThePassesTheRendererDraws) {
    SettingsGuard guard;
    Camera* cam = camera("Main", {0, 8, -10}, {0, 0, 40});
    cam->clearFlags = ClearFlags::Sky;
    GameObject* sun = object("Sun");
    sun->transform().setEulerAngles({60, 0, 0});
    sun->addComponent<Light>();
    box("Ground", {0, -0.05f, 0}, {0.8f, 0.8f, 0.8f, 1}, {40, 0.1f, 40});
    box("Lamp", {0, 1, 0}, {1, 1, 1, 1})->emission = {1, 0.8f, 0.4f, 1};
    box("FarTower", {0, 20, 600}, {0.7f, 0.7f, 0.7f, 1}, {30, 40, 30});
    object("Fog")->addComponent<Fog>()->end = 900;
    box("DarkMat", {6, 0.01f, 6}, {0.2f, 0.2f, 0.2f, 1}, {8, 0.02f, 8}); // no white-out under the fire
    PointLight* fire = object("Fire", {6, 1, 6})->addComponent<PointLight>();
    fire->color = {1, 0.5f, 0.2f, 1};
    fire->intensity = 3.0f;
    fire->range = 5.0f;
    // Worked out once, as the camera stays where it is through all the cases.
    const glm::vec3 underFire = cam->worldToViewportPoint({6, 0, 6}, static_cast<float>(kW) / kH);
    glm::ivec2 overlaySize{0};
    r->addOverlay(this, [&](glm::ivec2 s) { overlaySize = s; });

    struct Case {
        const char* what;
        GraphicsSettings::Quality quality;
        float renderScale;
        bool shadowPass, bloom, occlusion, farTower, pointLights;
    } cases[] = {
        {"low", GraphicsSettings::Quality::Low, 1.0f, false, false, false, false, false},
        {"medium", GraphicsSettings::Quality::Medium, 1.0f, true, true, false, true, true},
        {"high", GraphicsSettings::Quality::High, 1.0f, true, true, true, true, true},
        {"high at half scale", GraphicsSettings::Quality::High, 0.5f, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsSettings gs = GraphicsSettings::forPreset(c.quality);
        gs.renderScale = c.renderScale;
        GraphicsSettings::set(gs);
        Image img = frame(); // applied on the very next frame
        const RenderStats& st = r->stats();
        EXPECT_EQ(st.shadowDrawCalls > 0, c.shadowPass);
        EXPECT_EQ(st.bloomDrawCalls > 0, c.bloom);
        EXPECT_EQ(st.ambientOcclusion, c.occlusion);
        EXPECT_EQ(st.objectsCulled, c.farTower ? 0 : 1) << "the tower 600 m off is beyond the low view distance";
        // Half scale turns 160 by 120 into 80 by 60 for the 3D part alone.
        EXPECT_EQ(st.sceneSize, glm::ivec2(glm::round(glm::vec2(kW, kH) * c.renderScale)));
        // The picture and the UI keep the window's size whatever the 3D was drawn at.
        EXPECT_EQ(img.width, kW);
        EXPECT_EQ(img.height, kH);
        EXPECT_EQ(overlaySize, glm::ivec2(kW, kH));
        EXPECT_EQ(img.at(kW / 2, kH / 2).a, 255) << "the finished frame is opaque";
        EXPECT_GT(brightness(img.at(kW / 2, kH - 4)), 60) << "the ground is drawn";
        // Low lights per vertex: the sun and sky still shade, the fire's light is left out.
        EXPECT_EQ(st.pointLights, c.pointLights ? 1 : 0);
        const glm::u8vec4 lit = img.at(static_cast<int>(underFire.x * kW), static_cast<int>((1.0f - underFire.y) * kH));
        // The fire's red is five times its blue, so lit ground leans strongly to red. Without it
        // the grey mat must keep both channels within 25 of each other.
        if (c.pointLights) EXPECT_GT(lit.r, lit.b + 60) << "the ground under the fire takes its colour";
        else EXPECT_LT(std::abs(lit.r - lit.b), 25) << "plain ground under the unlit fire";
    }
    // The callback writes to a local of this test, and the renderer lives on, so the overlay has
    // to be removed here.
    r->removeOverlay(this);
}

TEST_F(Render, BloomGlowsAroundEmissiveSurfacesOnly) {
    SettingsGuard guard;
    solidCamera(Color::black());
    object("Sun")->addComponent<Light>()->intensity = 0.0f;
    MeshRenderer* lamp = box("Lamp", {0, 0, 0}, {0.2f, 0.2f, 0.2f, 1}, {0.6f, 0.6f, 0.6f});
    lamp->emission = {1, 0.9f, 0.6f, 1};
    MeshRenderer* plain = box("Plain", {3, 0, 0}, {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f});
    // Unlit white is as bright as a surface can be drawn but emits nothing, so this box shows that
    // the glow follows emission and not brightness.
    plain->unlit = true;
    float aspect = static_cast<float>(kW) / kH;
    Camera* cam = Camera::live().front();
    auto pixelOf = [&](glm::vec3 p) {
        glm::vec3 v = cam->worldToViewportPoint(p, aspect);
        return glm::ivec2(static_cast<int>(v.x * kW), static_cast<int>((1.0f - v.y) * kH));
    };
    // The boxes reach 0.3 from their centres, so the sample points lie 0.3 beyond the edge, on the
    // black background where only a halo can add light.
    glm::ivec2 nearLamp = pixelOf({0.6f, 0, 0}), nearPlain = pixelOf({3.6f, 0, 0}), lampCentre = pixelOf({0, 0, 0});
    auto with = [&](bool bloom) {
        GraphicsSettings gs = GraphicsSettings::current();
        gs.bloom = bloom;
        GraphicsSettings::set(gs);
        return frame();
    };
    Image off = with(false), on = with(true);
    EXPECT_LT(brightness(off.at(nearLamp.x, nearLamp.y)), 10) << "no glow without bloom";
    EXPECT_GT(brightness(on.at(nearLamp.x, nearLamp.y)), brightness(off.at(nearLamp.x, nearLamp.y)) + 20)
        << "a halo next to the emissive box";
    EXPECT_LT(brightness(on.at(nearPlain.x, nearPlain.y)), 10) << "a bright but not emissive box does not glow";
    // Equality is allowed because the lamp's centre may already be at full brightness and unable
    // to rise.
    EXPECT_GE(brightness(on.at(lampCentre.x, lampCentre.y)), brightness(off.at(lampCentre.x, lampCentre.y)));
}

TEST_F(Render, PointLightsLightTheirSurroundingsWithinTheirRange) {
    SettingsGuard guard;
    // The small z offset keeps the view from being exactly vertical, where a look-at has no
    // defined sideways direction.
    Camera* cam = camera("Main", {0, 12, -0.01f}, {0, 0, 0});
    cam->clearFlags = ClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    Light* sun = object("Sun")->addComponent<Light>();
    // With sun and ambient at zero on a black background, any brightness on the ground comes from
    // the point light.
    sun->intensity = 0.0f;
    sun->ambientIntensity = 0.0f;
    box("Ground", {0, -0.05f, 0}, {1, 1, 1, 1}, {40, 0.1f, 40});
    GameObject* fire = object("Fire", {-3, 1, 0});
    PointLight* light = fire->addComponent<PointLight>();
    light->color = {1, 0.5f, 0.2f, 1};
    light->intensity = 2.0f;
    light->range = 4.0f;
    float aspect = static_cast<float>(kW) / kH;
    auto at = [&](const Image& img, glm::vec3 p) {
        glm::vec3 v = cam->worldToViewportPoint(p, aspect);
        return img.at(static_cast<int>(v.x * kW), static_cast<int>((1.0f - v.y) * kH));
    };
    Image img = frame();
    // The light hangs 1 m up with a range of 4. The edge sample is about 3.35 m away, √(3.2² +
    // 1²), and so still in range; the last one is about 6.1 m away and out of it.
    glm::u8vec4 under = at(img, {-3, 0, 0}), edge = at(img, {-3 + 3.2f, 0, 0}), beyond = at(img, {3, 0, 0});
    EXPECT_GT(under.r, 150) << "the ground under the light";
    EXPECT_GT(under.r, under.b + 80) << "in the light's colour";
    EXPECT_LT(brightness(edge), brightness(under)) << "falling off with distance";
    EXPECT_LT(brightness(beyond), 6) << "nothing beyond its range";
    EXPECT_EQ(r->stats().pointLights, 1);

    // Tied to a particle system: dark without particles, lit while it has some.
    auto* flames = fire->addComponent<ParticleSystem>();
    flames->playOnAwake = false;
    // Together with the zero rate this leaves the system without particles until emit is called.
    // Their 5 s life then easily outlasts the frame that is checked.
    flames->stop(true);
    flames->rateOverTime = 0.0f;
    flames->lifetime = {5.0f, 5.0f};
    light->followParticles = true;
    img = frame();
    EXPECT_LT(brightness(at(img, {-3, 0, 0})), 6) << "no particles, no light";
    flames->emit(20);
    img = frame();
    EXPECT_GT(at(img, {-3, 0, 0}).r, 150);
}

TEST_F(Render, TheLitShaderUsesBakedOcclusionOnlyWhenTheSettingAsks) {
    SettingsGuard guard;
    solidCamera(Color::black());
    Light* sun = object("Sun")->addComponent<Light>();
    sun->intensity = 0.0f;
    sun->ambientIntensity = 1.0f;
    // Equal sky and ground colours make the ambient light the same whichever way the surface
    // faces.
    sun->ambientSky = sun->ambientGround = {0.8f, 0.8f, 0.8f, 1};
    // The quad's data is copied into a new mesh, so the occlusion written below does not touch the
    // mesh that quad() returned.
    auto mesh = std::make_shared<Mesh>();
    auto quad = meshes::quad(2, 2);
    mesh->vertices = quad->vertices;
    mesh->indices = quad->indices;
    for (Vertex& v : mesh->vertices) v.occlusion = 0.25f;
    // Filling the vectors directly does not update the bounds, which would still be those of an
    // empty mesh.
    mesh->recalculateBounds();
    auto* rr = object("Shut")->addComponent<MeshRenderer>();
    rr->setMesh(mesh);
    auto brightAt = [&](bool ao) {
        GraphicsSettings gs = GraphicsSettings::current();
        gs.ambientOcclusion = ao;
        gs.bloom = false;
        GraphicsSettings::set(gs);
        return brightness(frame().at(kW / 2, kH / 2));
    };
    int open = brightAt(false), shut = brightAt(true);
    // A bright reference keeps the ratio below from being swamped by 8-bit rounding.
    EXPECT_GT(open, 300);
    EXPECT_NEAR(static_cast<double>(shut) / open, 0.25, 0.06);
}


TEST_F(Render, TheSkyShowsTheSunWhereItShinesFromAndMeetsTheFogAtTheHorizon) {
    SettingsGuard guard;
    GraphicsSettings gs = GraphicsSettings::current();
    gs.bloom = false;
    GraphicsSettings::set(gs);
    GameObject* sunObject = object("Sun");
    sunObject->transform().setEulerAngles({40, 120, 0});
    Light* sun = sunObject->addComponent<Light>();
    const Color fogColor{0.80f, 0.87f, 0.93f, 1};
    Fog* fog = object("Fog")->addComponent<Fog>();
    fog->color = fogColor;
    // The sun object's direction is the way its light travels, so looking along its negative faces
    // the sun and puts the disc on the centre pixel.
    Camera* cam = camera("Main", {0, 0, 0}, -sun->direction() * 10.0f);
    cam->clearFlags = ClearFlags::Sky;
    cam->fieldOfView = 30;
    Image img = frame();
    glm::u8vec4 disc = img.at(kW / 2, kH / 2), away = img.at(2, 2);
    EXPECT_GT(brightness(disc), 3 * 235) << "the disc is near white";
    EXPECT_GT(brightness(disc), brightness(away) + 60) << "and brighter than the sky round it";

    // Looking level and away from the sun: the horizon row is the fog's colour.
    cam->transform().setPosition({0, 0, 0});
    // Dropping y levels the view, and following the light's direction turns the camera's back to
    // the sun. The middle row is then the horizon.
    cam->transform().lookAt(glm::vec3(sun->direction().x, 0, sun->direction().z) * 10.0f);
    img = frame();
    EXPECT_LT(diff(img.at(kW / 2, kH / 2), fogColor), 12);
}


TEST_F(Render, FarOffAMeshDrawsOnlyItsCoarseTrianglesAndOnAMapOnlyItsMapPart) {
    SettingsGuard guard;
    object("Sun")->addComponent<Light>();
    Camera* cam = camera("Main", {0, 0, -50}, {0, 0, 0});
    cam->clearFlags = ClearFlags::SolidColor;
    auto mesh = meshes::box(glm::vec3(10.0f)); // 12 triangles
    auto* rr = object("Block")->addComponent<MeshRenderer>();
    rr->setMesh(mesh);
    struct Case {
        const char* what;
        float detailDistance, cameraZ;
        // These are index counts, three to a triangle, so 6 gives 2 triangles and 18 gives 6. No
        // value means the mesh has no such version and is drawn whole, while zero means a version
        // that draws nothing.
        std::optional<uint32_t> coarse;
        int64_t triangles;
        bool mapView = false;
        std::optional<uint32_t> map = 18; // 6 triangles
        bool toTexture = false;           // a map draws into a render texture, where no detail distance applies
    } cases[] = {
        {"near: all of it", 150, -50, 6, 12},
        {"far: the coarse part", 150, -300, 6, 2},
        {"far without a detail distance: all of it", 0, -300, 6, 12},
        {"far, no coarse version: all of it", 150, -300, std::nullopt, 12},
        {"far, an empty coarse version: nothing", 150, -300, 0, 0},
        {"map camera, near: the map part", 150, -50, 6, 6, true},
        {"map camera, far: the coarse part, which leads the map part", 150, -300, 6, 2, true},
        {"map camera, no map part: all of it", 0, -50, 6, 12, true, std::nullopt},
        {"map camera, an empty map part: nothing", 0, -50, 6, 0, true, 0},
        {"texture camera, far: all of it", 150, -300, 6, 12, false, 18, true},
        {"map texture camera: the map part", 150, -300, 6, 6, true, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsSettings gs = GraphicsSettings::forPreset(GraphicsSettings::Quality::High);
        gs.detailDistance = c.detailDistance;
        gs.shadows = false; // the shadow pass always draws all of it
        GraphicsSettings::set(gs);
        // The same mesh and camera serve all rows, so every field a row depends on is written
        // afresh each time and nothing carries over from the row before.
        mesh->coarseIndexCount = c.coarse;
        mesh->mapIndexCount = c.map;
        cam->mapView = c.mapView;
        cam->targetTexture = c.toTexture ? "coarse_test" : "";
        cam->transform().setPosition({0, 0, c.cameraZ});
        frame();
        EXPECT_EQ(r->stats().triangles, c.triangles);
    }
}
} // namespace
} // namespace iw
