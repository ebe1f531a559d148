/*
 * Offers a drop button while the player is in the zone and runs the drop as a single coroutine.
 * The button's op only checks the flags and starts it; the coroutine hides the zone, places the
 * charge, switches effects and cameras, and raises the static completion event 8 s after the
 * press. Unset objects are skipped without changing the timing.
 */
#include "game/levels/Plant_Bomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace iw::game {

static const auto reg = registerComponent<Plant_Bomb>("Plant_Bomb", [](TypeBuilder<Plant_Bomb>& t) {
    using C = Plant_Bomb;
    t.field("drop_bomb", &C::drop_bomb)
        .field("object_to_drop", &C::object_to_drop)
        .field("fire", &C::fire)
        .field("camera_to_on", &C::camera_to_on)
        .field("camera_to_off", &C::camera_to_off)
        .field("explosion_particles", &C::explosion_particles)
        .field("player", &C::player)
        .field("packageDropped", &C::packageDropped)
        .op("dropbomb", &C::dropbomb);
});

namespace {
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

void Plant_Bomb::onTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    if (o.compareTag("Player") || o.compareTag("Vehicle")) show(drop_bomb, true);
}

void Plant_Bomb::onTriggerExit(Collider&) { show(drop_bomb, false); }

// One drop per attempt: a second press while the drop runs would ask for the end twice and
// move the charge again.
void Plant_Bomb::dropbomb() {
    if (dropping_ || packageDropped) return;
    // Never cleared again, so it blocks further presses during the drop and after it.
    dropping_ = true;
    startCoroutine(drop());
}

Routine Plant_Bomb::drop() {
    // Only the collider and the mesh are switched off; the object itself stays active because this
    // coroutine runs on it.
    if (auto* c = gameObject().getComponent<BoxCollider>()) c->setEnabled(false);
    if (auto* r = gameObject().getComponent<MeshRenderer>()) r->setEnabled(false);
    show(drop_bomb, false);
    co_await WaitForSeconds(0.5f);
    if (!packageDropped) {
        if (GameObject* bomb = object_to_drop.get()) {
            bomb->setActive(true);
            // One unit below the player: at height 20 the charge appears at 19. With no player set
            // it stays where the scene put it.
            if (GameObject* p = player.get()) bomb->transform().setPosition(p->transform().position() - glm::vec3(0, 1, 0));
            const glm::vec3 e = bomb->transform().eulerAngles();
            // A quarter turn about the vertical axis, so a heading of 30 becomes 120.
            bomb->transform().setEulerAngles({e.x, e.y + 90.0f, e.z});
        }
    }
    co_await WaitForSeconds(0.5f);
    show(fire, true);
    show(explosion_particles, true);
    show(camera_to_off, false);
    show(camera_to_on, true);
    co_await WaitForSeconds(7.0f);
    // Listeners run while packageDropped is still false; it turns true only after they return.
    if (LevelCompleteHandler.hasSubscribers()) LevelCompleteHandler.raise();
    packageDropped = true;
}

} // namespace iw::game
