#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace iw {
class Camera;
}

namespace iw::game {

// The robot turning into its bike (or back) in about a second: the parts of the body going
// away fold up toward their joints one after another, the farthest first, while the body
// sinks to the bike's height; the arriving body's parts unfold the same way in reverse; sparks
// fly, a flash swells at the turn, and the watching camera pushes in and eases back. It ends on
// the arriving body in its own pose, every part as authored, so the vehicle (or robot) that
// replaces it shows without a pop. Started by the conversion through its clip's event.
class TransformationSequence : public Component {
public:
    Ref<GameObject> robotShape;   // the chosen robot's model
    Ref<GameObject> vehicleShape; // the chosen robot's bike
    Ref<GameObject> sparks;       // shown while it plays
    Ref<GameObject> flash;        // swells and fades at the middle
    std::vector<Ref<Camera>> cameras; // the first active one is pushed in
    float duration = 1.2f;
    float pushIn = 9.0f;          // degrees of field of view at the middle
    float flashSize = 3.5f;

    void play(bool toVehicle);
    void ToVehicle() { play(true); }
    void ToRobot() { play(false); }
    bool isPlaying() const { return playing_; }
    float progress() const { return t_; }

protected:
    void update() override;
    void onDisable() override;

private:
    struct Part {
        Ref<GameObject> object;
        glm::vec3 scale{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float delay = 0; // 0..1 within its half
    };
    std::vector<Part> collect(GameObject* shape, bool farthestFirst) const;
    void pose(std::vector<Part>& parts, float progress, bool folding) const;
    void finish();

    std::vector<Part> leaving_, arriving_;
    Ref<GameObject> leavingShape_, arrivingShape_;
    Ref<Camera> pushed_;
    float baseFov_ = 0;
    float t_ = 0;
    bool playing_ = false;
};

} // namespace iw::game
