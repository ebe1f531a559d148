#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw::demo {

// Counts what passes through its trigger collider and what lands on its body.
class DemoTriggerZone : public Component {
public:
    int enters = 0;
    int exits = 0;
    int landings = 0;
    std::string lastVisitor;

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onCollisionEnter(const Collision& c) override;
};

} // namespace iw::demo
