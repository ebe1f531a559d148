#include "game/levels/level_complete.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::game {

static const auto reg = registerComponent<level_complete>("level_complete", [](TypeBuilder<level_complete>& t) {
    t.field("obj_1", &level_complete::obj_1).field("obj_2", &level_complete::obj_2);
});

namespace {
bool off(const Ref<GameObject>& o) {
    const GameObject* g = o.get();
    return !g || !g->activeSelf();
}
} // namespace

// A new wait starts every frame both are off; the complete dialog acts on the first request.
void level_complete::update() {
    if (off(obj_1) && off(obj_2)) startCoroutine(completeAfter(1.0f));
}

Routine level_complete::completeAfter(float delay) {
    co_await WaitForSeconds(delay);
    if (LevelCompleteHandler.hasSubscribers()) LevelCompleteHandler.raise();
}

} // namespace iw::game
