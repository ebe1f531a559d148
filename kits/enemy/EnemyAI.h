#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw::kits {

class EnemyAttack;
class EnemyDamage;

// A criminal on foot: idles and patrols around where it was placed, notices the player within
// noticeRange (or when shot), runs to the nearest cover point or toward the player, and shoots
// in bursts while the player is in range and in sight. When its damage component dies it
// topples away from its killer, limbs flung, and stays where it lands. Moves on the flat at its placed height.
class EnemyAI : public Component {
public:
    enum class State { idle, patrol, chase, cover, shoot, dead };

    Ref<GameObject> target;                 // the player; the "Player"-tagged object when empty
    std::vector<Ref<GameObject>> coverPoints;
    float noticeRange = 45.0f;
    float attackRange = 28.0f;
    float coverRange = 18.0f;               // farther cover is not worth the run
    float walkSpeed = 1.6f;
    float runSpeed = 4.5f;
    float turnSpeed = 360.0f;               // degrees per second
    float patrolRadius = 6.0f;
    float idleTime = 2.0f;
    float burstInterval = 1.6f;             // seconds between the starts of two bursts
    int burstShots = 3;
    float shotInterval = 0.15f;
    float aimHeight = 2.4f;                 // above the player's origin: its chest
    float fallTime = 0.6f;
    float lyingHeight = 0.25f;              // height of the origin once fallen
    Ref<GameObject> legL, legR, armL, armR; // swung while walking
    // Called when the gait changes, for bodies animated by clips instead of swung limbs.
    Binding onIdle, onWalk, onRun;
    Binding onBurst, onDeath; // a burst of fire begins; it dies (once)

    State state() const { return state_; }

    // While held, every enemy keeps to its idle round: it notices nobody and fires no shot. The
    // game holds fire until play has started (e.g. behind an opening dialog).
    static void setAllHoldFire(bool hold) { holdFire_ = hold; }
    static bool allHoldFire() { return holdFire_; }

    void awake() override;
    void start() override;
    void update() override;

private:
    GameObject* currentTarget();
    bool seesTarget(GameObject& t) const;
    void think(GameObject* t, float dt);
    void moveToward(glm::vec3 point, float speed, float dt);
    void face(glm::vec3 point, float dt);
    void swingLimbs(float speed, float dt);
    void fall(float dt);

    static inline bool holdFire_ = false;

    State state_ = State::idle;
    EnemyDamage* damage_ = nullptr;
    EnemyAttack* attack_ = nullptr;
    glm::vec3 home_{0.0f};
    glm::vec3 goal_{0.0f};
    Ref<GameObject> cover_;
    float timer_ = 0.0f;
    float burstTimer_ = 0.0f;
    int shotsLeft_ = 0;
    float shotTimer_ = 0.0f;
    float stride_ = 0.0f;
    static constexpr float kSettle = 0.35f;   // share of fallTime spent rocking after the fall
    static constexpr float kKnockBack = 0.7f; // metres the hit pushes the body as it falls
    float fallen_ = 0.0f;
    glm::vec3 fallAway_{0.0f, 0.0f, -1.0f};
    glm::vec3 fallStart_{0.0f};
    float fallTwist_ = 0.0f;
    float standHeight_ = 0.0f;
    float yaw_ = 0.0f; // degrees about Y; enemies only ever turn about it
    int gait_ = -1;    // 0 still, 1 walking, 2 running; -1 before the first frame
};

} // namespace iw::kits
