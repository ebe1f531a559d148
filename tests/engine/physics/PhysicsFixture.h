/*
 * Gives the physics tests an engine with a physics world in it, shorthand for building colliders
 * and bodies, and a component that logs contact callbacks as text. A test places its objects with
 * the builders, then drives whole engine frames until the world has counted enough fixed steps.
 * Logs grow by one line per callback, and folding turns them into short lists that are easy to
 * compare.
 */
#pragma once
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/core/Fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace iw::test {

using Log = std::vector<std::string>;

// Repeats folded: {"enter A", "stay A x3", "exit A"}.
inline Log folded(const Log& events) {
    Log out;
    size_t i = 0;
    while (i < events.size()) {
        size_t j = i;
        while (j < events.size() && events[j] == events[i]) ++j;
        out.push_back(j - i == 1 ? events[i] : events[i] + " x" + std::to_string(j - i));
        i = j;
    }
    return out;
}

// Writes every contact callback of its object as "enter Other", "stay Other", ... into a log
// that outlives the object.
class ContactLog : public Component {
public:
    std::shared_ptr<Log> log = std::make_shared<Log>();
    const Log& events() const { return *log; }
    Log folded() const { return test::folded(*log); }
    void onTriggerEnter(Collider& o) override { log->push_back("enter " + o.gameObject().name()); }
    void onTriggerStay(Collider& o) override { log->push_back("stay " + o.gameObject().name()); }
    void onTriggerExit(Collider& o) override { log->push_back("exit " + o.gameObject().name()); }
    void onCollisionEnter(const Collision& c) override { log->push_back("hit " + c.gameObject->name()); last = c; }
    void onCollisionStay(const Collision& c) override { log->push_back("touch " + c.gameObject->name()); last = c; }
    void onCollisionExit(const Collision& c) override { log->push_back("part " + c.gameObject->name()); }
    // Set by hits and touches but not by parting, so after an exit it still holds the latest
    // contact.
    Collision last;
};

class PhysicsTest : public EngineTest {
protected:
    PhysicsTest() { engine.addSystem(&physics); }
    // The world is a member here while the engine belongs to the base class, so the world is
    // destroyed first and must leave the engine before that.
    ~PhysicsTest() override { engine.removeSystem(&physics); }

    // Runs frames until n more fixed steps have happened.
    void steps(int n) {
        // A frame of 1/60 s is shorter than a fixed step of 1/50 s, so some frames run no step and
        // counting frames would fall short.
        const int64_t target = physics.stepCount() + n;
        while (physics.stepCount() < target) engine.frame(1.0 / 60.0);
    }

    // pos is in world space even under a parent: a cabin on a car at z = 10 is itself given z =
    // 10.
    GameObject* box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false, GameObject* parent = nullptr) {
        GameObject* o = scene->createObject(name, parent);
        o->transform().setPosition(pos);
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return o;
    }
    Rigidbody* body(GameObject* o, bool kinematic = false, float mass = 1.0f) {
        auto* rb = o->addComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->mass = mass;
        return rb;
    }
    GameObject* ground(float top = 0.0f) { return box("Ground", {0, top - 0.5f, 0}, {40, 1, 40}); }

    PhysicsWorld physics;
};

} // namespace iw::test
