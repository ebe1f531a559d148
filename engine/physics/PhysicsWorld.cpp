#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerOverlap.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <glm/gtx/quaternion.hpp>

namespace iw {
namespace {
PhysicsWorld* g_instance = nullptr;

// Resting contacts hover around zero distance; a small allowance keeps them from flickering
// between exit and enter. Trigger overlaps count only real penetration.
constexpr float kTouchSlop = 0.01f;

uint64_t pairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

bool inLayers(const Collider& c, int layerMask) {
    int layer = c.gameObject().layer();
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(layerMask) & (1u << layer)) != 0;
}

PhysicsBody* bodyOf(const btCollisionObject* o) { return o ? static_cast<PhysicsBody*>(o->getUserPointer()) : nullptr; }

int childIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Bullet's damping is the fraction of speed lost per second; drag as designers set it slows a
// body by 1 / (1 + drag × dt) each step.
float dampingFor(float drag) {
    if (drag <= 0) return 0.0f;
    double dt = Time::kFixedDeltaTime;
    return static_cast<float>(std::clamp(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt), 0.0, 1.0));
}

template <class F>
void sendTo(GameObject& o, F&& f) {
    if (!o.activeInHierarchy()) return;
    // A copy, so callbacks may add components; most objects have only a few.
    const size_t n = o.components().size();
    std::array<Component*, 8> small{};
    std::vector<Component*> large;
    Component** list = small.data();
    if (n > small.size()) {
        large.resize(n);
        list = large.data();
    }
    for (size_t i = 0; i < n; ++i) list[i] = o.components()[i].get();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->destroyed() || !c->enabled() || !o.activeInHierarchy()) continue;
        try {
            f(*c);
        } catch (const std::exception& e) {
            log::error("physics callback of {}:{} threw: {}", o.path(), c->typeName(), e.what());
        } catch (...) {
            log::error("physics callback of {}:{} threw an unknown exception", o.path(), c->typeName());
        }
    }
}

// Whether a stay callback could reach anyone on the collider's objects (most components do
// not override them, and a pair can stay for thousands of steps).
bool wantsStay(GameObject& o, bool trigger) {
    // The hook bit first: it rules out nearly every component without a call.
    for (auto& c : o.components())
        if ((trigger ? c->wantsTriggerStay() : c->wantsCollisionStay()) && !c->destroyed() && c->isActiveAndEnabled())
            return true;
    return false;
}

bool wantsStay(Collider& self, bool trigger) {
    if (wantsStay(self.gameObject(), trigger)) return true;
    Rigidbody* rb = self.attachedRigidbody();
    return rb && &rb->gameObject() != &self.gameObject() && wantsStay(rb->gameObject(), trigger);
}

// Calls f on the collider's object and, when the collider sits below its Rigidbody, on the
// body's object too.
template <class F>
void notify(Collider& self, F&& f) {
    GameObject& owner = self.gameObject();
    sendTo(owner, f);
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &owner) sendTo(rb->gameObject(), f);
}
} // namespace

namespace {
// A trigger pair found overlapping in the step: the two objects and the compound child on each
// side (-1 for a shape that is not a compound).
struct TriggerHit {
    const btCollisionObject* o0;
    const btCollisionObject* o1;
    int child0, child1;
};

// Triggers only ask whether two shapes overlap: their pairs skip Bullet's contact algorithms
// (the penetration solver for a capsule inside a box is most of a step's narrow phase) and
// are decided by a boolean test. Solid pairs and meshes go Bullet's own way.
class TriggerDispatcher : public btCollisionDispatcher {
public:
    explicit TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) { setNearCallback(&TriggerDispatcher::near); }
    std::vector<TriggerHit> hits;

private:
    // What the pair held at its last test, kept in the pair itself: bit 63 once tested, below
    // it the overlapping children.
    static constexpr uint64_t kTested = uint64_t{1} << 63;

    static void near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const btCollisionShape* s0 = o0->getCollisionShape();
        const btCollisionShape* s1 = o1->getCollisionShape();
        if ((o0->hasContactResponse() && o1->hasContactResponse()) || !triggerTestable(*s0) || !triggerTestable(*s1) ||
            (s0->isCompound() && s1->isCompound())) {
            defaultNearCallback(pair, d, info);
            return;
        }
        auto& self = static_cast<TriggerDispatcher&>(d);
        uint64_t state = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pair.m_internalInfo1));
        // Two sleeping objects keep what they last had, as Bullet keeps their contacts.
        if (d.needsCollision(o0, o1)) {
            state = kTested | overlappingChildren(*s0, o0->getWorldTransform(), *s1, o1->getWorldTransform());
            pair.m_internalInfo1 = reinterpret_cast<void*>(static_cast<uintptr_t>(state));
        }
        const uint64_t mask = state & ~kTested;
        for (int i = 0; mask >> i; ++i) {
            if (!((mask >> i) & 1u)) continue;
            self.hits.push_back({o0, o1, s0->isCompound() ? i : -1, s1->isCompound() ? i : -1});
        }
    }
};
} // namespace

namespace {
// Bullet's island bookkeeping visits every collision object twice a step, the city's thousands of
// static boxes included, though only dynamic bodies ever join an island. This one visits
// Bullet's list of moving bodies alone (kinematic ones, massless, are not on it), in the world's
// array order, so the union-find holds exactly what Bullet's own pass would give. Any other
// object keeps the values that pass would write (tag -1, companion -2, hit fraction 1), set each
// time it joins the world.
class IslandManager : public btSimulationIslandManager {
public:
    const std::vector<btCollisionObject*>* bodies = nullptr; // sorted by world array index

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        int index = 0;
        for (btCollisionObject* o : *bodies) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1.0f);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }
    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : *bodies) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }
};

bool byWorldIndex(const btCollisionObject* a, const btCollisionObject* b) { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); }

// Bullet's world, minus per-step work for what does not move: a sleeping body has no velocity to
// damp or integrate, and its prediction is made again from its pose when it wakes.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        islands_.bodies = &islandBodies_;
        m_islandManager = &islands_;
        m_ownsIslandManager = false;
    }

    // What may be awake: every rigid body, moving standalone colliders and static ones moved by
    // code in this step. The world keeps it; Bullet's own passes would walk every object.
    std::vector<PhysicsBody*> movers;
    std::vector<btRigidBody*> kinematic;

    // Static and kinematic objects never take part in islands: give them what Bullet's pass would.
    static void leaveIslands(btCollisionObject& o) {
        o.setIslandTag(-1);
        o.setCompanionId(-2);
        o.setHitFraction(1.0f);
    }

protected:
    void predictUnconstraintMotion(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(dt);
            body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }
    // Bullet walks every collision object for its kinematic bodies; the world hands it the list.
    void saveKinematicState(btScalar dt) override {
        for (btRigidBody* body : kinematic)
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(dt);
    }
    // The boxes of awake objects, in the order Bullet's own pass takes them (the broadphase tree
    // and so the order pairs are found depend on it). Sleeping statics are left alone, as with
    // Bullet's pass once forced updates are off.
    void updateAabbs() override {
        awake_.clear();
        for (PhysicsBody* b : movers)
            if (b->object->isActive()) awake_.push_back(b->object.get());
        std::sort(awake_.begin(), awake_.end(), byWorldIndex);
        for (btCollisionObject* o : awake_) updateSingleAabb(o);
    }
    void calculateSimulationIslands() override {
        islandBodies_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) islandBodies_.push_back(m_nonStaticRigidBodies[i]);
        std::sort(islandBodies_.begin(), islandBodies_.end(), byWorldIndex);
        btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

private:
    IslandManager islands_;
    std::vector<btCollisionObject*> awake_, islandBodies_;
};
} // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config;
    TriggerDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape placeholder{0.5f}; // shape of a body whose colliders are all triggers
};

struct PhysicsWorld::Touch {
    uint64_t key = 0;
    Collider* a = nullptr; // smaller id
    Collider* b = nullptr;
    bool trigger = false;
    int count = 0;
    std::array<ContactPoint, 4> points{}; // normals from b towards a
    float impulse = 0.0f;

    void add(const btManifoldPoint& pt, const glm::vec3& normal) {
        impulse += pt.getAppliedImpulse();
        if (count == static_cast<int>(points.size())) return;
        points[static_cast<size_t>(count++)] = {toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal,
                                                pt.getDistance()};
    }
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()), world_(&bullet_->world) {
    world_->setGravity(toBt(gravity_));
    world_->setForceUpdateAllAabbs(false);
    // The solver stops iterating once the corrections it still makes are negligible (their
    // squares sum to under 1e-6 over a whole island, about a millimetre a second per contact):
    // resting piles converge in a few of the ten iterations. Looser than this, the jet level's
    // dive into the city no longer ends the way it did.
    world_->getSolverInfo().m_leastSquaresResidualThreshold = 1e-6f;
    // Moved boxes find their new pairs in one tree-against-tree pass per step rather than each
    // querying both trees on its own: with a few hundred movers among thousands of statics this
    // is most of the broadphase's cost. Pairs are found in the same step either way.
    bullet_->broadphase.m_deferedcollide = true;
    // A moving box's tree leaf is stretched ahead of it by its own half size, so a walker is
    // re-filed in the tree every few steps rather than every step. Pairs may be found a few
    // steps early; contacts and trigger overlaps still come from the shapes themselves.
    bullet_->broadphase.m_prediction = 1.0f;
    previous_ = g_instance;
    g_instance = this;
}

PhysicsWorld::~PhysicsWorld() {
    dropAll(nullptr);
    if (g_instance == this) g_instance = previous_;
}

PhysicsWorld* PhysicsWorld::instance() { return g_instance; }

void PhysicsWorld::setGravity(const glm::vec3& g) {
    gravity_ = g;
    world_->setGravity(toBt(g));
    for (Rigidbody* rb : bodies_) wake(*rb);
}

void PhysicsWorld::sceneWillUnload(Scene& scene) { dropAll(&scene); }

void PhysicsWorld::sceneLoaded(Scene& scene) { adopt(scene); }

void PhysicsWorld::adopt(Scene& scene) {
    for (GameObject* root : scene.roots()) {
        for (Rigidbody* rb : root->getComponentsInChildren<Rigidbody>())
            if (rb->isActiveAndEnabled() && !rb->world_) add(*rb);
        for (Collider* c : root->getComponentsInChildren<Collider>())
            if (c->isActiveAndEnabled() && !c->world_) add(*c);
    }
}

// Unloading takes everything out quietly: nobody leaves a trigger because the level ended.
void PhysicsWorld::dropAll(Scene* onlyScene) {
    auto mine = [&](const Component& c) { return !onlyScene || &c.gameObject().scene() == onlyScene; };
    std::vector<Collider*> keepColliders;
    for (Collider* c : colliders_) {
        if (!mine(*c)) {
            c->registryIndex_ = keepColliders.size();
            keepColliders.push_back(c);
            continue;
        }
        if (c->body_) removeFromBullet(*c->body_);
        c->transform().unwatch();
        c->world_ = nullptr;
        c->host_ = nullptr;
        c->placedRigidbody_ = nullptr;
        c->dirty_ = false;
        c->edited_ = false;
    }
    std::vector<Rigidbody*> keepBodies;
    for (Rigidbody* rb : bodies_) {
        if (!mine(*rb)) {
            rb->registryIndex_ = keepBodies.size();
            keepBodies.push_back(rb);
            continue;
        }
        if (rb->body_) {
            removeFromBullet(*rb->body_);
            rb->body_->parts.clear();
        }
        rb->transform().unwatch();
        rb->world_ = nullptr;
        rb->dirty_ = false;
    }
    colliders_ = std::move(keepColliders);
    std::erase_if(comparedEachStep_, [](const Collider* c) { return !c->world_; });
    bodies_ = std::move(keepBodies);
    std::erase_if(pairs_, [](const PairRecord& p) { return !p.a || !p.b || !p.a->world_ || !p.b->world_; });
}

void PhysicsWorld::add(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    c.transform().watch();
    c.id_ = nextId_++;
    c.registryIndex_ = colliders_.size();
    c.placedTrigger_ = c.isTrigger;
    colliders_.push_back(&c);
    if (!c.reportsChanges()) comparedEachStep_.push_back(&c);
    c.dirty_ = false;
    markDirty(c);
}

void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) return;
    exitPairsOf(c);
    if (c.world_ != this) return; // a callback took it out already
    if (c.body_) removeFromBullet(*c.body_);
    Rigidbody* host = c.host_;
    c.host_ = nullptr;
    const size_t i = c.registryIndex_;
    colliders_[i] = colliders_.back();
    colliders_[i]->registryIndex_ = i;
    colliders_.pop_back();
    if (!c.reportsChanges()) std::erase(comparedEachStep_, &c);
    c.transform().unwatch();
    c.world_ = nullptr;
    c.dirty_ = false;
    c.edited_ = false;
    c.placedRigidbody_ = nullptr;
    // The compound must let go of the shape before the collider can free it.
    if (host && host->world_ == this) rebuildBody(*host);
}

void PhysicsWorld::add(Rigidbody& rb) {
    if (rb.world_) return;
    rb.world_ = this;
    rb.transform().watch();
    rb.registryIndex_ = bodies_.size();
    bodies_.push_back(&rb);
    rb.dirty_ = false;
    markDirty(rb);
}

void PhysicsWorld::remove(Rigidbody& rb) {
    if (rb.world_ != this) return;
    if (rb.body_) {
        if (btRigidBody* body = rb.body_->rigid(); body && rb.body_->inWorld && !body->isKinematicObject()) {
            rb.velocity_ = toGlm(body->getLinearVelocity());
            rb.angularVelocity_ = toGlm(body->getAngularVelocity());
        }
        removeFromBullet(*rb.body_);
        rb.body_->parts.clear();
    }
    const size_t i = rb.registryIndex_;
    bodies_[i] = bodies_.back();
    bodies_[i]->registryIndex_ = i;
    bodies_.pop_back();
    rb.transform().unwatch();
    rb.world_ = nullptr;
    rb.dirty_ = false;
    // Its colliders stay where they are, as static ones, until placed again.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>(true)) {
        if (c->world_ != this || (c->host_ != &rb && c->placedRigidbody_ != &rb)) continue;
        c->host_ = nullptr;
        c->placedRigidbody_ = nullptr;
        markDirty(*c);
    }
}

void PhysicsWorld::markDirty(Collider& c) {
    if (c.dirty_ || c.world_ != this) return;
    c.dirty_ = true;
    dirtyColliders_.emplace_back(&c);
}

void PhysicsWorld::edited(Collider& c) {
    if (c.edited_ || c.world_ != this) return;
    c.edited_ = true;
    edited_.emplace_back(&c);
}

void PhysicsWorld::compareValues(Collider& c) {
    if (c.dirty_) return; // placed afresh from its values anyway
    if (c.isTrigger != c.placedTrigger_) markDirty(c);
    else if (const Collider::ShapeKey key = c.shapeKey(); std::memcmp(key.data(), c.builtKey_.data(), sizeof key) != 0) buildShape(c);
}

void PhysicsWorld::markDirty(Rigidbody& rb) {
    if (rb.dirty_ || rb.world_ != this) return;
    rb.dirty_ = true;
    dirtyBodies_.emplace_back(&rb);
}

void PhysicsWorld::wake(Rigidbody& rb) {
    if (rb.body_ && rb.body_->object && rb.body_->inWorld && !rb.isKinematic) rb.body_->object->activate(true);
}

Rigidbody* PhysicsWorld::resolveRigidbody(const Collider& c) const {
    if (c.selfMoving()) return nullptr;
    // By the component's kind tag: a dynamic_cast per component of every parent made placing a
    // city's thousands of colliders most of a restart.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (comp->kind() == Component::Kind::Rigidbody && !comp->destroyed()) {
                auto* rb = static_cast<Rigidbody*>(comp.get());
                return rb->world_ == this ? rb : nullptr;
            }
    return nullptr;
}

Pose PhysicsWorld::colliderPose(const Collider& c) const {
    const Transform& t = c.transform();
    glm::vec3 offset = c.center * t.lossyScale();
    if (c.selfMoving()) return {t.position() + offset, glm::quat(1, 0, 0, 0)};
    glm::quat q = t.rotation();
    return {t.position() + q * offset, q};
}

void PhysicsWorld::addToBullet(PhysicsBody& b) {
    if (b.inWorld) return;
    if (btRigidBody* rb = b.rigid()) world_->addRigidBody(rb, b.group, b.mask);
    else world_->addCollisionObject(b.object.get(), b.group, b.mask);
    // A body turned kinematic keeps the island it had as a dynamic one unless told.
    if (b.object->isStaticOrKinematicObject()) DynamicsWorld::leaveIslands(*b.object);
    b.inWorld = true;
    if (b.motion != Motion::Static || b.awakeStatic) addMover(b);
}

void PhysicsWorld::removeFromBullet(PhysicsBody& b) {
    if (!b.inWorld) return;
    dropMover(b);
    if (btRigidBody* rb = b.rigid()) world_->removeRigidBody(rb);
    else world_->removeCollisionObject(b.object.get());
    b.inWorld = false;
}

void PhysicsWorld::addMover(PhysicsBody& b) {
    if (b.moverSlot >= 0) return;
    std::vector<PhysicsBody*>& movers = bullet_->world.movers;
    b.moverSlot = static_cast<int>(movers.size());
    movers.push_back(&b);
}

void PhysicsWorld::dropMover(PhysicsBody& b) {
    if (b.moverSlot < 0) return;
    std::vector<PhysicsBody*>& movers = bullet_->world.movers;
    const auto i = static_cast<size_t>(b.moverSlot);
    movers[i] = movers.back();
    movers[i]->moverSlot = static_cast<int>(i);
    movers.pop_back();
    b.moverSlot = -1;
}

void PhysicsWorld::releaseStandalone(Collider& c) {
    if (!c.body_) return;
    removeFromBullet(*c.body_);
    c.body_.reset();
}

void PhysicsWorld::buildShape(Collider& c) {
    glm::vec3 scale = glm::max(glm::abs(c.transform().lossyScale()), glm::vec3(1e-4f));
    Collider::ShapeKey key = c.shapeKey();
    if (c.shape_ && std::memcmp(key.data(), c.builtKey_.data(), sizeof key) == 0 && scale == c.builtScale_) return;
    std::unique_ptr<btCollisionShape> old = std::move(c.shape_);
    c.shape_ = c.makeShape(scale);
    c.builtKey_ = key;
    c.builtScale_ = scale;
    if (c.body_ && c.body_->object) {
        // Re-adding drops the cached contact algorithms, which are chosen by shape type.
        bool was = c.body_->inWorld;
        removeFromBullet(*c.body_);
        c.body_->object->setCollisionShape(c.shape_.get());
        if (was) addToBullet(*c.body_);
    }
    if (c.host_ && c.host_->world_ == this) rebuildBody(*c.host_);
}

void PhysicsWorld::flush() {
    if (dirtyColliders_.empty() && dirtyBodies_.empty()) return;
    std::vector<Rigidbody*> rebuild;
    auto bodies = std::move(dirtyBodies_);
    dirtyBodies_.clear();
    for (auto& ref : bodies) {
        Rigidbody* rb = ref.get();
        if (!rb || !rb->dirty_) continue;
        rb->dirty_ = false;
        if (rb->world_ != this) continue;
        rebuild.push_back(rb);
        // Colliders below it, static until now, join it.
        for (Collider* c : rb->gameObject().getComponentsInChildren<Collider>())
            if (c->world_ == this && c->placedRigidbody_ != rb) markDirty(*c);
    }
    auto colliders = std::move(dirtyColliders_);
    dirtyColliders_.clear();
    for (auto& ref : colliders) {
        Collider* c = ref.get();
        if (!c || !c->dirty_) continue;
        c->dirty_ = false;
        if (c->world_ == this) placeCollider(*c, rebuild);
    }
    for (Rigidbody* rb : rebuild)
        if (rb->world_ == this) rebuildBody(*rb);
}

void PhysicsWorld::placeCollider(Collider& c, std::vector<Rigidbody*>& rebuild) {
    auto needsRebuild = [&](Rigidbody* rb) {
        if (std::find(rebuild.begin(), rebuild.end(), rb) == rebuild.end()) rebuild.push_back(rb);
    };
    buildShape(c);
    Rigidbody* rb = resolveRigidbody(c);
    const bool joins = rb && !c.isTrigger && !c.standaloneOnly();
    if (c.host_ && (c.host_ != rb || !joins)) {
        needsRebuild(c.host_);
        c.host_ = nullptr;
    }
    c.placedRigidbody_ = rb;
    c.placedTrigger_ = c.isTrigger;
    if (joins) {
        releaseStandalone(c);
        c.host_ = rb;
        needsRebuild(rb);
        return;
    }

    Motion motion = Motion::Static;
    if (c.selfMoving()) motion = Motion::Kinematic;
    else if (rb) motion = rb->isKinematic ? Motion::Kinematic : Motion::Dynamic;
    if (!c.isTrigger && motion == Motion::Dynamic) {
        log::warn("{}: a mesh collider cannot take part in a dynamic body; it follows it as a kinematic one",
                  c.gameObject().path());
        motion = Motion::Kinematic;
    }
    int g = 0;
    if (c.isTrigger) g = motion == Motion::Static ? group::kStaticTrigger : motion == Motion::Kinematic ? group::kKinematicTrigger : group::kDynamicTrigger;
    else g = motion == Motion::Static ? group::kStaticSolid : group::kKinematicSolid;

    if (!c.body_) {
        c.body_ = std::make_unique<PhysicsBody>();
        c.body_->object = std::make_unique<btCollisionObject>();
    } else {
        removeFromBullet(*c.body_);
    }
    PhysicsBody& b = *c.body_;
    b.parts = {&c};
    b.rigidbody = rb;
    b.motion = motion;
    b.group = g;
    b.mask = group::maskFor(g);
    btCollisionObject& o = *b.object;
    o.setCollisionShape(c.shape_.get());
    o.setUserPointer(&b);
    int flags = motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFriction(c.friction);
    o.setRestitution(c.bounciness);
    // Moving colliders stay awake to keep testing against sleeping bodies. Static ones sleep so
    // that Bullet neither refreshes their boxes nor shuffles them back into its moving tree each
    // step; they wake for the step in which code moves them.
    o.forceActivationState(motion == Motion::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    b.awakeStatic = false;
    b.pose = colliderPose(c);
    o.setWorldTransform(b.pose.toBt());
    o.setInterpolationWorldTransform(b.pose.toBt());
    addToBullet(b);
}

void PhysicsWorld::rebuildBody(Rigidbody& rb) {
    if (!rb.body_) rb.body_ = std::make_unique<PhysicsBody>();
    PhysicsBody& b = *rb.body_;
    btRigidBody* body = b.rigid();
    if (body && b.inWorld && !body->isKinematicObject()) {
        rb.velocity_ = toGlm(body->getLinearVelocity());
        rb.angularVelocity_ = toGlm(body->getAngularVelocity());
    }
    removeFromBullet(b);

    const Transform& t = rb.transform();
    const Pose pose{t.position(), t.rotation()};
    const Pose inverse = pose.inverse();
    b.parts.clear();
    b.partPoses.clear();
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>()) {
        if (c->world_ != this || c->host_ != &rb || !c->shape_) continue;
        b.parts.push_back(c);
        if (&c->gameObject() == &rb.gameObject()) b.partPoses.push_back({c->center * t.lossyScale(), glm::quat(1, 0, 0, 0)});
        else b.partPoses.push_back(inverse * colliderPose(*c));
    }

    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    btCollisionShape* shape = &bullet_->placeholder;
    const bool single = b.parts.size() == 1 && glm::length(b.partPoses[0].position) < 1e-6f &&
                        std::abs(b.partPoses[0].rotation.w) > 1.0f - 1e-6f;
    if (single) {
        shape = b.parts[0]->shape_.get();
    } else if (!b.parts.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
        for (size_t i = 0; i < b.parts.size(); ++i) b.compound->addChildShape(b.partPoses[i].toBt(), b.parts[i]->shape_.get());
        shape = b.compound.get();
    }

    const bool kinematic = rb.isKinematic;
    if (!body) {
        b.motionState = std::make_unique<btDefaultMotionState>(pose.toBt());
        btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : 1.0f, b.motionState.get(), shape);
        b.object = std::make_unique<btRigidBody>(info);
        body = b.rigid();
    }
    body->setCollisionShape(shape);
    body->setUserPointer(&b);
    int flags = kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0;
    if (b.parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->setCollisionFlags(flags);
    body->setWorldTransform(pose.toBt());
    body->setInterpolationWorldTransform(pose.toBt());
    b.motionState->setWorldTransform(pose.toBt());
    if (!b.parts.empty()) {
        body->setFriction(b.parts[0]->friction);
        body->setRestitution(b.parts[0]->bounciness);
    }
    if (kinematic) {
        rb.velocity_ = rb.angularVelocity_ = glm::vec3(0.0f);
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        if (rb.builtKinematic_) rb.velocity_ = rb.angularVelocity_ = glm::vec3(0.0f);
        body->forceActivationState(ACTIVE_TAG);
    }
    body->setLinearVelocity(toBt(rb.velocity_));
    body->setAngularVelocity(toBt(rb.angularVelocity_));
    body->setInterpolationLinearVelocity(toBt(rb.velocity_));
    body->setInterpolationAngularVelocity(toBt(rb.angularVelocity_));
    body->clearForces();
    rb.builtKinematic_ = kinematic;
    rb.applied_ = {};
    b.rigidbody = &rb;
    b.motion = kinematic ? Motion::Kinematic : Motion::Dynamic;
    b.group = kinematic ? group::kKinematicSolid : group::kDynamicSolid;
    b.mask = b.parts.empty() ? 0 : group::maskFor(b.group);
    b.pose = pose;
    applyRigidbody(rb);
    addToBullet(b);
    body->activate(true);
}

// Mass, drag, gravity, freezes and CCD from the component's fields.
void PhysicsWorld::applyRigidbody(Rigidbody& rb) {
    PhysicsBody& b = *rb.body_;
    btRigidBody* body = b.rigid();
    Rigidbody::Applied want = rb.wanted(gravity_);
    if (want == rb.applied_) return;
    const bool kinematic = rb.builtKinematic_;
    const float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-3f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) body->getCollisionShape()->calculateLocalInertia(mass, inertia);
    body->setMassProps(mass, inertia);
    body->updateInertiaTensor();
    body->setDamping(dampingFor(rb.drag), dampingFor(rb.angularDrag));
    if (rb.useGravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(kinematic ? btVector3(0, 0, 0) : toBt(gravity_));
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    const unsigned f = rb.freezeBits();
    body->setLinearFactor(btVector3(f & 1u ? 0 : 1, f & 2u ? 0 : 1, f & 4u ? 0 : 1));
    body->setAngularFactor(btVector3(f & 8u ? 0 : 1, f & 16u ? 0 : 1, f & 32u ? 0 : 1));
    if (rb.continuousCollision) {
        btVector3 lo, hi;
        body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 extent = hi - lo;
        float smallest = std::max(std::min({extent.x(), extent.y(), extent.z()}), 1e-3f);
        body->setCcdMotionThreshold(smallest * 0.5f);
        body->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
    }
    rb.applied_ = want;
    if (b.inWorld && !kinematic) body->activate(true);
}

void PhysicsWorld::pushPoses() {
    std::vector<Rigidbody*> rebuild;
    for (Rigidbody* rb : bodies_) {
        if (rb->dirty_ || !rb->body_ || !rb->body_->inWorld) continue;
        PhysicsBody& b = *rb->body_;
        btRigidBody* body = b.rigid();
        if (rb->isKinematic != rb->builtKinematic_) {
            rebuild.push_back(rb);
            // Its triggers change group with it.
            for (Collider* c : rb->gameObject().getComponentsInChildren<Collider>())
                if (c->world_ == this && c->placedRigidbody_ == rb && c->body_) markDirty(*c);
            continue;
        }
        if (!(rb->wanted(gravity_) == rb->applied_)) applyRigidbody(*rb);
        const Transform& t = rb->transform();
        const Pose now{t.position(), t.rotation()};
        if (now == b.pose) continue;
        b.pose = now;
        const btTransform pose = now.toBt();
        if (rb->builtKinematic_) {
            // Bullet reads the motion state in the step and derives the velocity that pushes others.
            b.motionState->setWorldTransform(pose);
            body->setWorldTransform(pose);
        } else {
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            b.motionState->setWorldTransform(pose);
            body->activate(true);
        }
        refreshAabb(*body);
    }
    for (Rigidbody* rb : rebuild) rebuildBody(*rb);

    rebuild.clear();
    // Values are compared only for colliders that were written to (and the few whose values do
    // not report it); poses only for transforms that changed.
    for (Collider* c : comparedEachStep_) compareValues(*c);
    if (!edited_.empty()) {
        std::vector<Ref<Collider>> edited;
        edited.swap(edited_);
        for (Ref<Collider>& ref : edited) {
            Collider* c = ref.get();
            if (!c) continue;
            c->edited_ = false;
            if (c->world_ == this) compareValues(*c);
        }
    }
    ++pushPass_;
    std::vector<Ref<Collider>>& awake = awakeScratch_;
    awake.clear();
    awake.swap(awakeStatics_);
    Transform::drainChanged([&](Transform& t) {
        bool mine = false;
        for (auto& comp : t.gameObject().components()) {
            if (comp->kind() == Component::Kind::Rigidbody) {
                mine = mine || static_cast<Rigidbody*>(comp.get())->world_ == this;
                continue;
            }
            if (comp->kind() != Component::Kind::Collider) continue;
            auto* c = static_cast<Collider*>(comp.get());
            if (c->world_ != this) continue;
            mine = true;
            if (!c->dirty_) movedCollider(*c, rebuild);
        }
        return mine;
    });
    // A static collider moved by code sleeps again once a pass leaves it where it is.
    for (Ref<Collider>& ref : awake) {
        Collider* c = ref.get();
        if (!c || c->world_ != this || !c->body_ || !c->body_->awakeStatic) continue;
        PhysicsBody& b = *c->body_;
        if (b.movedPass == pushPass_) {
            awakeStatics_.push_back(ref);
        } else {
            b.awakeStatic = false;
            b.object->forceActivationState(ISLAND_SLEEPING);
            dropMover(b);
        }
    }
    for (Rigidbody* rb : rebuild) rebuildBody(*rb);
    flush();
}

void PhysicsWorld::movedCollider(Collider& c, std::vector<Rigidbody*>& rebuild) {
    buildShape(c); // the scale may have changed
    if (c.body_ && c.body_->inWorld) {
        PhysicsBody& b = *c.body_;
        Pose now = colliderPose(c);
        if (now == b.pose) return;
        b.pose = now;
        b.movedPass = pushPass_;
        b.object->setWorldTransform(now.toBt());
        if (b.motion == Motion::Static && !b.awakeStatic) {
            b.awakeStatic = true;
            b.object->forceActivationState(ACTIVE_TAG);
            addMover(b);
            awakeStatics_.emplace_back(&c);
        }
        refreshAabb(*b.object);
    } else if (Rigidbody* host = c.host_; host && host->body_) {
        // A child collider moved relative to its body (animated part): rebuild the compound.
        const PhysicsBody& hb = *host->body_;
        // On the body's own object it moves with the body (the common case, checked first).
        if (&c.gameObject() == &host->gameObject() && hb.parts.size() == 1 && hb.parts[0] == &c &&
            c.center * host->transform().lossyScale() == hb.partPoses[0].position)
            return;
        auto it = std::find(hb.parts.begin(), hb.parts.end(), &c);
        if (it == hb.parts.end()) return;
        const Pose& was = hb.partPoses[static_cast<size_t>(it - hb.parts.begin())];
        const Transform& ht = host->transform();
        Pose rel = &c.gameObject() == &host->gameObject()
                       ? Pose{c.center * ht.lossyScale(), glm::quat(1, 0, 0, 0)}
                       : Pose{ht.position(), ht.rotation()}.inverse() * colliderPose(c);
        if (glm::length(rel.position - was.position) > 1e-5f || glm::abs(glm::dot(rel.rotation, was.rotation)) < 1.0f - 1e-6f)
            if (std::find(rebuild.begin(), rebuild.end(), host) == rebuild.end()) rebuild.push_back(host);
    }
}

void PhysicsWorld::refreshAabb(btCollisionObject& o) {
    // In a step Bullet refreshes the boxes of awake objects itself; doing it here too would move
    // them in the broadphase twice.
    if (stepping_ && o.isActive()) return;
    world_->updateSingleAabb(&o);
}

void PhysicsWorld::syncTransforms() {
    flush();
    pushPoses();
}

void PhysicsWorld::placeStandalone(Collider& c, const Pose& pose) {
    if (c.world_ != this || !c.body_ || !c.body_->inWorld) return;
    c.body_->pose = pose;
    c.body_->object->setWorldTransform(pose.toBt());
    world_->updateSingleAabb(c.body_->object.get());
}

void PhysicsWorld::fixedStep() {
    flush();
    stepping_ = true;
    pushPoses();
    stepping_ = false;
    for (Rigidbody* rb : bodies_) {
        rb->stepStartVelocity_ = rb->velocity();
        if (rb->force_ == glm::vec3(0.0f) && rb->torque_ == glm::vec3(0.0f)) continue;
        if (btRigidBody* body = rb->body_ ? rb->body_->rigid() : nullptr; body && rb->body_->inWorld && !rb->builtKinematic_) {
            body->applyCentralForce(toBt(rb->force_));
            body->applyTorque(toBt(rb->torque_));
            body->activate(true);
        }
        rb->force_ = rb->torque_ = glm::vec3(0.0f);
    }
    const btScalar dt = static_cast<btScalar>(Time::kFixedDeltaTime);
    bullet_->dispatcher.hits.clear();
    std::vector<btRigidBody*>& kinematic = bullet_->world.kinematic;
    kinematic.clear();
    for (Rigidbody* rb : bodies_)
        if (rb->builtKinematic_ && rb->body_ && rb->body_->inWorld) kinematic.push_back(rb->body_->rigid());
    world_->stepSimulation(dt, 1, dt);
    ++steps_;
    writeBack();
    touches_.clear();
    collectTouches(touches_);
    dispatch(touches_);
}

void PhysicsWorld::writeBack() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->body_ || !rb->body_->inWorld || rb->builtKinematic_) continue;
        btRigidBody* body = rb->body_->rigid();
        rb->velocity_ = toGlm(body->getLinearVelocity());
        rb->angularVelocity_ = toGlm(body->getAngularVelocity());
        if (!body->isActive()) continue;
        Pose p = Pose::fromBt(body->getWorldTransform());
        Transform& t = rb->transform();
        t.setPosition(p.position);
        t.setRotation(p.rotation);
        // What the transform holds after the round trip, so only real moves by code count as teleports.
        rb->body_->pose = {t.position(), t.rotation()};
    }
}

void PhysicsWorld::collectTouches(std::vector<Touch>& out) {
    std::vector<Touch>& raw = rawTouches_;
    raw.clear();
    btDispatcher* d = world_->getDispatcher();
    const int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const PhysicsBody* b0 = bodyOf(m->getBody0());
        const PhysicsBody* b1 = bodyOf(m->getBody1());
        if (!b0 || !b1) continue;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            Collider* c0 = b0->part(pt.m_index0);
            Collider* c1 = b1->part(pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->placedRigidbody_ && c0->placedRigidbody_ == c1->placedRigidbody_) continue; // parts of one body
            const bool trigger = c0->placedTrigger_ || c1->placedTrigger_;
            // Points are measured before the step moves the bodies; a solid pair that the solver
            // pushed apart in this step touches even if it was still a little apart then.
            if (trigger ? pt.getDistance() >= 0.0f : pt.getDistance() >= kTouchSlop && pt.getAppliedImpulse() <= 0.0f) continue;
            const bool swap = c0->id_ > c1->id_;
            const uint64_t key = swap ? pairKey(c1->id_, c0->id_) : pairKey(c0->id_, c1->id_);
            // normalWorldOnB points from body 1 towards body 0.
            glm::vec3 normal = toGlm(pt.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
            if (raw.empty() || raw.back().key != key) {
                Touch& t = raw.emplace_back();
                t.key = key;
                t.a = swap ? c1 : c0;
                t.b = swap ? c0 : c1;
                t.trigger = trigger;
            }
            raw.back().add(pt, normal);
        }
    }
    for (const TriggerHit& h : bullet_->dispatcher.hits) {
        const PhysicsBody* b0 = bodyOf(h.o0);
        const PhysicsBody* b1 = bodyOf(h.o1);
        Collider* c0 = b0 ? b0->part(h.child0) : nullptr;
        Collider* c1 = b1 ? b1->part(h.child1) : nullptr;
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->placedRigidbody_ && c0->placedRigidbody_ == c1->placedRigidbody_) continue;
        const bool swap = c0->id_ > c1->id_;
        Touch& t = raw.emplace_back();
        t.key = swap ? pairKey(c1->id_, c0->id_) : pairKey(c0->id_, c1->id_);
        t.a = swap ? c1 : c0;
        t.b = swap ? c0 : c1;
        t.trigger = true;
    }
    // Sorted by key through a list of small entries: a touch with its points is large to move.
    std::vector<std::pair<uint64_t, uint32_t>>& order = touchOrder_;
    order.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) order[i] = {raw[i].key, static_cast<uint32_t>(i)};
    std::sort(order.begin(), order.end());
    // A compound gives one manifold per child pair: merge them.
    out.clear();
    for (const auto& [key, index] : order) {
        const Touch& t = raw[index];
        if (out.empty() || out.back().key != key) {
            out.push_back(t);
            continue;
        }
        Touch& into = out.back();
        into.impulse += t.impulse;
        for (int k = 0; k < t.count && into.count < 4; ++k) into.points[static_cast<size_t>(into.count++)] = t.points[static_cast<size_t>(k)];
    }
}

void PhysicsWorld::dispatch(std::vector<Touch>& touches) {
    // Scratch lists kept between steps, so a step allocates nothing once the figures settle.
    std::vector<PairRecord>& next = nextPairs_;
    std::vector<PairRecord>& exits = exits_;
    std::vector<size_t>& enters = enters_;
    std::vector<size_t>& stays = stays_;
    next.clear();
    exits.clear();
    enters.clear();
    stays.clear();
    next.reserve(touches.size());
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < touches.size()) {
        if (j == touches.size() || (i < pairs_.size() && pairs_[i].key < touches[j].key)) {
            exits.push_back(pairs_[i++]);
            continue;
        }
        const Touch& t = touches[j];
        bool stay = false;
        bool announced = false;
        if (i < pairs_.size() && pairs_[i].key == t.key) {
            if (pairs_[i].trigger == t.trigger) {
                stay = true;
                announced = pairs_[i].announced;
            } else {
                exits.push_back(pairs_[i]);
            }
            ++i;
        }
        (stay && announced ? stays : enters).push_back(j);
        next.push_back({t.key, Ref<Collider>(t.a), Ref<Collider>(t.b), t.trigger, announced});
        ++j;
    }
    pairs_.swap(next);

    // Touch k made record k; a callback that took pairs out shifted them, hence the search.
    auto find = [this, &touches](size_t k) -> PairRecord* {
        const uint64_t key = touches[k].key;
        if (k < pairs_.size() && pairs_[k].key == key) return &pairs_[k];
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const PairRecord& p, uint64_t x) { return p.key < x; });
        return it != pairs_.end() && it->key == key ? &*it : nullptr;
    };
    for (const PairRecord& p : exits)
        if (p.announced) deliver(Phase::Exit, p, nullptr);
    for (size_t k : enters) {
        PairRecord* p = find(k);
        if (!p) continue; // a callback took one of the two out
        p->announced = true;
        PairRecord copy = *p;
        deliver(Phase::Enter, copy, &touches[k]);
    }
    for (size_t k : stays) {
        PairRecord* p = find(k);
        if (!p) continue;
        PairRecord copy = *p;
        deliver(Phase::Stay, copy, &touches[k]);
    }
}

void PhysicsWorld::exitPairsOf(Collider& c) {
    const uint32_t id = c.id_;
    std::vector<PairRecord> gone;
    std::erase_if(pairs_, [&](const PairRecord& p) {
        if (static_cast<uint32_t>(p.key >> 32) != id && static_cast<uint32_t>(p.key) != id) return false;
        gone.push_back(p);
        return true;
    });
    for (const PairRecord& p : gone)
        if (p.announced) deliver(Phase::Exit, p, nullptr);
}

void PhysicsWorld::deliver(Phase phase, const PairRecord& pair, const Touch* touch) {
    Collider* a = pair.a.get();
    Collider* b = pair.b.get();
    if (!a || !b) return;
    if (pair.trigger) {
        auto call = [phase](Collider& other) {
            return [phase, &other](Component& c) {
                if (phase == Phase::Enter) c.onTriggerEnter(other);
                else if (phase == Phase::Stay) c.onTriggerStay(other);
                else c.onTriggerExit(other);
            };
        };
        if (phase != Phase::Stay || wantsStay(*a, true)) notify(*a, call(*b));
        if (phase != Phase::Stay || wantsStay(*b, true)) notify(*b, call(*a));
        return;
    }
    auto side = [&](Collider& self, Collider& other, float sign) {
        if (phase == Phase::Stay && !wantsStay(self, false)) return;
        Collision col;
        col.collider = &other;
        col.gameObject = &other.gameObject();
        col.rigidbody = other.attachedRigidbody();
        col.thisCollider = &self;
        // An impact reports the speed it came in with, not what the solver left of it.
        auto speed = [phase](const Rigidbody* rb) {
            if (!rb) return glm::vec3(0.0f);
            return phase == Phase::Enter ? rb->stepStartVelocity_ : rb->velocity();
        };
        col.relativeVelocity = speed(self.attachedRigidbody()) - speed(col.rigidbody);
        if (touch) {
            glm::vec3 sum(0.0f);
            for (int k = 0; k < touch->count; ++k) {
                ContactPoint p = touch->points[static_cast<size_t>(k)];
                p.normal *= sign;
                sum += p.normal;
                col.contacts.push_back(p);
            }
            if (glm::length(sum) > 0) col.impulse = glm::normalize(sum) * touch->impulse;
        }
        notify(self, [&](Component& c) {
            if (phase == Phase::Enter) c.onCollisionEnter(col);
            else if (phase == Phase::Stay) c.onCollisionStay(col);
            else c.onCollisionExit(col);
        });
    };
    side(*a, *b, 1.0f);
    side(*b, *a, -1.0f);
}

namespace {
struct RayFilter {
    int layerMask;
    bool hitTriggers;
    bool accepts(const btCollisionObject* o) const {
        const PhysicsBody* body = bodyOf(o);
        if (!body || body->parts.empty()) return false;
        return hitTriggers || o->hasContactResponse();
    }
    Collider* collider(const btCollisionObject* o, int child) const {
        const PhysicsBody* body = bodyOf(o);
        Collider* c = body ? body->part(child) : nullptr;
        if (!c || !inLayers(*c, layerMask) || (!hitTriggers && c->actsAsTrigger())) return nullptr;
        return c;
    }
};
} // namespace

namespace {
// Bullet's ray test (the broadphase trees in its order, then the same cast per object), without
// its per-ray stack allocation and callback layers. Every object whose tree box the ray enters
// is cast against: Bullet's cast may report a hit a little off a box, so no test of our own
// stands in for it, and results stay exactly Bullet's.
void castRay(const btDbvtBroadphase& broadphase, std::vector<const btDbvtNode*>& stack, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb) {
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 invDir;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
        invDir[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
        signs[i] = invDir[i] < 0.0f;
    }
    const btScalar length = dir.dot(to - from);
    const btTransform fromPose(btMatrix3x3::getIdentity(), from);
    const btTransform toPose(btMatrix3x3::getIdentity(), to);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        stack.clear();
        stack.push_back(tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
            btScalar tmin = 1.0f;
            if (!btRayAabb2(from, invDir, signs, bounds, tmin, 0.0f, length)) continue;
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                continue;
            }
            if (cb.m_closestHitFraction == 0.0f) continue;
            auto* object = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(node->data)->m_clientObject);
            if (!cb.needsCollision(object->getBroadphaseHandle())) continue;
            btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(), object->getWorldTransform(), cb);
        }
    }
}
} // namespace

bool PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, int layerMask, bool hitTriggers) {
    flush();
    if (from == to) return false;
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b, RayFilter f) : ClosestRayResultCallback(a, b), filter(f) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            Collider* c = filter.collider(r.m_collisionObject, childIndex(r.m_localShapeInfo));
            if (!c) return m_closestHitFraction;
            found = c;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
        RayFilter filter;
        Collider* found = nullptr;
    };
    Callback cb(toBt(from), toBt(to), {layerMask, hitTriggers});
    castRay(bullet_->broadphase, rayStack_, toBt(from), toBt(to), cb);
    if (!cb.hasHit() || !cb.found) return false;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    hit.distance = glm::length(to - from) * cb.m_closestHitFraction;
    hit.collider = cb.found;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const glm::vec3& from, const glm::vec3& to, int layerMask, bool hitTriggers) {
    flush();
    std::vector<RaycastHit> hits;
    if (from == to) return hits;
    struct Callback : btCollisionWorld::RayResultCallback {
        Callback(RayFilter f, glm::vec3 a, glm::vec3 b, std::vector<RaycastHit>& out) : filter(f), from(a), to(b), hits(out) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            Collider* c = filter.collider(r.m_collisionObject, childIndex(r.m_localShapeInfo));
            if (!c) return m_closestHitFraction;
            m_collisionObject = r.m_collisionObject;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            RaycastHit h;
            h.point = glm::mix(from, to, r.m_hitFraction);
            h.normal = glm::normalize(toGlm(n));
            h.distance = glm::length(to - from) * r.m_hitFraction;
            h.collider = c;
            hits.push_back(h);
            return m_closestHitFraction;
        }
        RayFilter filter;
        glm::vec3 from, to;
        std::vector<RaycastHit>& hits;
    };
    Callback cb({layerMask, hitTriggers}, from, to, hits);
    castRay(bullet_->broadphase, rayStack_, toBt(from), toBt(to), cb);
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

namespace {
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* probe, RayFilter f) : probe(probe), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = filter.collider(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(), probeFirst ? index1 : index0);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
    const btCollisionObject* probe;
    RayFilter filter;
    std::vector<Collider*> found;
};

glm::quat alongY(const glm::vec3& axis) {
    float len = glm::length(axis);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    return glm::rotation(glm::vec3(0, 1, 0), axis / len);
}
} // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers) {
    flush();
    btSphereShape shape(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback cb(&probe, {layerMask, hitTriggers});
    // Bullet's contact test, object by object in its own order, except that a box the sphere is
    // clearly apart from or clearly into is decided from its distance to the box's core (a box
    // is its core grown by its margin). Near the surface, or with the centre inside the core,
    // Bullet's contact algorithm decides as before.
    struct Candidates : btBroadphaseAabbCallback {
        btCollisionWorld* world;
        btCollisionObject* probe;
        OverlapCallback* cb;
        btVector3 center;
        btScalar radius, tolerance;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o == probe || !cb->needsCollision(o->getBroadphaseHandle())) return true;
            if (const btCollisionShape* s = o->getCollisionShape(); s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                const auto* box = static_cast<const btBoxShape*>(s);
                const btVector3 core = box->getHalfExtentsWithoutMargin();
                const btVector3 p = o->getWorldTransform().invXform(center);
                btVector3 q = p;
                q.setMax(-core);
                q.setMin(core);
                const btScalar apart = (p - q).length() - radius - box->getMargin();
                if (apart > tolerance) return true;
                if (apart < -tolerance && (p - q).length() > tolerance) {
                    Collider* c = cb->filter.collider(o, -1);
                    if (c && std::find(cb->found.begin(), cb->found.end(), c) == cb->found.end()) cb->found.push_back(c);
                    return true;
                }
            }
            world->contactPairTest(probe, o, *cb);
            return true;
        }
    } candidates;
    candidates.world = world_;
    candidates.probe = &probe;
    candidates.cb = &cb;
    candidates.center = toBt(center);
    candidates.radius = shape.getRadius();
    // Well beyond the contact algorithm's own error, which grows with the sizes involved.
    candidates.tolerance = 0.05f + 0.01f * shape.getRadius();
    btVector3 lo, hi;
    shape.getAabb(probe.getWorldTransform(), lo, hi);
    world_->getBroadphase()->aabbTest(lo, hi, candidates);
    return cb.found;
}

std::vector<Collider*> PhysicsWorld::overlapCapsule(const glm::vec3& a, const glm::vec3& b, float radius, int layerMask, bool hitTriggers) {
    flush();
    btCapsuleShape shape(std::max(radius, 1e-4f), glm::length(b - a));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(Pose{(a + b) * 0.5f, alongY(b - a)}.toBt());
    OverlapCallback cb(&probe, {layerMask, hitTriggers});
    world_->contactTest(&probe, cb);
    return cb.found;
}

bool PhysicsWorld::sweep(const btConvexShape& shape, const Pose& from, const glm::vec3& motion, RaycastHit& hit, int layerMask,
                         bool hitTriggers, const btCollisionObject* ignore) {
    flush();
    const float length = glm::length(motion);
    if (length < 1e-7f) return false;
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        Callback(const btVector3& a, const btVector3& b, RayFilter f, const btCollisionObject* skip, glm::vec3 dir)
            : ClosestConvexResultCallback(a, b), filter(f), skip(skip), dir(dir) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != skip && filter.accepts(o);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            Collider* c = filter.collider(r.m_hitCollisionObject, childIndex(r.m_localShapeInfo));
            if (!c) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // A surface we move away from or along (touching at the start) does not stop us;
            // the tolerance absorbs the noise of normals found at zero distance.
            if (glm::dot(glm::normalize(toGlm(n)), dir) > -0.01f) return m_closestHitFraction;
            found = c;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
        RayFilter filter;
        const btCollisionObject* skip;
        glm::vec3 dir;
        Collider* found = nullptr;
    };
    const Pose to{from.position + motion, from.rotation};
    Callback cb(toBt(from.position), toBt(to.position), {layerMask, hitTriggers}, ignore, motion / length);
    world_->convexSweepTest(&shape, from.toBt(), to.toBt(), cb, 0.0f);
    if (!cb.hasHit() || !cb.found) return false;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    hit.distance = length * cb.m_closestHitFraction;
    hit.collider = cb.found;
    return true;
}

glm::vec3 PhysicsWorld::depenetration(const btCollisionObject& object, int layerMask) {
    flush();
    struct Callback : btCollisionWorld::ContactResultCallback {
        Callback(const btCollisionObject* self, RayFilter f) : self(self), filter(f) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != self && filter.accepts(o);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1, int,
                                 int index1) override {
            if (cp.getDistance() >= 0) return 0;
            const bool selfFirst = w0->getCollisionObject() == self;
            if (!filter.collider(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject(), selfFirst ? index1 : index0)) return 0;
            glm::vec3 n = toGlm(cp.m_normalWorldOnB) * (selfFirst ? 1.0f : -1.0f);
            // Several points on one face ask for the same push; only add what is still missing.
            float need = -cp.getDistance();
            float have = glm::dot(push, n);
            if (have < need) push += n * (need - have);
            return 0;
        }
        const btCollisionObject* self;
        RayFilter filter;
        glm::vec3 push{0.0f};
    };
    Callback cb(&object, {layerMask, false});
    world_->contactTest(const_cast<btCollisionObject*>(&object), cb);
    return cb.push;
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

} // namespace iw
