#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

#include <memory>

namespace iw {
class AudioClip;
class AudioSource;
} // namespace iw

namespace iw::ui {
class Image;
}

namespace iw::game {

// The spy pigeon's photo point: flying into it offers the capture button; pressing it plays the
// spy-camera look (scan marks, target frame, flash and shutter) and then opens the way home.
class capture_picture : public Component {
public:
    using LevelComplete = Event<>;
    static inline LevelComplete LevelCompleteHandler;

    Ref<GameObject> camera_to_off;
    Ref<GameObject> object_to_off;
    Ref<GameObject> side_object;
    Ref<GameObject> side_object_off;
    Ref<GameObject> camera;
    Ref<GameObject> target;
    Ref<GameObject> scanning;
    Ref<GameObject> dot1;
    Ref<GameObject> dot2;
    Ref<GameObject> capture_button;
    std::shared_ptr<AudioClip> capture_sound;
    Ref<GameObject> bank_trigger;
    Ref<GameObject> base_trigger;
    Ref<GameObject> sounds;
    Ref<AudioSource> audio;
    Ref<GameObject> ObjDialogSec;
    // Shows the spy camera's view at the shutter (the snapshot's picture).
    Ref<ui::Image> picture;
    bool once = true;

    void capture_button_pressed();

    // The level's music source, muted while the spy camera runs.
    static constexpr size_t kMutedSoundChild = 6;
    // The photo's pixels, the shape of the snapshot's picture.
    static constexpr int kPhotoWidth = 660;
    static constexpr int kPhotoHeight = 400;

protected:
    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    Routine photo();
    Routine flash();
    Routine CompleteLevel();
    void setMutedSoundVolume(float volume);
    Routine takePhoto();
    Ref<GameObject> photoCamera_;
};

} // namespace iw::game
