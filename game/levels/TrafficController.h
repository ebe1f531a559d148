#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw {
class ClipPlayer;
class PathFollower;
} // namespace iw

namespace iw::game {

// On a traffic car: the car holds still while the player, an enemy or a driven vehicle is in
// its zone ahead (a trigger on the car's object), and drives on when that one leaves.
class TrafficController : public Component {
public:
    Ref<PathFollower> car;
    std::vector<Ref<ClipPlayer>> wheelAnims;

    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    static bool blocks(const Collider& other);

private:
    void hold();
    void drive();
};

} // namespace iw::game
