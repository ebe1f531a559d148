/*
 * Counts crates that stay at rest inside a trigger. The trigger callbacks only stamp the current
 * frame on a matching crate; update() turns the stamps into resting time and marks the crate
 * loaded. The state arrays are sized in start() and share their index with crates, so that list
 * must not shrink afterwards.
 */
#include "game/levels/CrateLoadZone.h"

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace iw::game {

static const auto reg = registerComponent<CrateLoadZone>("CrateLoadZone", [](TypeBuilder<CrateLoadZone>& t) {
    t.field("crates", &CrateLoadZone::crates)
        .field("loadedMarkers", &CrateLoadZone::loadedMarkers)
        .field("settleTime", &CrateLoadZone::settleTime)
        .field("restSpeed", &CrateLoadZone::restSpeed)
        .field("counter", &CrateLoadZone::counter);
});

void CrateLoadZone::start() {
    loaded_.assign(crates.size(), 0);
    // -1 means not reported yet. update() tests for it because at frame 1 the difference, 1 - (-1)
    // = 2, would otherwise pass as recent.
    seenFrame_.assign(crates.size(), -1);
    restedFor_.assign(crates.size(), 0.0f);
    showCount();
}

int CrateLoadZone::loadedCount() const { return static_cast<int>(std::count(loaded_.begin(), loaded_.end(), 1)); }

// A collider is matched through its rigidbody's object when it has one, so a collider on a child
// still counts for its crate. The second bound covers reports that arrive before start().
void CrateLoadZone::seen(Collider& other) {
    Rigidbody* body = other.attachedRigidbody();
    const GameObject* o = body ? &body->gameObject() : &other.gameObject();
    for (size_t i = 0; i < crates.size() && i < seenFrame_.size(); ++i)
        if (crates[i].get() == o) seenFrame_[i] = Time::frameCount();
}

void CrateLoadZone::update() {
    const float dt = static_cast<float>(Time::deltaTime());
    bool changed = false;
    for (size_t i = 0; i < loaded_.size(); ++i) {
        if (loaded_[i]) continue;
        GameObject* crate = crates[i].get();
        // Frames without a physics step carry the last report over.
        const bool inside = crate && seenFrame_[i] >= 0 && Time::frameCount() - seenFrame_[i] <= 2;
        Rigidbody* body = crate ? crate->getComponent<Rigidbody>() : nullptr;
        const bool resting = !body || glm::length(body->velocity()) < restSpeed;
        // Rest must be unbroken: with settleTime 1, a crate bumped after 0.9 s starts again from
        // zero.
        restedFor_[i] = inside && resting ? restedFor_[i] + dt : 0.0f;
        if (restedFor_[i] < settleTime) continue;
        loaded_[i] = 1;
        changed = true;
        if (i < loadedMarkers.size())
            if (GameObject* m = loadedMarkers[i].get()) m->setActive(false);
    }
    if (changed) showCount();
}

void CrateLoadZone::showCount() {
    if (ui::Text* t = counter.get())
        t->text = "Crates loaded: " + std::to_string(loadedCount()) + "/" + std::to_string(crates.size());
}

} // namespace iw::game
