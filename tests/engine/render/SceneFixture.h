/*
 * Gives render tests a running engine with one loaded scene, and helpers that fill it with boxes
 * and cameras. The constructor resets the static clock first, then loads the scene that the
 * helpers build in. Tests move time on by calling for a number of 1/60 second frames.
 */
#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>
#include <string>

namespace iw::test {

// A fresh engine and scene on the deterministic clock.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        Time::reset();
        Time::setTimeScale(1.0f);
        scene = &engine.loadSceneNow("render");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
    }
    GameObject* object(const std::string& name, glm::vec3 pos = glm::vec3(0.0f), GameObject* parent = nullptr) {
        GameObject* o = scene->createObject(name, parent);
        o->transform().setPosition(pos);
        return o;
    }
    MeshRenderer* box(const std::string& name, glm::vec3 pos, Color c, glm::vec3 size = glm::vec3(1.0f)) {
        auto* r = object(name, pos)->addComponent<MeshRenderer>();
        r->color = c;
        r->size = size;
        return r;
    }
    // A camera at `pos` looking at `target`.
    Camera* camera(const std::string& name, glm::vec3 pos, glm::vec3 target, float depth = 0.0f) {
        GameObject* o = object(name, pos);
        // The position is already set by object(), so the view direction runs from pos to target;
        // the two must differ to give one.
        o->transform().lookAt(target);
        auto* c = o->addComponent<Camera>();
        c->depth = depth;
        return c;
    }

    Engine engine;
    Scene* scene = nullptr;
};

} // namespace iw::test
