#include "kits/enemy/EnemyDamage.h"
#include "kits/enemy/EnemyCues.h"

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"

namespace iw::kits {

static const auto reg = registerComponent<EnemyDamage>("EnemyDamage", [](TypeBuilder<EnemyDamage>& t) {
    t.field("health", &EnemyDamage::health)
        .field("ragdoll", &EnemyDamage::ragdoll)
        .field("soundManager", &EnemyDamage::soundManager)
        .field("deathEffect", &EnemyDamage::deathEffect)
        .field("onDamaged", &EnemyDamage::onDamaged)
        .field("onDied", &EnemyDamage::onDied)
        .op("TakeDamage", &EnemyDamage::TakeDamage);
});

void EnemyDamage::ApplyDamage(float damage, glm::vec3, glm::vec3, Transform* attacker, bool fromPlayer, bool,
                              Rigidbody*, glm::vec3) {
    // A corpse keeps absorbing shots that were already on their way; it dies only once.
    if (dead_ || damage <= 0.0f) return;
    if (attacker) lastAttacker_ = &attacker->gameObject();
    lastFromPlayer_ = fromPlayer;
    health -= damage;
    onDamaged.invoke();
    if (health <= 0.0f) die();
}

void EnemyDamage::TakeDamage(float damage) {
    ApplyDamage(damage, glm::vec3(0.0f), glm::vec3(0.0f), nullptr, true, false, nullptr, glm::vec3(0.0f));
}

Transform* EnemyDamage::lastAttacker() const {
    GameObject* o = lastAttacker_.get();
    return o ? &o->transform() : nullptr;
}

namespace {
void setLayerBelow(GameObject& o, int layer) {
    o.setLayer(layer);
    for (size_t i = 0; i < o.transform().childCount(); ++i) setLayerBelow(o.transform().getChild(i).gameObject(), layer);
}
} // namespace

void EnemyDamage::die() {
    dead_ = true;
    health = 0.0f;
    gameObject().setTag("Untagged");
    // Shots and sight lines pass over the fallen: a body lying in front of the next enemy must
    // not shield it. Walkers still bump into it (they collide with every layer).
    setLayerBelow(gameObject(), Physics::kIgnoreRaycastLayer);
    EnemyKilled.raise();
    onDied.invoke();
    sendCue(soundManager, "PlayBlastSoundAt", transform().position());
    if (ragdoll) sendCue(soundManager, "PlayEnemyDieSoundAt", transform().position());
    if (GameObject* effect = deathEffect.get()) {
        Scene& scene = gameObject().scene();
        GameObject* made = scene.instantiate(*effect, transform().position(), transform().rotation());
        made->setActive(true);
        scene.destroy(made, 3.0f);
    }
}

} // namespace iw::kits
