/*
 * Wakes an environment object, then keeps one child of its own object active, chosen by index.
 */
#include "app/demo/CityPreview.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace iw::demo {

static const auto reg = registerComponent<CityPreview>("CityPreview", [](TypeBuilder<CityPreview>& t) {
    t.field("environment", &CityPreview::environment).field("view", &CityPreview::view);
    t.op("showView", &CityPreview::showView);
});

void CityPreview::awake() {
    if (GameObject* env = environment.get()) env->setActive(true);
    showView(view);
}

void CityPreview::showView(int index) {
    view = index;
    int i = 0;
    // Indices start at 0: 1 leaves only the second child active, and one out of range hides them
    // all.
    for (Transform* t : transform().children()) t->gameObject().setActive(i++ == index);
}

} // namespace iw::demo
