#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw::game {

// A rocket-sensitive area: a rocket flying in is blown up, and an enemy's area passes a
// 200-point hit to the enemy it belongs to.
class RocketDamage_AreaHandler : public Component {
public:
    static constexpr float kRocketDamage = 200.0f;

    bool isEnemy = false;

protected:
    void onTriggerEnter(Collider& other) override;

private:
    // Rockets already blown up here: one still passing through must not hit twice.
    std::vector<Ref<GameObject>> spent_;
};

} // namespace iw::game
