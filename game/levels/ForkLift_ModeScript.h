#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The fork-lift's two control sets: driving, or the fork's up and down buttons. While a button
// is held the fork moves one step a frame between its lowest and highest heights.
class ForkLift_ModeScript : public Component {
public:
    static constexpr float kTop = 2.82f;
    static constexpr float kBottom = 1.629f;
    static constexpr float kStep = 0.01f;

    Ref<GameObject> Forklift;
    Ref<GameObject> mainControls;
    Ref<GameObject> forkControls;
    bool FL_Up_press = false;
    bool FL_Down_press = false;
    bool FL_Mode_Check = false;

    void FL_Mode();
    void FL_Up_1() { FL_Up_press = true; }
    void FL_Up_2() { FL_Up_press = false; }
    void FL_Down_1() { FL_Down_press = true; }
    void FL_Down_2() { FL_Down_press = false; }

    void update() override;
};

} // namespace iw::game
