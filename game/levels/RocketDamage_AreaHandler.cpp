/*
 * Reacts to tagged rockets entering the area's trigger, once per rocket: an enemy's area passes
 * the hit up to the damage component above it, then the rocket is hidden, its blast is sounded and
 * its removal is booked. The spent list ties this together, because a hidden rocket exists for
 * another second and could enter again.
 */
#include "game/levels/RocketDamage_AreaHandler.h"
#include "game/ui/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "kits/enemy/EnemyDamage.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<RocketDamage_AreaHandler>("RocketDamage_AreaHandler", [](TypeBuilder<RocketDamage_AreaHandler>& t) {
    t.field("isEnemy", &RocketDamage_AreaHandler::isEnemy);
});

void RocketDamage_AreaHandler::onTriggerEnter(Collider& other) {
    GameObject& rocket = other.gameObject();
    if (!rocket.compareTag("Rocket")) return;
    // Refs to destroyed rockets read as null; dropping them on each rocket's entry keeps the list
    // from growing through a long level.
    std::erase_if(spent_, [](const Ref<GameObject>& r) { return !r.get(); });
    if (std::any_of(spent_.begin(), spent_.end(), [&](const Ref<GameObject>& r) { return r.get() == &rocket; })) return;
    spent_.emplace_back(&rocket);

    if (isEnemy)
        if (auto* enemy = gameObject().getComponentInParent<kits::EnemyDamage>())
            enemy->ApplyDamage(kRocketDamage, glm::vec3(0), glm::vec3(0), &transform(), true, false, nullptr, glm::vec3(0));

    // Hiding the mesh makes the rocket vanish at once, although the object itself stays until the
    // delayed destroy below.
    if (auto* r = rocket.getComponent<MeshRenderer>()) r->setEnabled(false);
    if (SoundManager* s = SoundManager::instance()) s->PlayBlastSoundAt(rocket.transform().position());
    // Left to the scene rather than a routine here, so the rocket still goes if the enemy and
    // its area are removed within the second.
    rocket.scene().destroy(&rocket, 1.0f);
}

} // namespace iw::game
