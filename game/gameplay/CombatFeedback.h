#pragma once
#include "engine/core/Component.h"

#include <vector>

namespace iw {
class CameraShake;
}

namespace iw::game {

class HomingMissile_Launcher;

// Weight on the heavy hits: a kill or a rocket strike holds the game almost still for a few
// hundredths of a second (hit-stop) and shakes whichever of `cameras` is showing. The hit-stop
// only dips a time scale of 1 and only puts back the scale it set, so pause, adverts and the
// last kill's slow motion keep theirs.
class CombatFeedback : public Component {
public:
    std::vector<Ref<CameraShake>> cameras;
    float hitStopScale = 0.05f;
    float killStopSeconds = 0.05f;   // real seconds
    float rocketStopSeconds = 0.08f;
    float killShake = 0.22f;         // metres
    float rocketShake = 0.5f;
    float shakeSeconds = 0.35f;

    bool hitStopping() const { return stopping_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void EnemyKilled();
    void RocketFired(GameObject* enemy, HomingMissile_Launcher* missile);
    void heavyHit(float stopSeconds, float shake);
    Routine hitStop(float seconds);
    void endHitStop();

    RoutineHandle stop_;
    bool stopping_ = false;
};

} // namespace iw::game
