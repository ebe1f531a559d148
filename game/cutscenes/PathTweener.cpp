/*
 * Builds one sequence on enable that moves and then rotates its own object to each waypoint in
 * turn, tweenDuration seconds for each tween.
 */
#include "game/cutscenes/PathTweener.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenSystem.h"

namespace iw::game {

static const auto reg = registerComponent<PathTweener>("PathTweener", [](TypeBuilder<PathTweener>& t) {
    t.field("tweenDuration", &PathTweener::tweenDuration).field("pathTransforms", &PathTweener::pathTransforms);
});

void PathTweener::onEnable() {
    Sequence& seq = tween::sequence();
    const float d = tweenDuration;
    for (size_t i = 0; i < pathTransforms.size(); ++i) {
        GameObject* point = pathTransforms[i].get();
        if (!point) continue;
        // With d = 2, waypoint 0 has no pause and waypoint 3 waits 6 s before its move and 6 s
        // before its turn. A skipped slot still uses up its number.
        const float pause = static_cast<float>(i) * d;
        if (pause > 0) seq.appendInterval(pause);
        seq.append(tween::move(transform(), point->transform().position(), d));
        if (pause > 0) seq.appendInterval(pause);
        seq.append(tween::rotate(transform(), point->transform().eulerAngles(), d));
    }
    seq.setTarget(&gameObject());
}

} // namespace iw::game
