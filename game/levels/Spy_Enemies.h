#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw::game {

// The spy point over the gang's hideout: the first fly-in shows the enemies through the spy
// camera for 7 s, then the robot takes over with its on-foot controls.
class Spy_Enemies : public Component {
public:
    Ref<GameObject> camera_to_off;
    Ref<GameObject> object_to_off;
    Ref<GameObject> camera;
    Ref<GameObject> mainCam;
    Ref<GameObject> robot;
    Ref<GameObject> roboconversion;
    Ref<GameObject> npcManager;
    Ref<GameObject> robotControls;
    Ref<GameObject> jetControls;
    Ref<GameObject> ObjDialogSec;
    bool once = true;

protected:
    void onTriggerEnter(Collider& other) override;

private:
    Routine spyView();
    Routine handOver();
};

} // namespace iw::game
