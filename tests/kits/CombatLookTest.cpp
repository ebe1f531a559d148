/*
 * Checks two effects on a body, a flash that fades and a charring that stays, by reading the
 * effective material of its renderers. Both bodies share one Material, so an effect must change
 * the look of its own body without touching the shared paint; the second body shows whether it
 * did. The flash raises the emission and gives it back, while the wreck darkens the colour and
 * puts the emission out.
 */
#include "kits/effects/HitFlash.h"
#include "kits/effects/Wreck.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/core/Fixture.h"

namespace iw::test {
namespace {

using kits::HitFlash;

// Two bodies painted with one shared material; only the first can flash.
class Flashes : public EngineTest {
protected:
    Flashes() {
        paint->color = Color(0.4f, 0.4f, 0.4f, 1.0f);
        // Green starts at 0, so a green reading is the flash alone, while red shows whether the
        // authored 0.1 survives.
        paint->emission = Color(0.1f, 0.0f, 0.0f, 1.0f); // a glowing trim stays lit as authored
        hit = body("Hit");
        other = body("Other");
        flash = hit->addComponent<HitFlash>();
    }
    GameObject* body(const char* name) {
        GameObject* b = scene->createObject(name);
        // The renderer sits on a child, so an effect on the body has to look below its own object.
        scene->createObject("Part", b)->addComponent<MeshRenderer>()->setSharedMaterial(paint);
        return b;
    }
    static float glow(GameObject* b) { return b->getComponentInChildren<MeshRenderer>()->effectiveMaterial().emission.g; }
    static float red(GameObject* b) { return b->getComponentInChildren<MeshRenderer>()->effectiveMaterial().emission.r; }

    std::shared_ptr<Material> paint = std::make_shared<Material>();
    GameObject* hit = nullptr;
    GameObject* other = nullptr;
    HitFlash* flash = nullptr;
};

TEST_F(Flashes, AHitLightsTheBodyAndFadesBackToItsOwnLookOverTheDuration) {
    flash->Flash();
    // Read before any frame runs: Flash() itself must light the body at full strength.
    EXPECT_NEAR(glow(hit), flash->color.g * flash->strength, 1e-4f);
    EXPECT_FLOAT_EQ(glow(other), 0.0f) << "a body sharing the paint stays dark";
    frames(4);
    EXPECT_GT(glow(hit), 0.0f);
    EXPECT_LT(glow(hit), flash->color.g * flash->strength);
    seconds(0.3);
    EXPECT_FLOAT_EQ(glow(hit), 0.0f);
    // Fading to black would pass the green check but fail here.
    EXPECT_FLOAT_EQ(red(hit), 0.1f);
}

TEST_F(Flashes, ItRunsOnRealTimeSoAHitStopDoesNotHoldItLit) {
    Time::setTimeScale(0.0f);
    flash->Flash();
    seconds(0.3);
    EXPECT_FLOAT_EQ(glow(hit), 0.0f);
    Time::setTimeScale(1.0f);
}

TEST_F(Flashes, ANewModelUnderTheBodyIsFlashedToo) {
    flash->Flash();
    // The first flash runs out on the old part, so a renderer list kept from it would miss the new
    // model.
    seconds(0.3);
    scene->destroy(&hit->transform().getChild(0).gameObject());
    frames(1);
    GameObject* swapped = scene->createObject("NewModel", hit);
    swapped->addComponent<MeshRenderer>();
    flash->Flash();
    EXPECT_GT(swapped->getComponent<MeshRenderer>()->effectiveMaterial().emission.g, 0.0f);
}

TEST_F(Flashes, AWreckTurnsToSootOnceWithUprightSmokeAndLeavesTheLivingPainted) {
    GameObject* smoke = scene->createObject("Smoke", hit);
    smoke->setActive(false);
    auto* wreck = hit->addComponent<kits::Wreck>();
    wreck->smoke = smoke;
    wreck->Char();
    EXPECT_TRUE(smoke->activeInHierarchy());
    // Smoke that simply turned with its parent would now lie on its side; the check below allows a
    // tilt of under 3 degrees.
    hit->transform().setEulerAngles({90.0f, 0.0f, 0.0f}); // fallen on its back
    seconds(1.0);
    const Material& burnt = hit->getComponentInChildren<MeshRenderer>()->effectiveMaterial();
    EXPECT_NEAR(burnt.color.r, 0.4f * wreck->soot, 1e-4f);
    EXPECT_FLOAT_EQ(burnt.color.a, 1.0f);
    EXPECT_FLOAT_EQ(burnt.emission.r, 0.0f) << "its glow is out";
    EXPECT_GT((smoke->transform().rotation() * glm::vec3(0, 1, 0)).y, 0.999f) << "smoke rises";
    // Darkening again would multiply by soot twice: with a soot of 0.5, red would drop from 0.2 to
    // 0.1.
    wreck->Char();
    seconds(1.0);
    EXPECT_NEAR(hit->getComponentInChildren<MeshRenderer>()->effectiveMaterial().color.r, 0.4f * wreck->soot, 1e-4f)
        << "charred once, not again";
    EXPECT_FLOAT_EQ(other->getComponentInChildren<MeshRenderer>()->effectiveMaterial().color.r, 0.4f);
}

} // namespace
} // namespace iw::test
