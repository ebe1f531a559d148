#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw::ui {
class Text;
}

namespace iw::game {

// The truck bed: a crate that comes to rest inside this trigger for `settleTime` seconds is
// loaded, and its marker (`loadedMarkers`, same order as `crates`) is switched off for the
// level's completion watcher. A loaded crate stays loaded.
class CrateLoadZone : public Component {
public:
    std::vector<Ref<GameObject>> crates;
    std::vector<Ref<GameObject>> loadedMarkers;
    float settleTime = 1.0f;
    float restSpeed = 0.3f; // metres per second; slower counts as resting
    Ref<ui::Text> counter;  // "Crates loaded: 1/2"

    int loadedCount() const;
    bool isLoaded(size_t crate) const { return crate < loaded_.size() && loaded_[crate]; }

    void start() override;
    void onTriggerEnter(Collider& other) override { seen(other); }
    void onTriggerStay(Collider& other) override { seen(other); }
    void update() override;

private:
    void seen(Collider& other);
    void showCount();
    std::vector<char> loaded_;
    std::vector<int64_t> seenFrame_;   // the frame of the last physics report of each crate
    std::vector<float> restedFor_;
};

} // namespace iw::game
