#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace iw::ui {
class Image;
}

namespace iw::game {

// The police station: an opening shot of a shooting in the yard, then the first officer to
// carry out. Later (a scene binding calls ShowCriminals) the screen fades to black while the
// pick-up point moves to the second officer and the attackers come back.
class TriosLevelHandler : public Component {
public:
    using ShowObjective = Event<>;
    using ExitPickingPosition = Event<>;
    using PickingUpPosition = Event<Ref<GameObject>>;
    static inline ShowObjective ShowLevelObjective;
    static inline ExitPickingPosition OnExitPickingPosition;
    static inline PickingUpPosition SetPickUpPosition;

    Ref<GameObject> cutSceneCam;
    Ref<GameObject> dummyCriminals;  // children 0 and 1: a path follower and a "run" clip each
    Ref<GameObject> dummyCivilians;  // child 0: a "GotShot" clip
    Ref<GameObject> pickingPosition1;
    Ref<GameObject> realCivilian;
    Ref<GameObject> realCriminals;
    Ref<GameObject> pickingPosition2;
    Ref<GameObject> realCivilian2;
    float delayTime = 0.0f;          // the scene's length before its last 2.5 s
    float fadeAmount = 0.1f;
    float fadeDelay = 0.05f;
    Ref<ui::Image> blackImage;
    Color temp = Color::black();

    void ShowCriminals();
    void ShowPickingPosition();

protected:
    void onEnable() override;

private:
    Routine scene();
    Routine fade();
};

} // namespace iw::game
