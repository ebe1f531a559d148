#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <utility>
#include <vector>

class btCollisionObject;
class btConvexShape;
class btDiscreteDynamicsWorld;
struct btDbvtNode;

namespace iw {

class Collider;
class Rigidbody;
struct PhysicsBody;
struct Pose;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// Rigid bodies, colliders, triggers and line tests on Bullet (single-threaded, float build).
// One per engine: the app and tests add it with Engine::addSystem. Each fixed step it takes the
// poses of the colliders and bodies whose transforms changed (it watches them; the others are
// not looked at), steps Bullet once by 0.02 s,
// writes dynamic poses back and then calls onTrigger*/onCollision* on the enabled components
// of both objects (and of the Rigidbody's object when the collider sits on a child).
// Stay comes every step while two colliders touch; exit also comes when a collider is disabled,
// its object deactivated or destroyed. Two colliders without a Rigidbody never report to each
// other; a trigger reports against dynamic, kinematic and static colliders alike.
class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world colliders join when they are enabled: the most recently created one.
    static PhysicsWorld* instance();

    void fixedStep() override;
    FrameCost frameCost() const override { return FrameCost::Physics; }
    void sceneWillUnload(Scene& scene) override;
    void sceneLoaded(Scene& scene) override;
    // Takes in the enabled colliders and bodies of a scene built before this world existed.
    void adopt(Scene& scene);

    glm::vec3 gravity() const { return gravity_; }
    void setGravity(const glm::vec3& g);

    // Builds what was enabled since the last step and moves static and kinematic colliders to
    // their transforms now, so that queries see objects moved during this frame.
    void syncTransforms();

    // Queries. layerMask has bit (1 << layer) set for each layer to test.
    bool raycast(const glm::vec3& from, const glm::vec3& to, RaycastHit& hit, int layerMask, bool hitTriggers);
    std::vector<RaycastHit> raycastAll(const glm::vec3& from, const glm::vec3& to, int layerMask, bool hitTriggers);
    std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers);
    std::vector<Collider*> overlapCapsule(const glm::vec3& a, const glm::vec3& b, float radius, int layerMask, bool hitTriggers);
    // First solid hit of a convex shape moved from `from` by `motion`, ignoring `ignore`.
    // `hit.distance` is the distance travelled along the motion before touching.
    bool sweep(const btConvexShape& shape, const Pose& from, const glm::vec3& motion, RaycastHit& hit, int layerMask,
               bool hitTriggers, const btCollisionObject* ignore = nullptr);
    // Separation that pushes `object` out of every solid it overlaps (zero if none).
    glm::vec3 depenetration(const btCollisionObject& object, int layerMask);

    // Figures for tests and benchmarks.
    size_t touchingPairCount() const { return pairs_.size(); }
    int64_t stepCount() const { return steps_; }
    size_t colliderCount() const { return colliders_.size(); }
    size_t rigidbodyCount() const { return bodies_.size(); }
    btDiscreteDynamicsWorld& bulletWorld() { return *world_; }

    // Called by the components.
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void markDirty(Collider& c);
    void markDirty(Rigidbody& rb);
    void edited(Collider& c); // its trigger flag or shape values were written
    void flush();
    void placeStandalone(Collider& c, const Pose& pose); // a self-moving collider moved itself
    void wake(Rigidbody& rb);

private:
    struct Bullet;
    struct PairRecord {
        uint64_t key;
        Ref<Collider> a, b; // a has the smaller id
        bool trigger;
        bool announced; // enter delivered
    };
    struct Touch;
    enum class Phase { Enter, Stay, Exit };

    void applyRigidbody(Rigidbody& rb);
    void buildShape(Collider& c);
    void placeCollider(Collider& c, std::vector<Rigidbody*>& rebuild);
    void rebuildBody(Rigidbody& rb);
    void removeFromBullet(PhysicsBody& body);
    void addToBullet(PhysicsBody& body);
    void addMover(PhysicsBody& body);
    void dropMover(PhysicsBody& body);
    void releaseStandalone(Collider& c);
    void pushPoses();
    void compareValues(Collider& c);
    void movedCollider(Collider& c, std::vector<Rigidbody*>& rebuild);
    void refreshAabb(btCollisionObject& o);
    void writeBack();
    void collectTouches(std::vector<Touch>& out);
    void dispatch(std::vector<Touch>& touches);
    void deliver(Phase phase, const PairRecord& pair, const Touch* touch);
    void exitPairsOf(Collider& c);
    void dropAll(Scene* onlyScene);
    Pose colliderPose(const Collider& c) const;
    Rigidbody* resolveRigidbody(const Collider& c) const;

    std::unique_ptr<Bullet> bullet_;
    btDiscreteDynamicsWorld* world_ = nullptr;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Ref<Collider>> dirtyColliders_;
    std::vector<Ref<Collider>> edited_;
    std::vector<Collider*> comparedEachStep_; // colliders whose values do not report changes
    std::vector<Ref<Rigidbody>> dirtyBodies_;
    std::vector<PairRecord> pairs_; // sorted by key
    std::vector<Ref<Collider>> awakeStatics_, awakeScratch_;
    std::vector<Touch> touches_, rawTouches_;
    std::vector<const btDbvtNode*> rayStack_;
    std::vector<std::pair<uint64_t, uint32_t>> touchOrder_;
    std::vector<PairRecord> nextPairs_, exits_;
    std::vector<size_t> enters_, stays_;
    bool stepping_ = false;
    uint64_t pushPass_ = 0;
    uint32_t nextId_ = 1;
    int64_t steps_ = 0;
    PhysicsWorld* previous_ = nullptr;
};

} // namespace iw
