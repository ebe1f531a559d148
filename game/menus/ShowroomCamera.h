#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace iw::game {

// Frames the robot-selection turntable inside a rect of the screen's UI (the stage: the room
// beside the stats panel, between the top bar and the buy button), whatever the screen's shape:
// the camera keeps its angle and moves along its own axes until a box of `subjectSize` metres
// around `subject` + `focusOffset` fills `fill` of the stage and sits at its centre.
class ShowroomCamera : public Component {
public:
    Ref<GameObject> stage;
    Ref<GameObject> subject;
    glm::vec3 focusOffset{0.0f, 2.2f, 0.0f};
    glm::vec2 subjectSize{10.0f, 6.5f}; // width and height as the camera sees them
    float fill = 0.92f;

    // Where the camera goes for a stage given as fractions of the screen (from the bottom left),
    // a vertical field of view and the screen's aspect.
    static glm::vec3 framed(const glm::vec3& focus, const glm::vec3& forward, const glm::vec3& right, const glm::vec3& up,
                            glm::vec2 subjectSize, float fill, glm::vec2 stageCentre, glm::vec2 stageSize,
                            float fieldOfView, float aspect);

protected:
    void onEnable() override { frame(); }
    void lateUpdate() override { frame(); }

private:
    void frame();
};

} // namespace iw::game
