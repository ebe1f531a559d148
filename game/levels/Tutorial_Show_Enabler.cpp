/*
 * Reads the stored tutorial mark at start and switches its own object off when it is 1; otherwise
 * a trigger entry by the player's car makes one body kinematic and enables one animator.
 */
#include "game/levels/Tutorial_Show_Enabler.h"

#include "engine/anim/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/KeyValueStore.h"

namespace iw::game {

static const auto reg = registerComponent<Tutorial_Show_Enabler>("Tutorial_Show_Enabler", [](TypeBuilder<Tutorial_Show_Enabler>& t) {
    t.field("transformButton", &Tutorial_Show_Enabler::transformButton).field("car", &Tutorial_Show_Enabler::car);
});

void Tutorial_Show_Enabler::start() {
    if (KeyValueStore::global().getInt("Tutorial_Done", 0) == 1) gameObject().setActive(false);
}

void Tutorial_Show_Enabler::onTriggerEnter(Collider& other) {
    // The tag is read from the root of the hierarchy, so a collider on a child part of the car
    // counts too.
    if (!other.transform().root()->gameObject().compareTag("PlayerCar")) return;
    if (GameObject* c = car.get())
        if (Rigidbody* body = c->getComponent<Rigidbody>()) body->setKinematic(true);
    if (GameObject* b = transformButton.get())
        if (Animator* a = b->getComponent<Animator>()) a->setEnabled(true);
}

} // namespace iw::game
