#include "engine/physics/CharacterMotor.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace iw {

static const auto reg = registerComponent<CharacterMotor>("CharacterMotor", [](TypeBuilder<CharacterMotor>& t) {
    t.base("Collider")
        .field("radius", &CharacterMotor::radius)
        .field("height", &CharacterMotor::height)
        .field("stepOffset", &CharacterMotor::stepOffset)
        .field("slopeLimit", &CharacterMotor::slopeLimit)
        .field("skinWidth", &CharacterMotor::skinWidth)
        .field("minMoveDistance", &CharacterMotor::minMoveDistance)
        .field("layerMask", &CharacterMotor::layerMask);
});

namespace {
constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr int kMaxSlides = 4;
} // namespace

struct CharacterMotor::Attempt {
    glm::vec3 center{0.0f};
    uint8_t flags = None;
    bool grounded = false;
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    Collider* ground = nullptr;
};

struct CharacterMotor::Sweep {
    bool hit = false;
    float travel = 0.0f; // how far it may go, keeping the skin
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    Collider* collider = nullptr;
};

std::unique_ptr<btCollisionShape> CharacterMotor::makeShape(const glm::vec3& scale) const {
    return CapsuleCollider::capsuleShape(radius, height, 1, scale);
}

glm::vec3 CharacterMotor::capsuleCenter() const {
    const Transform& t = transform();
    return t.position() + center * t.lossyScale();
}

CharacterMotor::Sweep CharacterMotor::sweep(const glm::vec3& from, const glm::vec3& motion) const {
    Sweep s;
    const float length = glm::length(motion);
    s.travel = length;
    PhysicsBody* body = standaloneBody();
    if (!world() || !body || length < 1e-7f) return s;
    const auto& shape = static_cast<const btConvexShape&>(*body->object->getCollisionShape());
    RaycastHit hit;
    if (!world()->sweep(shape, Pose{from, glm::quat(1, 0, 0, 0)}, motion, hit, layerMask, false, body->object.get())) return s;
    s.hit = true;
    s.normal = hit.normal;
    s.point = hit.point;
    s.collider = hit.collider;
    // Keep the skin measured across the surface, not along a grazing motion.
    float facing = std::max(-glm::dot(hit.normal, motion / length), 0.25f);
    s.travel = std::max(0.0f, hit.distance - skinWidth / facing);
    return s;
}

void CharacterMotor::place(const glm::vec3& c) {
    const Transform& t = transform();
    transform().setPosition(c - center * t.lossyScale());
    if (world()) world()->placeStandalone(*this, Pose{c, glm::quat(1, 0, 0, 0)});
}

// Something moved into the capsule (a door, a kinematic platform): step out of it first.
void CharacterMotor::settle(glm::vec3& c) {
    PhysicsBody* body = standaloneBody();
    for (int i = 0; i < 3 && body; ++i) {
        glm::vec3 push = world()->depenetration(*body->object, layerMask);
        if (glm::length(push) < 1e-5f) break;
        c += push;
        place(c);
    }
}

// Standing on the edge of a step, the capsule touches the corner at a steep angle; the face
// beside the corner tells whether this is a ledge to stand on or a slope to slide down. A
// corner higher than stepOffset above the feet is never stood on.
glm::vec3 CharacterMotor::surfaceBelow(const glm::vec3& c, const Sweep& s, float footY) const {
    glm::vec3 away(s.point.x - c.x, 0.0f, s.point.z - c.z);
    if (glm::length(away) < 1e-4f || s.point.y > footY + stepOffset + skinWidth) return s.normal;
    glm::vec3 from = s.point + kUp * 0.05f + glm::normalize(away) * 0.01f;
    RaycastHit hit;
    if (world()->raycast(from, from - kUp * 0.1f, hit, layerMask, false) && hit.normal.y > s.normal.y) return hit.normal;
    return s.normal;
}

CharacterMotor::Attempt CharacterMotor::attempt(glm::vec3 c, const glm::vec3& delta, float lift) const {
    Attempt a;
    const glm::vec3 horizontal(delta.x, 0.0f, delta.z);
    const float rise = std::max(delta.y, 0.0f);
    const float fall = std::max(-delta.y, 0.0f);
    const float minWalkY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
    const float footY = c.y - std::max(height * 0.5f, radius) * transform().lossyScale().y;

    // Up: the jump, plus the lift that lets the side move pass over a ledge.
    float stepped = 0.0f;
    if (rise + lift > 0) {
        Sweep s = sweep(c, kUp * (rise + lift));
        float moved = s.hit ? s.travel : rise + lift;
        c += kUp * moved;
        if (s.hit && rise > 0 && moved < rise) a.flags |= Above;
        stepped = std::max(0.0f, moved - rise);
    }

    // Sides: slide along what we meet. Steep faces act as vertical walls so they are not climbed.
    glm::vec3 remaining = horizontal;
    for (int i = 0; i < kMaxSlides && glm::length(remaining) > minMoveDistance; ++i) {
        Sweep s = sweep(c, remaining);
        const float length = glm::length(remaining);
        const glm::vec3 dir = remaining / length;
        if (!s.hit) {
            c += remaining;
            break;
        }
        c += dir * s.travel;
        glm::vec3 n = s.normal;
        if (n.y < minWalkY) {
            a.flags |= Sides;
            n.y = 0.0f;
            if (glm::length(n) < 1e-4f) break;
            n = glm::normalize(n);
        }
        remaining = dir * (length - s.travel);
        remaining -= n * glm::dot(remaining, n);
    }

    // Down: undo the lift, fall, and stick to the ground over small drops while walking.
    const float down = stepped + fall;
    const float snap = grounded_ && delta.y <= 0 ? stepOffset : 0.0f;
    Sweep s = sweep(c, -kUp * (down + snap + 2.0f * skinWidth));
    if (s.hit && s.normal.y < minWalkY) s.normal = surfaceBelow(c, s, footY);
    const bool walkable = s.hit && s.normal.y >= minWalkY;
    if (s.hit && s.travel <= down + snap) {
        c -= kUp * s.travel;
        a.flags |= Below;
        if (!walkable) {
            // Too steep to stand on: the rest of the fall slides down along it.
            glm::vec3 slide = -kUp * std::max(down - s.travel, 0.0f);
            slide -= s.normal * glm::dot(slide, s.normal);
            if (glm::length(slide) > minMoveDistance) {
                Sweep along = sweep(c, slide);
                c += glm::normalize(slide) * (along.hit ? along.travel : glm::length(slide));
            }
        }
    } else {
        c -= kUp * down;
        if (walkable) a.flags |= Below; // within the probe: standing, just not moved by this call
    }
    a.grounded = walkable && (a.flags & Below);
    if (a.grounded) {
        a.normal = s.normal;
        a.ground = s.collider;
    }
    a.center = c;
    return a;
}

uint8_t CharacterMotor::move(const glm::vec3& delta) {
    flags_ = None;
    const glm::vec3 start = capsuleCenter();
    const float dt = Time::deltaTime();
    PhysicsWorld* w = world();
    if (w) w->flush();
    if (!w || !standaloneBody()) {
        place(start + delta);
        velocity_ = dt > 0 ? delta / dt : glm::vec3(0.0f);
        return flags_;
    }
    glm::vec3 c = start;
    place(c);
    settle(c);

    // Walking, try first to pass over a ledge; if that does not end on walkable ground (the
    // ledge was too high, or it is the edge of a drop), move as if there were no step.
    const bool walking = glm::length(glm::vec2(delta.x, delta.z)) > minMoveDistance;
    Attempt a = attempt(c, delta, grounded_ && walking ? stepOffset : 0.0f);
    if (!a.grounded && grounded_ && walking) a = attempt(c, delta, 0.0f);

    flags_ = a.flags;
    grounded_ = a.grounded;
    groundNormal_ = a.grounded ? a.normal : kUp;
    ground_ = a.ground;
    place(a.center);
    velocity_ = dt > 0 ? (a.center - start) / dt : glm::vec3(0.0f);
    return flags_;
}

uint8_t CharacterMotor::simpleMove(const glm::vec3& speed) {
    const float dt = Time::deltaTime();
    const float g = world() ? world()->gravity().y : -9.81f;
    fallSpeed_ = grounded_ ? g * dt : fallSpeed_ + g * dt;
    return move(glm::vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
}

void CharacterMotor::teleport(const glm::vec3& position) {
    const Transform& t = transform();
    place(position + center * t.lossyScale());
    grounded_ = false;
    fallSpeed_ = 0.0f;
    velocity_ = glm::vec3(0.0f);
}

} // namespace iw
