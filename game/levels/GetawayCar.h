#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace iw {
class PathFollower;
}

namespace iw::game {

class GpUiManager;

// The getaway car of a chase: it sets off along its route once play runs (not behind the
// objective dialog) and is caught when a vehicle body ("Vehicle") comes within catchDistance:
// it stops, and onCaught is called two seconds later.
class GetawayCar : public Component {
public:
    Ref<PathFollower> route; // the car's own follower when empty
    Ref<GpUiManager> hud;
    float catchDistance = 7.0f;
    Binding onCaught;

    bool started() const { return started_; }
    bool caught() const { return caught_; }

protected:
    void start() override;
    void update() override;

private:
    Routine caughtRoutine();
    bool started_ = false;
    bool caught_ = false;
};

} // namespace iw::game
