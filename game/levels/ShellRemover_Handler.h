#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// A spent mini-gun shell: kicked out along its nose when it appears, gone half a second later.
class ShellRemover_Handler : public Component {
public:
    static constexpr float kLifetime = 0.5f;

protected:
    void start() override;
};

} // namespace iw::game
