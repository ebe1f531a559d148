#include "game/city/CityPropFade.h"
#include "tests/game/GameTest.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshRenderer.h"
#include "kits/camera/OccluderFade.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace iw::game {
namespace {

using FadeSet = std::set<std::pair<const GameObject*, int>>;

std::string describe(const FadeSet& s) {
    std::string out;
    for (const auto& [o, i] : s) out += o->name() + (i >= 0 ? "#" + std::to_string(i) : std::string()) + " ";
    return out.empty() ? "(none)" : out;
}

// A street of posts (each its own prop) and of furniture merged into one batch (a CityPropFade
// with props of every size, some overlapping, some without a collider, some whose collider
// sticks out of the prop's box), walls that never fade, a hero and a camera watching it.
class PropFadeReference : public GamePhysicsTest {
protected:
    PropFadeReference() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> across(-30.0f, 30.0f), size(0.2f, 3.0f), tall(0.5f, 7.0f);
        box("Ground", {0, -0.5f, 0}, {100, 1, 100});
        box("Wall", {12, 4, 6}, {1, 8, 10});

        // Small enough to lie wholly before the near plane, or wholly past the slice's depth.
        speck = scene->createObject("Speck");
        speck->setTag("Prop");
        speck->addComponent<BoxCollider>()->size = glm::vec3(0.08f);
        speck->transform().setPosition({500, 0, 500});
        posts.push_back(speck);
        for (int i = 0; i < 40; ++i) {
            GameObject* p = scene->createObject("Post " + std::to_string(i));
            p->setTag("Prop");
            const float h = tall(rng);
            p->transform().setPosition({across(rng), h * 0.5f, across(rng)});
            p->addComponent<BoxCollider>()->size = {size(rng) * 0.3f, h, size(rng) * 0.3f};
            scene->createObject("Paint", p)->addComponent<MeshRenderer>();
            posts.push_back(p);
        }

        GameObject* batchObject = scene->createObject("Batch");
        batch = batchObject->addComponent<MeshRenderer>();
        auto mesh = std::make_shared<Mesh>();
        auto props = std::make_shared<CityProps>();
        holder = scene->createObject("Props");
        holder->setTag("Prop");
        GameObject* square = scene->createObject("Props 0 0", holder);
        square->setTag("Prop");
        std::vector<std::pair<glm::vec3, glm::vec3>> colliders; // centre, size, by prop
        for (int i = 0; i < 400; ++i) {
            const glm::vec3 c(across(rng), 0.0f, across(rng));
            const glm::vec3 half(size(rng) * 0.5f, tall(rng) * 0.5f, size(rng) * 0.5f);
            CityProp prop;
            prop.bounds.add(c + glm::vec3(-half.x, 0.0f, -half.z));
            prop.bounds.add(c + glm::vec3(half.x, 2.0f * half.y, half.z));
            // A run of one triangle in the batch.
            const auto first = static_cast<uint32_t>(mesh->indices.size());
            for (int k = 0; k < 3; ++k) {
                mesh->indices.push_back(static_cast<uint32_t>(mesh->vertices.size()));
                Vertex v;
                v.position = c + glm::vec3(static_cast<float>(k), 0.0f, 0.0f);
                mesh->vertices.push_back(v);
            }
            prop.pieces.push_back({0, first, 3});
            props->push_back(prop);
            if (i % 5 == 4) continue; // no collider: it fades by its box alone
            // Every seventh sticks out of its prop's box, so only the collider meets some views.
            const glm::vec3 grow = i % 7 == 0 ? glm::vec3(1.5f, 0.5f, 1.5f) : glm::vec3(1.0f);
            auto* bc = square->addComponent<BoxCollider>();
            bc->center = c + glm::vec3(0.0f, half.y, 0.0f);
            bc->size = 2.0f * half * glm::vec3(0.6f, 1.0f, 0.6f) * grow;
            merged.emplace_back(bc, i);
        }
        // One that spans the street: in every part of the tree's split.
        CityProp wide;
        wide.bounds.add({-28, 0, 20});
        wide.bounds.add({28, 1, 21});
        wide.pieces.push_back({0, 0, 3});
        props->push_back(wide);
        batch->setMesh(mesh);
        owner = holder->addComponent<CityPropFade>();
        owner->setBatches({batch}, props);
        for (const auto& [c, prop] : merged) owner->addCollider(*c, prop);

        hero = scene->createObject("Hero");
        auto* capsule = scene->createObject("Body", hero)->addComponent<BoxCollider>();
        capsule->center = {0, 2.3f, 0};
        capsule->size = {1.8f, 4.6f, 1.8f};
        capsule->gameObject().setTag("Prop"); // part of the target: never faded
        GameObject* camObject = scene->createObject("Camera");
        cam = camObject->addComponent<Camera>();
        fade = camObject->addComponent<kits::OccluderFade>();
        fade->target = hero;
        fade->fadeTime = 0.0f; // faded exactly while blocking
    }

    // The speck goes on the line to one look point: `at` metres from the lens, or (negative)
    // that far short of the point; far off without a line.
    void place(glm::vec3 cameraAt, glm::vec3 heroAt, glm::vec3 lookOffset = {0, 2, 0}, int speckLine = -1, float at = 0.0f) {
        hero->transform().setPosition(heroAt);
        cam->transform().setPosition(cameraAt);
        cam->transform().lookAt(heroAt + lookOffset);
        glm::vec3 s(500, 0, 500);
        if (speckLine >= 0) {
            const glm::vec3 to = heroAt + glm::vec3(0, fade->lookHeights[static_cast<size_t>(speckLine)], 0) - cameraAt;
            s = cameraAt + glm::normalize(to) * (at >= 0.0f ? at : glm::length(to) + at);
        }
        speck->transform().setPosition(s);
        Physics::syncTransforms();
    }

    // What the fade draws see-through now.
    FadeSet faded() const {
        FadeSet out;
        for (const GameObject* p : posts)
            if (fade->alphaOf(*p) < 1.0f) out.insert({p, -1});
        for (size_t i = 0; i < owner->props()->size(); ++i)
            if (fade->alphaOf(*holder, static_cast<int>(i)) < 1.0f) out.insert({holder, static_cast<int>(i)});
        return out;
    }

    // Every prop and collider tested one by one, the straightforward way.
    FadeSet reference() const {
        FadeSet out;
        const glm::vec3 eye = cam->transform().position(), forward = cam->transform().forward();
        auto block = [&](const Collider& c) {
            const GameObject* thing = &c.gameObject();
            if (thing->transform().isChildOf(hero->transform())) return;
            const GameObject* prop = nullptr;
            for (const Transform* t = &thing->transform(); t && !prop; t = t->parent())
                if (t->gameObject().compareTag("Prop")) prop = &t->gameObject();
            if (!prop) return;
            if (auto* m = prop->getComponentInParent<kits::MergedProps>()) {
                const int i = m->propOf(c);
                if (i >= 0) out.insert({&dynamic_cast<Component&>(*m).gameObject(), i});
                return;
            }
            out.insert({prop, -1});
        };
        for (float h : fade->lookHeights) {
            const glm::vec3 to = hero->transform().position() + glm::vec3(0, h, 0) - eye;
            const float length = glm::length(to);
            if (length < 1e-3f) continue;
            for (const RaycastHit& hit : Physics::raycastAll(eye, to / length, length, fade->layers))
                if (hit.collider) block(*hit.collider);
        }
        const float depth = glm::dot(hero->transform().position() - eye, forward);
        if (depth <= cam->nearClipPlane) return out;
        const Frustum slice(glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), fade->sweepAspect, cam->nearClipPlane, depth) *
                            cam->viewMatrix());
        const float halfHeight = depth * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
        const float reach = glm::length(glm::vec3(halfHeight * fade->sweepAspect, halfHeight, depth));
        for (Collider* c : Physics::overlapSphere(eye, reach, fade->layers)) {
            const ColliderBounds cb = c->bounds();
            Bounds b;
            b.add(cb.min);
            b.add(cb.max);
            if (slice.intersects(b)) block(*c);
        }
        if (owner->isActiveAndEnabled())
            for (size_t i = 0; i < owner->props()->size(); ++i)
                if (slice.intersects((*owner->props())[i].bounds)) out.insert({holder, static_cast<int>(i)});
        return out;
    }

    void expectSameAsReference(const std::string& where) {
        frames(1);
        const FadeSet want = reference();
        EXPECT_EQ(faded(), want) << where << ": faded " << describe(faded()) << "\nwanted " << describe(want);
        EXPECT_EQ(fade->fadingCount(), want.size()) << where;
    }

    GameObject* speck = nullptr;
    std::vector<GameObject*> posts;
    std::vector<std::pair<BoxCollider*, int>> merged;
    MeshRenderer* batch = nullptr;
    GameObject* holder = nullptr;
    CityPropFade* owner = nullptr;
    GameObject* hero = nullptr;
    Camera* cam = nullptr;
    kits::OccluderFade* fade = nullptr;
};

struct Placement {
    const char* name;
    glm::vec3 camera, hero, look;
    int speckLine = -1;
    float speckAt = 0.0f;
};

TEST_F(PropFadeReference, EveryPlacementFadesWhatTestingEachPropAndColliderWould) {
    std::vector<Placement> cases = {
        {"over the shoulder", {0, 3, -10}, {0, 0, 0}, {0, 2, 0}},
        // The slice just deeper than the near plane, then shallower: the lines alone decide.
        {"hero at the near plane", {0, 2.5f, -0.32f}, {0, 0, 0}, {0, 2.5f, 10}},
        {"hero inside the near plane", {0, 2.5f, -0.1f}, {0, 0, 0}, {0, 2.5f, 10}},
        // Looking up past the hero: its head lies beyond the slice's depth.
        {"looking up", {3, 0.5f, -6}, {0, 0, 0}, {0, 9, 0}},
        // Something on a line but outside the slice: before the near plane, past the depth.
        {"speck before the lens", {0, 3, -10}, {0, 0, 0}, {0, 2, 0}, 1, 0.15f},
        {"speck past the depth", {3, 0.5f, -6}, {0, 0, 0}, {0, 9, 0}, 2, -0.3f},
        {"speck on a line outside the view", {0, 3, -8}, {6, 0, 0}, {-12, 0, 8}, 1, 4.0f},
        {"speck inside the slice", {0, 3, -10}, {0, 0, 0}, {0, 2, 0}, 1, 5.0f},
        // The hero off to the side: the lines run outside the view.
        {"hero beside the view", {0, 3, -8}, {6, 0, 0}, {-12, 0, 8}},
        {"hero behind the camera", {0, 3, -8}, {0, 0, -14}, {0, 0, 20}},
        {"along the wide prop", {-25, 2, 20.5f}, {10, 0, 20.5f}, {0, 2, 0}},
        {"at the wall", {11, 3, -4}, {11, 0, 12}, {0, 2, 0}},
    };
    // The camera inside a post's collider and inside a merged prop's box.
    const glm::vec3 post = posts[3]->transform().position();
    cases.push_back({"camera inside a post", post, post + glm::vec3(6, -post.y, 6), {0, 2, 0}});
    const Bounds& b = (*owner->props())[11].bounds;
    cases.push_back({"camera inside a merged prop", b.center(), b.center() + glm::vec3(-7, -b.center().y, 3), {0, 2, 0}});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-28.0f, 28.0f), up(0.5f, 8.0f), lookAround(-3.0f, 3.0f);
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 hero(across(rng), 0.0f, across(rng));
        const glm::vec3 offset(across(rng) * 0.4f, up(rng), across(rng) * 0.4f);
        cases.push_back({"random", hero + offset, hero, {lookAround(rng), 2 + lookAround(rng), lookAround(rng)}});
    }
    size_t fadedSomething = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Placement& c = cases[i];
        place(c.camera, c.hero, c.look, c.speckLine, c.speckAt);
        expectSameAsReference(std::string(c.name) + " (" + std::to_string(i) + ")");
        fadedSomething += faded().empty() ? 0 : 1;
        if (c.speckLine >= 0) {
            EXPECT_LT(fade->alphaOf(*speck), 1.0f) << c.name;
        }
    }
    EXPECT_GT(fadedSomething, cases.size() / 2) << "the placements must put props in view";
}

// Switched off, the batch's props no longer fade by their boxes, but their colliders still name
// them; switched on again, the boxes count at once.
TEST_F(PropFadeReference, ADisabledHolderFadesOnlyWhatItsCollidersName) {
    place({0, 3, -10}, {0, 0, 0});
    expectSameAsReference("enabled");
    const size_t before = faded().size();
    owner->setEnabled(false);
    place({0, 3, -10}, {0, 0, 0});
    expectSameAsReference("disabled");
    owner->setEnabled(true);
    expectSameAsReference("enabled again");
    EXPECT_EQ(faded().size(), before);
}

// Each set of props gets the tree of its own boxes, even when a set is built again after
// another (a restart of a different city, or the same one).
TEST_F(PropFadeReference, APropSetAnsweredAfterAnotherIsTestedByItsOwnBoxes) {
    auto shifted = std::make_shared<CityProps>(*owner->props());
    for (CityProp& p : *shifted) {
        p.bounds.min.x += 40.0f;
        p.bounds.max.x += 40.0f;
    }
    const Frustum view(glm::perspectiveLH_NO(glm::radians(60.0f), 2.0f, 0.3f, 25.0f) *
                       glm::lookAtLH(glm::vec3(35, 3, -10), glm::vec3(35, 2, 10), glm::vec3(0, 1, 0)));
    auto brute = [&](const CityProps& props) {
        std::vector<int> out;
        for (size_t i = 0; i < props.size(); ++i)
            if (view.intersects(props[i].bounds)) out.push_back(static_cast<int>(i));
        return out;
    };
    GameObject* other = scene->createObject("Other props");
    auto* second = other->addComponent<CityPropFade>();
    second->setBatches({batch}, shifted);
    for (int round = 0; round < 2; ++round) {
        std::vector<int> a, b;
        owner->propsIn(view, a);
        second->propsIn(view, b);
        EXPECT_EQ(a, brute(*owner->props())) << round;
        EXPECT_EQ(b, brute(*shifted)) << round;
        EXPECT_NE(a, b);
        owner->setBatches({batch}, std::make_shared<CityProps>(*owner->props()));
        for (const auto& [c, prop] : merged) owner->addCollider(*c, prop);
    }
}

} // namespace
} // namespace iw::game
