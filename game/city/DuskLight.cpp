/*
 * Gives a scene dusk light while enabled and puts back what it found when disabled. onEnable saves
 * the sun, ambient and fog values before overwriting them; takeSkies does the same for each camera
 * that draws a sky, and lightsOn activates objects under the scenery. lateUpdate repeats the last
 * two for cameras and scenery that appear later. onDisable works from the saved values, flags and
 * lists.
 */
#include "game/city/DuskLight.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Fog.h"
#include "engine/render/Light.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<DuskLight>("DuskLight", [](TypeBuilder<DuskLight>& t) {
    t.field("skyTop", &DuskLight::skyTop)
        .field("skyHorizon", &DuskLight::skyHorizon)
        .field("skyGround", &DuskLight::skyGround)
        .field("sunColor", &DuskLight::sunColor)
        .field("sunIntensity", &DuskLight::sunIntensity)
        .field("sunRotation", &DuskLight::sunRotation)
        .field("ambientSky", &DuskLight::ambientSky)
        .field("ambientGround", &DuskLight::ambientGround)
        .field("ambientIntensity", &DuskLight::ambientIntensity)
        .field("fogColor", &DuskLight::fogColor)
        .field("fogStart", &DuskLight::fogStart)
        .field("fogEnd", &DuskLight::fogEnd)
        .field("scenery", &DuskLight::scenery);
});

// sunTaken_ and fogTaken_ are set only once values have been saved, so if there is no sun or fog
// now, onDisable won't write unsaved values to one that turns up later.
void DuskLight::onEnable() {
    if (Light* sun = Light::sun()) {
        sunColor_ = sun->color, sunIntensity_ = sun->intensity, sunRotation_ = sun->transform().eulerAngles();
        ambientSky_ = sun->ambientSky, ambientGround_ = sun->ambientGround, ambientIntensity_ = sun->ambientIntensity;
        sun->color = sunColor, sun->intensity = sunIntensity;
        sun->transform().setEulerAngles(sunRotation);
        sun->ambientSky = ambientSky, sun->ambientGround = ambientGround, sun->ambientIntensity = ambientIntensity;
        sunTaken_ = true;
    }
    if (Fog* fog = Fog::current()) {
        fogColor_ = fog->color, fogStart_ = fog->start, fogEnd_ = fog->end;
        fog->color = fogColor, fog->start = fogStart, fog->end = fogEnd;
        fogTaken_ = true;
    }
    takeSkies();
    lightsOn();
}

// The city may be built after this wakes: until its batches are found, look again each frame.
void DuskLight::lightsOn() {
    GameObject* city = gameObject().scene().find(scenery, true);
    if (!city) return;
    for (Transform* t : city->transform().children()) {
        GameObject& o = t->gameObject();
        // rfind at position 0 tests for a prefix: "Evening lights 2" matches, "Old Evening lights"
        // doesn't. Children already active are passed over, so onDisable switches off only those
        // turned on here.
        if (o.name().rfind("Evening lights", 0) != 0 || o.activeSelf()) continue;
        o.setActive(true);
        evening_.emplace_back(&o);
    }
    // Set once the scenery is found, even if no child matched, which ends the search until the
    // next enable.
    lightsOn_ = true;
}

// Cameras come and go (opening shots, the chase cameras): every frame, the new ones get the sky.
void DuskLight::lateUpdate() {
    takeSkies();
    if (!lightsOn_) lightsOn();
}

void DuskLight::takeSkies() {
    for (Camera* c : Camera::live()) {
        if (c->clearFlags != ClearFlags::Sky) continue;
        // A camera's colours are saved only the first time it is met; saving again on a later
        // frame would record the dusk colours written below as its own.
        if (std::none_of(skies_.begin(), skies_.end(), [c](const Sky& s) { return s.camera.get() == c; }))
            skies_.push_back({c, c->skyTop, c->skyHorizon, c->skyGround});
        c->skyTop = skyTop, c->skyHorizon = skyHorizon, c->skyGround = skyGround;
    }
}

void DuskLight::onDisable() {
    if (sunTaken_)
        if (Light* sun = Light::sun()) {
            sun->color = sunColor_, sun->intensity = sunIntensity_;
            sun->transform().setEulerAngles(sunRotation_);
            sun->ambientSky = ambientSky_, sun->ambientGround = ambientGround_, sun->ambientIntensity = ambientIntensity_;
        }
    if (fogTaken_)
        if (Fog* fog = Fog::current()) fog->color = fogColor_, fog->start = fogStart_, fog->end = fogEnd_;
    // Cameras switched off meanwhile get theirs back too; destroyed ones are gone.
    for (const Sky& s : skies_)
        if (Camera* c = s.camera.get()) c->skyTop = s.top, c->skyHorizon = s.horizon, c->skyGround = s.ground;
    // Emptied so that the next onEnable saves each camera's colours afresh instead of keeping
    // those from this round.
    skies_.clear();
    for (const Ref<GameObject>& o : evening_)
        if (GameObject* g = o.get()) g->setActive(false);
    evening_.clear();
    lightsOn_ = false;
    sunTaken_ = fogTaken_ = false;
}

} // namespace iw::game
