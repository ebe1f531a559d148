/*
 * Checks that props standing between a camera and its target turn see-through and come back to
 * their authored look afterwards. The fixture places the hero and the camera, and the tests put
 * posts or a tree in the scene and let frames pass. Results are read from the material a renderer
 * really draws with, as well as from the fader's own record. Fading is eased over several frames,
 * so a test waits half a second before it expects a final value.
 */
#include "kits/camera/OccluderFade.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace iw::test {
namespace {

using kits::OccluderFade;

// A hero at the origin watched by a camera 10 m behind it, and whatever stands in between.
class Occluders : public PhysicsTest {
protected:
    Occluders() {
        hero = box("Hero", {0, 2.3f, 0}, {1.8f, 4.6f, 1.8f});
        // The box was made around its middle; moving the object down to the origin and the
        // collider up by 2.3 puts the pivot at the feet, with the collider still spanning y = 0 to
        // 4.6.
        hero->transform().setPosition({0, 0, 0});
        hero->getComponent<BoxCollider>()->center = {0, 2.3f, 0};
        GameObject* cam = scene->createObject("Camera");
        cam->transform().setPosition({0, 3, -10});
        fade = cam->addComponent<OccluderFade>();
        fade->target = hero;
    }
    // A post like the city's: a thin collider and two painted parts.
    GameObject* post(glm::vec3 at, const char* tag = "Prop") {
        GameObject* p = scene->createObject("Post");
        p->setTag(tag);
        p->transform().setPosition(at);
        p->addComponent<BoxCollider>()->size = {0.2f, 6.0f, 0.2f};
        paint(p);
        return p;
    }
    static MeshRenderer* paint(GameObject* o, float alpha = 1.0f) {
        auto* r = o->scene().createObject("Paint", o)->addComponent<MeshRenderer>();
        r->color = Color(0.3f, 0.3f, 0.3f, alpha);
        return r;
    }
    // Reads the effective material and not r->color, because a fade has to show in what is drawn,
    // whichever material the renderer was given.
    static float drawnAlpha(MeshRenderer* r) { return r->effectiveMaterial().color.a; }
    static bool blended(MeshRenderer* r) { return r->effectiveMaterial().transparent; }

    GameObject* hero = nullptr;
    OccluderFade* fade = nullptr;
};

struct PlaceCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores, with no spaces.
    const char* name;
    glm::vec3 at;
    const char* tag;
    bool fades;
};

class WhatFades : public Occluders, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WhatFades, OnlyTaggedPropsBetweenCameraAndHero) {
    const PlaceCase& c = GetParam();
    GameObject* p = post(c.at, c.tag);
    MeshRenderer* r = p->getComponentInChildren<MeshRenderer>();
    seconds(0.5);
    // A prop that is not fading must report an alpha of exactly full, so the same query works for
    // both kinds of case.
    EXPECT_NEAR(fade->alphaOf(*p), c.fades ? fade->fadedAlpha : 1.0f, 1e-4f);
    EXPECT_NEAR(drawnAlpha(r), c.fades ? fade->fadedAlpha : 1.0f, 1e-4f);
    EXPECT_EQ(blended(r), c.fades);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, WhatFades,
    ::testing::Values(PlaceCase{"TaggedPostOnTheLineOfSight", {0, 3, -5}, "Prop", true},
                      // Off the centre line but across the view of the hero's feet.
                      PlaceCase{"TaggedPostAcrossTheFeet", {0, 0.5f, -4}, "Prop", true},
                      PlaceCase{"TaggedPostBesideTheView", {3, 3, -5}, "Prop", false},
                      PlaceCase{"UntaggedWallOnTheLine", {0, 3, -5}, "Untagged", false},
                      PlaceCase{"TaggedPostBehindTheHero", {0, 3, 5}, "Prop", false}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

TEST_F(Occluders, ThePropFadesWholeWhenOnlyAPartCarriesTheCollider) {
    GameObject* tree = scene->createObject("Tree");
    tree->setTag("Prop");
    tree->transform().setPosition({0, 0, -5});
    MeshRenderer* crown = paint(tree);
    // The tag sits on the root and the collider on this child. The fade has to climb from the
    // collider to the tagged object and then reach the renderers under it, or the crown would stay
    // solid.
    GameObject* trunk = scene->createObject("Trunk", tree);
    trunk->transform().setLocalPosition({0, 3, 0});
    trunk->addComponent<BoxCollider>()->size = {0.3f, 6.0f, 0.3f};
    MeshRenderer* bark = paint(trunk);
    seconds(0.5);
    EXPECT_NEAR(drawnAlpha(crown), fade->fadedAlpha, 1e-4f);
    EXPECT_NEAR(drawnAlpha(bark), fade->fadedAlpha, 1e-4f);
}

TEST_F(Occluders, ItEasesBackToItsOwnLookOnceClearAndLeavesLookalikesAlone) {
    auto shared = std::make_shared<Material>();
    shared->color = Color(0.5f, 0.5f, 0.5f, 1.0f);
    GameObject* near = post({0, 3, -5});
    GameObject* far = post({6, 3, -5});
    MeshRenderer* a = near->getComponentInChildren<MeshRenderer>();
    MeshRenderer* b = far->getComponentInChildren<MeshRenderer>();
    a->setSharedMaterial(shared);
    b->setSharedMaterial(shared);
    MeshRenderer* glass = paint(near, 0.6f); // already see-through as authored
    glass->transparent = true;

    // Three frames are too few to finish the fade, which lets the next checks catch it halfway.
    frames(3);
    const float partWay = fade->alphaOf(*near);
    EXPECT_LT(partWay, 1.0f);
    EXPECT_GT(partWay, fade->fadedAlpha) << "eased, not switched";
    seconds(0.5);
    // The fade multiplies the authored alpha and does not replace it: with a fadedAlpha of 0.5,
    // this glass would be drawn at 0.3.
    EXPECT_NEAR(drawnAlpha(glass), 0.6f * fade->fadedAlpha, 1e-4f);
    EXPECT_NEAR(drawnAlpha(b), 1.0f, 1e-4f) << "the other post sharing its material stays solid";
    EXPECT_FALSE(blended(b));
    EXPECT_TRUE(a->castsShadow()) << "see-through, the post keeps its shadow";
    EXPECT_FALSE(glass->castsShadow()) << "glass casts none, faded or not";

    near->transform().setPosition({20, 3, -5});
    seconds(0.5);
    // Once back to full, the prop must be dropped from the fader's list and not be kept there at
    // alpha 1.
    EXPECT_EQ(fade->fadingCount(), 0u);
    EXPECT_NEAR(drawnAlpha(a), 1.0f, 1e-4f);
    EXPECT_FALSE(blended(a));
    // Going back means the authored 0.6 with blending on; a reset to solid would pass for the post
    // but spoil the glass.
    EXPECT_NEAR(drawnAlpha(glass), 0.6f, 1e-4f);
    EXPECT_TRUE(blended(glass));
}

TEST_F(Occluders, SwitchedOffItLeavesNothingSeeThrough) {
    GameObject* p = post({0, 3, -5});
    MeshRenderer* r = p->getComponentInChildren<MeshRenderer>();
    seconds(0.5);
    ASSERT_TRUE(blended(r));
    fade->setEnabled(false);
    // No frame runs after the switch, so disabling itself must restore the look; a disabled
    // component could not ease it back later.
    EXPECT_NEAR(drawnAlpha(r), 1.0f, 1e-4f);
    EXPECT_FALSE(blended(r));
}

} // namespace
} // namespace iw::test
