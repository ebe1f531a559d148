/*
 * Runs the photo sequence as a chain of coroutines. The trigger shows and hides the button, the
 * button starts photo(), photo() ends by starting flash(), and flash() starts takePhoto() to run
 * beside it. The once flag is true while the photo is still to be taken, and both the trigger
 * entry and the button test it. The objects in object_to_off and camera_to_off are hidden by
 * photo() and come back only at the end of flash(), so the two routines belong together.
 */
#include "game/levels/capture_picture.h"
#include "game/ui/SoundManager.h"
#include "game/ui/SecondaryDialogueScript.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"

namespace iw::game {

static const auto reg = registerComponent<capture_picture>("capture_picture", [](TypeBuilder<capture_picture>& t) {
    using C = capture_picture;
    t.field("camera_to_off", &C::camera_to_off)
        .field("object_to_off", &C::object_to_off)
        .field("side_object", &C::side_object)
        .field("side_object_off", &C::side_object_off)
        .field("camera", &C::camera)
        .field("target", &C::target)
        .field("scanning", &C::scanning)
        .field("dot1", &C::dot1)
        .field("dot2", &C::dot2)
        .field("capture_button", &C::capture_button)
        .field("capture_sound", &C::capture_sound)
        .field("bank_trigger", &C::bank_trigger)
        .field("base_trigger", &C::base_trigger)
        .field("sounds", &C::sounds)
        .field("audio", &C::audio)
        .field("ObjDialogSec", &C::ObjDialogSec)
        .field("picture", &C::picture)
        .field("once", &C::once)
        .op("capture_button_pressed", &C::capture_button_pressed);
});

namespace {
// An unset reference is skipped, so a scene may leave out objects it doesn't use.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
bool isPlayer(const Collider& c) {
    const GameObject& o = c.gameObject();
    return o.compareTag("Player") || o.compareTag("Vehicle");
}
} // namespace

void capture_picture::start() {
    // A source assigned in the scene wins; otherwise the one on this object is used, or a new one
    // is added, so flash() has something to play the shutter through.
    if (audio.get()) return;
    AudioSource* own = gameObject().getComponent<AudioSource>();
    audio = own ? own : gameObject().addComponent<AudioSource>();
}

void capture_picture::onTriggerEnter(Collider& other) {
    // Entry needs once, so the button is not offered again after the photo; the exit handler hides
    // it without that test.
    if (isPlayer(other) && once) show(capture_button, true);
}

void capture_picture::onTriggerExit(Collider& other) {
    if (isPlayer(other)) show(capture_button, false);
}

void capture_picture::capture_button_pressed() {
    // The button can still be bound after the photo; one photo per attempt.
    if (!once) return;
    // Cleared before the routine starts, so a second press during the sequence returns at the
    // check above.
    once = false;
    show(capture_button, false);
    startCoroutine(photo());
}

void capture_picture::setMutedSoundVolume(float volume) {
    GameObject* holder = sounds.get();
    // Child index 6 needs at least seven children; with fewer, or with no holder, the call does
    // nothing.
    if (!holder || holder->transform().childCount() <= kMutedSoundChild) return;
    if (auto* s = holder->transform().getChild(kMutedSoundChild).gameObject().getComponent<AudioSource>()) s->volume = volume;
}

Routine capture_picture::photo() {
    if (GameObject* marker = bank_trigger.get()) {
        // Only the marker's mesh and box collider go off here; the object itself stays active
        // until flash() deactivates it.
        if (auto* r = marker->getComponent<MeshRenderer>()) r->setEnabled(false);
        if (auto* c = marker->getComponent<BoxCollider>()) c->setEnabled(false);
    }
    setMutedSoundVolume(0.0f);
    show(capture_button, false);
    show(object_to_off, false);
    show(camera_to_off, false);
    show(camera, true);
    // The waits in this routine add up to 7 + 0.8 + 0.1 + 1 + 1 = 9.9 seconds before flash()
    // starts, and the 3 seconds there bring the whole sequence to about 12.9.
    co_await WaitForSeconds(7.0f);
    show(scanning, true);
    co_await WaitForSeconds(0.8f);
    show(dot1, true);
    co_await WaitForSeconds(0.1f);
    show(dot2, true);
    co_await WaitForSeconds(1.0f);
    show(scanning, false);
    show(dot1, false);
    show(dot2, false);
    show(target, true);
    co_await WaitForSeconds(1.0f);
    show(target, false);
    startCoroutine(flash());
}

// The spy camera's view drawn once into a texture of the picture's shape, which then keeps it:
// a camera of its own at the spy camera's place, on for the one frame of the shutter.
Routine capture_picture::takePhoto() {
    GameObject* spy = camera.get();
    ui::Image* image = picture.get();
    Camera* view = spy ? spy->getComponent<Camera>() : nullptr;
    // Without a spy camera or a picture to fill there is nothing to do, and the rest of flash()
    // goes on regardless.
    if (!view || !image) co_return;
    GameObject* holder = photoCamera_.get();
    // The holder is remembered in photoCamera_, so a later call reuses the object and its camera
    // instead of adding another.
    if (!holder) {
        holder = gameObject().scene().createObject("PhotoCamera", spy);
        photoCamera_ = holder;
    }
    auto* shot = holder->getComponent<Camera>();
    if (!shot) shot = holder->addComponent<Camera>();
    shot->fieldOfView = view->fieldOfView;
    shot->nearClipPlane = view->nearClipPlane;
    shot->farClipPlane = view->farClipPlane;
    shot->clearFlags = view->clearFlags;
    shot->backgroundColor = view->backgroundColor;
    shot->skyTop = view->skyTop;
    shot->skyHorizon = view->skyHorizon;
    shot->skyGround = view->skyGround;
    shot->targetWidth = kPhotoWidth;
    shot->targetHeight = kPhotoHeight;
    shot->targetTexture = "spy_photo";
    shot->depth = view->depth - 1;
    shot->setEnabled(true);
    // The image gets the target's texture before the wait, and the view is drawn into that texture
    // at the end of the frame.
    if (const auto& rt = shot->target()) image->sprite = rt->texture();
    image->color = Color::white();
    co_await WaitForSeconds(0); // drawn at the end of this frame
    shot->setEnabled(false);
}

Routine capture_picture::flash() {
    // Started while the spy camera's object is still active; that object is switched off only
    // after the three seconds below.
    startCoroutine(takePhoto());
    show(side_object_off, false);
    if (AudioSource* a = audio.get(); a && capture_sound) {
        // The volume is taken from the sound manager at the moment of the shutter; without a
        // manager the source keeps the volume it has.
        if (SoundManager* sm = SoundManager::instance()) a->volume = sm->soundValue;
        a->playOneShot(capture_sound);
    }
    show(side_object, true);
    co_await WaitForSeconds(3.0f);
    once = false;
    show(side_object, false);
    show(object_to_off, true);
    show(camera_to_off, true);
    show(camera, false);
    show(bank_trigger, false);
    if (SecondaryDialogueScript* d = SecondaryDialogueScript::SDS.get()) d->SecondaryText(0);
    show(ObjDialogSec, true);
    show(base_trigger, true);
    setMutedSoundVolume(1.0f);
}

// Kept for scenes that end the level on the photo itself; the sequence above does not.
Routine capture_picture::CompleteLevel() {
    co_await WaitForSeconds(1.0f);
    if (LevelCompleteHandler.hasSubscribers()) LevelCompleteHandler.raise();
}

} // namespace iw::game
