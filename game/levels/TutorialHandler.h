#pragma once
#include "game/levels/LevelModel.h"

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <string>
#include <vector>

namespace iw::ui {
class Image;
class Text;
} // namespace iw::ui

namespace iw::game {

// The tutorial level's steps, in a fixed order: fade in at the start, walk to a point, fade,
// the look pad, the fly button, the flying pointer, the joystick, the map and a second point,
// and the fly button again to finish. Each step shows one of `tutorialTexts` in the panel.
class TutorialHandler : public Component {
public:
    using JoyStickManager = Event<>;
    using LevelComplete = Event<>;
    static inline JoyStickManager DisableJoyStick;
    static inline LevelComplete LevelCompleteHandler;

    std::vector<std::string> tutorialTexts; // entries 1 to 6 are the steps' texts
    Ref<GameObject> joyStickButton;
    Ref<GameObject> FlyButton;
    std::vector<Ref<GameObject>> touchDetails; // entry 0 also goes with the flying pointer
    Ref<ui::Text> tutorialTextField;
    Ref<GameObject> tutorialHeading;
    ScenePoint StartPosition;
    Ref<ui::Image> blackImage;
    Color temp{0, 0, 0, 0};
    float fadeDelay = 0;
    float fadeAmount = 0;
    ScenePoint myPlayer;
    Ref<GameObject> pointerToFly;
    Ref<GameObject> playerPoint;
    Ref<GameObject> mapData;
    Ref<GameObject> secondPosition;
    bool isFlying = false;

    void start() override;

    void FlyButtonClicked();
    void JoyStickTutorialEnd();
    void FinalPointReached();
    void JoyStickTutorial(bool show);

private:
    Routine fade();
    Routine opening();
    Routine secondFade();
    Routine flying();
    Routine ending();
    void showText(size_t entry);
    void releaseJoystick();
    void setBlackAlpha(float alpha);
};

} // namespace iw::game
