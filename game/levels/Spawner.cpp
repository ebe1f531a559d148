#include "game/levels/Spawner.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

namespace iw::game {

static const auto reg = registerComponent<Spawner>("Spawner", [](TypeBuilder<Spawner>& t) {
    t.field("Objectman", &Spawner::Objectman)
        .field("timeSpawn", &Spawner::timeSpawn)
        .field("timeSpawnMax", &Spawner::timeSpawnMax)
        .field("enemyCount", &Spawner::enemyCount)
        .field("radiun", &Spawner::radiun)
        .field("maxSpawns", &Spawner::maxSpawns)
        .field("spawned", &Spawner::spawned);
});

void Spawner::start() {
    if (MeshRenderer* r = getComponent<MeshRenderer>()) r->setEnabled(false);
}

void Spawner::update() {
    timeSpawn += 1;
    GameObject* original = Objectman.get();
    if (!original || (maxSpawns > 0 && spawned >= maxSpawns)) return;
    const auto live = GameObject::findGameObjectsWithTag(original->tag());
    if (!(enemyCount > static_cast<float>(live.size())) || timeSpawn < static_cast<float>(framesBetweenSpawns())) return;

    auto offset = [this] { return radiun > 0 ? Random::range(-radiun, radiun) : 0; };
    const int a = offset();
    const int b = offset();
    const glm::vec3 at = transform().position() + glm::vec3(a, 20, b);
    // The copy keeps the template's own scale: stretching it sideways by a random factor of
    // 5 to 19 would turn a rider into a wall.
    GameObject* copy = gameObject().scene().instantiate(*original, at, glm::quat(1, 0, 0, 0));
    // The template may wait inactive in the scene so that it is not counted or seen itself.
    if (copy) copy->setActive(true);
    lastSpawned = copy;
    ++spawned;
    timeSpawn = 0;
}

} // namespace iw::game
