#pragma once
#include "engine/core/Component.h"

namespace iw::kits {
class FlyingBikeController;
}

namespace iw::game {

// On the flying bike: inside a landing zone (a trigger tagged "conversion") it slows the bike
// to a crawl and shows the landing button; leaving the zone brings back cruising speed and
// hides the button. Only the levels with landing zones use it.
class JetToRobotConversionTriger : public Component {
public:
    Ref<kits::FlyingBikeController> flightHandler;
    Ref<GameObject> groundcarbutton;

    static bool levelHasLandingZones(int level);

protected:
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

} // namespace iw::game
