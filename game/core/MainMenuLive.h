#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The shot behind the main menu: a flying bike crossing the city, seen from its own camera.
class MainMenuLive : public Component {
public:
    Ref<GameObject> flyingcarcam;
    Ref<GameObject> flyingcar;
    Ref<GameObject> fadein;
    Ref<GameObject> env;

    void awake() override;
    void start() override;
    void onDisable() override;

private:
    Routine shot();
};

} // namespace iw::game
