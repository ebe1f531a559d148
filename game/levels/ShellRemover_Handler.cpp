/*
 * Gives its body one forward push of random strength and books its own removal, both in start, so
 * it needs no update.
 */
#include "game/levels/ShellRemover_Handler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"

namespace iw::game {

static const auto reg = registerComponent<ShellRemover_Handler>("ShellRemover_Handler");

void ShellRemover_Handler::start() {
    if (auto* body = gameObject().getComponent<Rigidbody>())
        body->addForce(transform().forward() * static_cast<float>(Random::range(40, 70)), ForceMode::Force);
    // Outside the body check: a shell without a Rigidbody is still removed.
    gameObject().scene().destroy(&gameObject(), kLifetime);
}

} // namespace iw::game
