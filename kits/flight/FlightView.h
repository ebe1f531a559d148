#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace iw::kits {

// The flight view: one of several camera objects shows at a time (a chase camera behind the
// aircraft, a cockpit camera on it, ...). Switching activates the next and deactivates the rest.
class FlightView : public Component {
public:
    std::vector<Ref<GameObject>> cameras;
    int32_t current = 0;

    void SwitchCamera();
    void ShowCamera(int index);

protected:
    void awake() override;
};

} // namespace iw::kits
