#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::ui {
class Image;
}

namespace iw::game {

// Fades a full-screen loading image out in steps of alphaDecreaseAmount every 0.05 s.
class LoadingHandler : public Component {
public:
    Ref<ui::Image> LoadingLayer;
    float alphaDecreaseAmount = 0.05f;

    void start() override;

private:
    Routine fade();
};

} // namespace iw::game
