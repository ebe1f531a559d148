#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::demo {

// Counts presses of the demo button and tells whoever listens.
class DemoCounter : public Component {
public:
    static inline Event<int> Counted;

    int count = 0;
    int step = 1;

    void Increment();
    void ResetCount();
};

} // namespace iw::demo
