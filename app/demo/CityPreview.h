#pragma once
#include "engine/core/Component.h"

namespace iw::demo {

// For looking at the city on its own (the city_view scene): wakes the environment, which the
// game's scene flow would otherwise do, and shows one of its children as the view, the others
// switched off.
class CityPreview : public Component {
public:
    Ref<GameObject> environment;
    int view = 0;

    void showView(int index);

protected:
    void awake() override;
};

} // namespace iw::demo
