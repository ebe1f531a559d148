#include "game/city/DuskLight.h"
#include "tests/game/GameTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Fog.h"
#include "engine/render/Light.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

// A day scene: the sun, the fog and a camera drawing the sky; the dusk comes and goes over it.
class Dusk : public GameTest {
protected:
    Dusk() {
        sunObject = scene->createObject("Sun");
        sunObject->transform().setEulerAngles({42, 125, 0});
        sun = sunObject->addComponent<Light>();
        fog = scene->createObject("Fog")->addComponent<Fog>();
        camera = scene->createObject("Camera")->addComponent<Camera>();
        dusk = scene->createObject("Dusk");
        dusk->setActive(false);
        look = dusk->addComponent<DuskLight>();
        day = {sun->color, sun->intensity, sun->ambientIntensity, fog->color, fog->end, camera->skyHorizon, sunObject->transform().forward()};
    }
    struct Look {
        Color sun;
        float intensity, ambient;
        Color fog;
        float fogEnd;
        Color horizon;
        glm::vec3 sunForward;
    };
    void expectDay(const Camera& c) const {
        EXPECT_EQ(sun->color, day.sun);
        EXPECT_FLOAT_EQ(sun->intensity, day.intensity);
        EXPECT_FLOAT_EQ(sun->ambientIntensity, day.ambient);
        EXPECT_EQ(fog->color, day.fog);
        EXPECT_FLOAT_EQ(fog->end, day.fogEnd);
        EXPECT_EQ(c.skyHorizon, day.horizon);
        EXPECT_LT(glm::length(sunObject->transform().forward() - day.sunForward), 1e-4f);
    }

    GameObject* sunObject = nullptr;
    Light* sun = nullptr;
    Fog* fog = nullptr;
    Camera* camera = nullptr;
    GameObject* dusk = nullptr;
    DuskLight* look = nullptr;
    Look day{};
};

TEST_F(Dusk, TakesSunFogAndSkyAndGivesThemBack) {
    dusk->setActive(true);
    EXPECT_EQ(sun->color, look->sunColor);
    EXPECT_FLOAT_EQ(sun->intensity, look->sunIntensity);
    EXPECT_EQ(fog->color, look->fogColor);
    EXPECT_EQ(camera->skyHorizon, look->skyHorizon);
    // Low in the west: its light travels east and only a little down.
    const glm::vec3 d = sun->direction();
    EXPECT_GT(d.x, 0.9f);
    EXPECT_LT(d.y, 0.0f);
    EXPECT_GT(d.y, -0.25f);
    // The fog and the sky's horizon agree, so the world's edge melts into it.
    EXPECT_LT(glm::length(glm::vec3(fog->color.r - camera->skyHorizon.r, fog->color.g - camera->skyHorizon.g,
                                    fog->color.b - camera->skyHorizon.b)),
              0.2f);

    dusk->setActive(false);
    expectDay(*camera);
}

// Opening shots switch cameras on after the level started: they get the dusk sky at once, and
// their own back afterwards; a camera that only clears to a colour is left alone.
TEST_F(Dusk, CamerasThatComeLaterGetTheSkyToo) {
    dusk->setActive(true);
    frames(1);
    auto* later = scene->createObject("Later")->addComponent<Camera>();
    later->skyTop = {0.1f, 0.2f, 0.3f, 1.0f};
    auto* flat = scene->createObject("Flat")->addComponent<Camera>();
    flat->clearFlags = ClearFlags::SolidColor;
    const Color flatHorizon = flat->skyHorizon;
    frames(1);
    EXPECT_EQ(later->skyTop, look->skyTop);
    EXPECT_EQ(flat->skyHorizon, flatHorizon);

    // A camera destroyed while the dusk lasts is forgotten, not written to; one switched off
    // meanwhile still gets its own sky back.
    scene->destroy(&camera->gameObject());
    frames(1);
    later->gameObject().setActive(false);
    auto* fresh = scene->createObject("Fresh")->addComponent<Camera>();
    const Color freshTop = fresh->skyTop;
    dusk->setActive(false);
    EXPECT_EQ(later->skyTop, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(fresh->skyTop, freshTop);
}

// The windows lit only at dusk come on with it, also when the city is built after it woke,
// and go off again; the day's lights are left as they are.
TEST_F(Dusk, SwitchesTheEveningLightsOnAndOff) {
    dusk->setActive(true);
    GameObject* env = scene->createObject("Environment");
    GameObject* scenery = scene->createObject("Scenery", scene->createObject("City", env));
    GameObject* evening = scene->createObject("Evening lights 0 0", scenery);
    GameObject* lights = scene->createObject("Lights 0 0", scenery);
    evening->setActive(false);
    frames(1);
    EXPECT_TRUE(evening->activeSelf());
    EXPECT_TRUE(lights->activeSelf());
    dusk->setActive(false);
    EXPECT_FALSE(evening->activeSelf());
    EXPECT_TRUE(lights->activeSelf());
    dusk->setActive(true);
    EXPECT_TRUE(evening->activeSelf());
}

TEST_F(Dusk, WithoutSunOrFogOnlyTheSkyChanges) {
    sunObject->setActive(false);
    fog->gameObject().setActive(false);
    dusk->setActive(true);
    EXPECT_EQ(camera->skyHorizon, look->skyHorizon);
    sunObject->setActive(true);
    fog->gameObject().setActive(true);
    dusk->setActive(false);
    expectDay(*camera);
}

} // namespace
} // namespace iw::game
