/*
 * Drives an enemy through idling, patrolling, running to cover, chasing, shooting and dying. Each
 * update() first checks for death, which hands the body to fall() for good; otherwise think()
 * picks the state from the target's distance and recent hits, then moves, turns or fires.
 * moveToward(), face() and swingLimbs() carry the choice out, and share yaw_, standHeight_ and
 * gait_. Damage and attack components are optional: without them it cannot die or shoot.
 */
#include "kits/enemy/EnemyAI.h"
#include "kits/enemy/EnemyAttack.h"
#include "kits/enemy/EnemyCues.h"
#include "kits/enemy/EnemyDamage.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

namespace iw::kits {

static const auto reg = registerComponent<EnemyAI>("EnemyAI", [](TypeBuilder<EnemyAI>& t) {
    t.field("target", &EnemyAI::target)
        .field("coverPoints", &EnemyAI::coverPoints)
        .field("noticeRange", &EnemyAI::noticeRange)
        .field("attackRange", &EnemyAI::attackRange)
        .field("coverRange", &EnemyAI::coverRange)
        .field("walkSpeed", &EnemyAI::walkSpeed)
        .field("runSpeed", &EnemyAI::runSpeed)
        .field("turnSpeed", &EnemyAI::turnSpeed)
        .field("patrolRadius", &EnemyAI::patrolRadius)
        .field("idleTime", &EnemyAI::idleTime)
        .field("burstInterval", &EnemyAI::burstInterval)
        .field("burstShots", &EnemyAI::burstShots)
        .field("shotInterval", &EnemyAI::shotInterval)
        .field("aimHeight", &EnemyAI::aimHeight)
        .field("fallTime", &EnemyAI::fallTime)
        .field("lyingHeight", &EnemyAI::lyingHeight)
        .field("legL", &EnemyAI::legL)
        .field("legR", &EnemyAI::legR)
        .field("armL", &EnemyAI::armL)
        .field("armR", &EnemyAI::armR)
        .field("onIdle", &EnemyAI::onIdle)
        .field("onWalk", &EnemyAI::onWalk)
        .field("onRun", &EnemyAI::onRun)
        .field("onBurst", &EnemyAI::onBurst)
        .field("onDeath", &EnemyAI::onDeath);
});

namespace {
// Distances and headings are taken on the level, so a height difference changes neither.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

void setPitch(const Ref<GameObject>& limb, float degrees) {
    if (GameObject* o = limb.get()) o->transform().setLocalEulerAngles({degrees, 0.0f, 0.0f});
}
} // namespace

void EnemyAI::awake() {
    damage_ = getComponent<EnemyDamage>();
    attack_ = getComponent<EnemyAttack>();
}

void EnemyAI::start() {
    // home_ stays the centre of every patrol, and standHeight_ is the height moveToward() holds
    // the body at.
    home_ = transform().position();
    goal_ = home_;
    standHeight_ = home_.y;
    const glm::vec3 f = transform().forward();
    // Measured from +z towards +x, as in face(), so the first turn starts from the heading it was
    // placed with.
    yaw_ = glm::degrees(std::atan2(f.x, f.z));
    // Criminals placed together should not all turn at the same moment.
    timer_ = Random::range(0.0f, idleTime);
}

GameObject* EnemyAI::currentTarget() {
    // The tag search runs only while the reference is empty. An inactive target is reported as
    // none, which sends the enemy back to idling.
    if (!target) target = GameObject::findWithTag("Player");
    GameObject* t = target.get();
    return t && t->activeInHierarchy() ? t : nullptr;
}

// A ray that meets nothing counts as a clear view, since the target may have no collider at the
// aim point. Anything met must be tagged Player, itself or through a parent. The length check
// avoids dividing by zero.
bool EnemyAI::seesTarget(GameObject& t) const {
    const glm::vec3 eye = attack_ ? attack_->muzzlePosition() : transform().position();
    const glm::vec3 aim = t.transform().position() + glm::vec3(0.0f, aimHeight, 0.0f);
    const glm::vec3 d = aim - eye;
    const float length = glm::length(d);
    if (length < 1e-3f) return true;
    RaycastHit hit;
    if (!Physics::raycast(eye, d / length, length, hit)) return true;
    return taggedInParents(hit.gameObject(), "Player");
}

void EnemyAI::update() {
    const float dt = Time::deltaTime();
    // Entered once, as the state is dead from here on. onIdle closes a walk or run before onDeath,
    // and the limbs are straightened because fall() poses them from zero.
    if (state_ != State::dead && damage_ && damage_->isDead()) {
        state_ = State::dead;
        if (gait_ != 0) {
            gait_ = 0;
            onIdle.invoke();
        }
        for (const Ref<GameObject>* limb : {&legL, &legR, &armL, &armR}) setPitch(*limb, 0.0f);
        onDeath.invoke();
    }
    if (state_ == State::dead) {
        fall(dt);
        return;
    }
    think(currentTarget(), dt);
}

void EnemyAI::think(GameObject* t, float dt) {
    const glm::vec3 here = transform().position();
    // The huge distance stands for no target and fails every range check.
    const float toTarget = t ? glm::length(flat(t->transform().position() - here)) : 1e9f;
    const bool shotAt = damage_ && damage_->lastHitFromPlayer();
    // A hit from the player alerts it at any distance; holdFire_ overrides both reasons.
    const bool alerted = !holdFire_ && t && (toTarget <= noticeRange || shotAt);

    if (!alerted) {
        if (state_ != State::idle && state_ != State::patrol) state_ = State::idle;
        if (state_ == State::idle) {
            swingLimbs(0.0f, dt);
            if ((timer_ -= dt) <= 0.0f) {
                // Picks a spot around home_, not around where it stands, so patrols do not wander
                // off. With patrolRadius 10 the spot is 3 to 10 m out.
                const float a = Random::range(0.0f, 6.2831853f);
                const float r = Random::range(0.3f, 1.0f) * patrolRadius;
                goal_ = home_ + glm::vec3(std::cos(a) * r, 0.0f, std::sin(a) * r);
                state_ = State::patrol;
            }
        } else {
            moveToward(goal_, walkSpeed, dt);
            if (glm::length(flat(goal_ - transform().position())) < 0.3f) {
                state_ = State::idle;
                timer_ = idleTime;
            }
        }
        return;
    }

    // Chosen once, on becoming alert; the choice stands until the alert ends.
    if (state_ == State::idle || state_ == State::patrol) {
        // Cover first, when there is some between here and a short run away.
        cover_ = Ref<GameObject>();
        // Starting from coverRange rules out points at or beyond it, and the nearest of the rest
        // wins.
        float best = coverRange;
        for (const Ref<GameObject>& c : coverPoints)
            if (GameObject* o = c.get()) {
                const float d = glm::length(flat(o->transform().position() - here));
                if (d < best) best = d, cover_ = o;
            }
        state_ = cover_ ? State::cover : State::chase;
        // A random first delay keeps enemies alerted together from firing in step. It counts down
        // only while shooting, so the run to cover does not use it up.
        burstTimer_ = Random::range(0.3f, 1.0f);
    }

    const glm::vec3 aim = t->transform().position() + glm::vec3(0.0f, aimHeight, 0.0f);
    // Being within 0.4 m counts as arrived, and cover that has gone is treated the same. In the
    // shoot state an enemy with cover holds its place at any distance. One without closes in again
    // past 1.2 times attackRange: with a range of 10 it opens fire within 10 and gives chase
    // beyond 12, so it does not flicker between the two at the edge.
    if (state_ == State::cover) {
        GameObject* c = cover_.get();
        if (!c || glm::length(flat(c->transform().position() - here)) < 0.4f) state_ = State::shoot;
        else moveToward(c->transform().position(), runSpeed, dt);
    } else if (state_ == State::chase) {
        if (toTarget <= attackRange && seesTarget(*t)) state_ = State::shoot;
        else moveToward(t->transform().position(), runSpeed, dt);
    } else if (state_ == State::shoot) {
        swingLimbs(0.0f, dt);
        face(aim, dt);
        // Out of reach again (the player moved off): close in, unless holding cover.
        if (!cover_ && toTarget > attackRange * 1.2f) state_ = State::chase;
    }
    if (state_ != State::shoot || !attack_) return;

    // The timer is tested second, so it runs only between bursts: burstInterval is counted from
    // the last shot, not the first. With shotTimer_ at zero the first shot goes in this same
    // frame.
    if (shotsLeft_ == 0 && (burstTimer_ -= dt) <= 0.0f) {
        shotsLeft_ = burstShots;
        shotTimer_ = 0.0f;
        burstTimer_ = burstInterval;
        onBurst.invoke();
    }
    if (shotsLeft_ > 0 && (shotTimer_ -= dt) <= 0.0f) {
        // A blocked view skips the shot but still spends it, so a burst keeps its length and
        // rhythm behind a wall.
        if (seesTarget(*t)) attack_->Shoot(aim);
        --shotsLeft_;
        shotTimer_ = shotInterval;
    }
}

void EnemyAI::moveToward(glm::vec3 point, float speed, float dt) {
    glm::vec3 d = flat(point - transform().position());
    const float distance = glm::length(d);
    if (distance < 1e-3f) return;
    face(point, dt);
    // Capped at the distance left, so it stops on the point instead of stepping past it and back.
    // The body goes straight for the point even while face() is still turning it.
    const float step = std::min(distance, speed * dt);
    glm::vec3 p = transform().position() + d / distance * step;
    p.y = standHeight_;
    transform().setPosition(p);
    swingLimbs(speed, dt);
}

void EnemyAI::face(glm::vec3 point, float dt) {
    const glm::vec3 d = flat(point - transform().position());
    if (glm::length(d) < 1e-3f) return;
    const float want = glm::degrees(std::atan2(d.x, d.z));
    // Folds the difference into a turn across the ±180 seam: from 170 to -170 the sum is 200,
    // which gives 20 degrees onward and not 340 back.
    float diff = std::fmod(want - yaw_ + 540.0f, 360.0f) - 180.0f;
    // With turnSpeed 180 and a frame of 0.05 s, it turns 9 degrees at most.
    const float maxStep = turnSpeed * dt;
    yaw_ += std::clamp(diff, -maxStep, maxStep);
    transform().setRotation(glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0)));
}

void EnemyAI::swingLimbs(float speed, float dt) {
    const int gait = speed <= 0.0f ? 0 : speed <= walkSpeed ? 1 : 2;
    // The hooks fire on a change of gait, not each frame, so an animation or sound bound to them
    // is not restarted while it walks.
    if (gait != gait_) {
        gait_ = gait;
        (gait == 0 ? onIdle : gait == 1 ? onWalk : onRun).invoke();
    }
    // Faster movement gives quicker and wider strides: at 2 m/s the phase gains 4.4 radians a
    // second and the swing reaches 20 degrees, capped at 40 from 4 m/s up. Standing resets the
    // phase, so the next stride starts from straight legs.
    stride_ = speed > 0.0f ? stride_ + dt * speed * 2.2f : 0.0f;
    const float swing = speed > 0.0f ? std::sin(stride_) * std::min(40.0f, 10.0f * speed) : 0.0f;
    setPitch(legL, swing);
    setPitch(legR, -swing);
    // Each arm swings against the leg on its own side, a little less far.
    setPitch(armL, -swing * 0.8f);
    setPitch(armR, swing * 0.8f);
}

// The body topples away from whoever shot it (backward when shot from the front), is knocked
// back a little as it goes, rocks once where it lands, and lies there with its limbs flung.
void EnemyAI::fall(float dt) {
    // fallen_ is time in units of fallTime: the topple runs from 0 to 1 and the rocking on to 1 +
    // kSettle, after which the pose is left alone.
    if (fallen_ >= 1.0f + kSettle) return;
    // Direction, start and twist are taken on the first step; later frames work from these, so the
    // attacker may move or vanish meanwhile.
    if (fallen_ == 0.0f) {
        glm::vec3 away = transform().forward() * -1.0f;
        if (Transform* by = damage_ ? damage_->lastAttacker() : nullptr) {
            const glm::vec3 d = flat(transform().position() - by->position());
            if (glm::length(d) > 1e-3f) away = d;
        }
        away = flat(away);
        // Needs a level unit vector, since the tipping axis and the slide are both built from it.
        // The fixed direction covers a length too small to normalise.
        fallAway_ = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 0, -1);
        fallStart_ = transform().position();
        // A few degrees of turn, so no two bodies land quite alike; taken from where it stood
        // rather than the random stream, which the rest of the level's play draws on.
        fallTwist_ = std::fmod(std::abs(fallStart_.x * 37.0f + fallStart_.z * 91.0f), 50.0f) - 25.0f;
    }
    fallen_ = fallTime > 0.0f ? std::min(1.0f + kSettle, fallen_ + dt / fallTime) : 1.0f + kSettle;
    const float t = std::min(fallen_, 1.0f);
    const float ease = t * t; // gravity: slow to start, fastest as it hits
    // The rock after landing: up a few degrees and down again.
    const float rock = fallen_ > 1.0f ? 8.0f * std::sin(glm::pi<float>() * (fallen_ - 1.0f) / kSettle) : 0.0f;
    const glm::quat yaw = glm::angleAxis(glm::radians(yaw_ + fallTwist_ * ease), glm::vec3(0, 1, 0));
    // Turning the up axis toward `away` about the level axis across it.
    const glm::vec3 across = glm::normalize(glm::cross(glm::vec3(0, 1, 0), fallAway_));
    // The yaw is applied first and the tip after it about a world axis, so the body falls along
    // fallAway_ whichever way it faced. The rock is zero again at the end, which leaves it at 90
    // degrees.
    const glm::quat tip = glm::angleAxis(glm::radians(90.0f * ease - rock), across);
    transform().setRotation(tip * yaw);
    // Fast at first, then slowing, the reverse of the topple: at half time three quarters of the
    // slide is done but only a quarter of the turn.
    const float slide = kKnockBack * (1.0f - (1.0f - t) * (1.0f - t));
    glm::vec3 p = fallStart_ + fallAway_ * slide;
    // lyingHeight is a world height reached at the end of the topple, not an offset from where it
    // stood.
    p.y = standHeight_ + (lyingHeight - standHeight_) * ease;
    transform().setPosition(p);
    setPitch(armL, -150.0f * ease);
    setPitch(armR, -110.0f * ease);
    setPitch(legL, 18.0f * ease);
    setPitch(legR, -12.0f * ease);
}

} // namespace iw::kits
