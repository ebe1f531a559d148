#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <vector>

namespace iw::demo {

// Puts the HUD into a chosen state without a level behind it, for screenshots and reviews of
// the layout: wakes the given objects, then calls the HUD's operations as a level would.
class HudPreview : public Component {
public:
    std::vector<Ref<GameObject>> activate; // woken first, in order
    Binding onStart;                       // called once, on the first frame
    float delay = 0.0f;                    // game seconds before onDelayed
    Binding onDelayed;

    void awake() override;
    void start() override;

    void RunDelayed();
    // A scenario that wants the state before onDelayed calls this (also before the first frame).
    void CancelDelayed();

private:
    bool cancelled_ = false;
};

} // namespace iw::demo
