#pragma once
#include "engine/core/Component.h"

namespace iw::demo {

// Shows or hides one object from a binding (a button, a video's end) and counts the times.
class DemoActivator : public Component {
public:
    Ref<GameObject> target;
    int activations = 0;

    void Activate();
    void Deactivate();
};

} // namespace iw::demo
