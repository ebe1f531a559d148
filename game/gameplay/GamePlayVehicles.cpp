#include "game/gameplay/GamePlayVehicles.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/PersonSwitchingHandler.h"
#include "game/ui/GpUiManager.h"
#include "game/ui/SoundManager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/PostProcessProfile.h"
#include "kits/minimap/MiniMap.h"
#include "kits/motorbike/BikeFollowCamera.h"
#include "kits/motorbike/FlyingBikeController.h"
#include "kits/motorbike/MotorbikeController.h"

#include <algorithm>
#include <optional>

namespace iw::game {

void GamePlayVehicles::startLevelControls() { m_.startCoroutine(conversionButtonsSetUp()); }

void GamePlayVehicles::smooth_camera_move() {
    GameObject* cam = m_.jetcam.get();
    GameObject* holder = m_.downCheck ? m_.jet.get() : m_.jetParent.get();
    if (!cam || !holder) return;
    if (cam->transform().parent() != &holder->transform()) cam->transform().setParent(&holder->transform());
}

// Each level starts with the controls of its HUD profile; the conversion buttons come once the
// opening scene has had its time.
Routine GamePlayVehicles::conversionButtonsSetUp() {
    const LevelRule& rule = LevelRules::current();
    switch (rule.hud) {
    case HudProfile::Pigeon:
    case HudProfile::Jet:
        if (GpUiManager* hud = m_.gpUiManager.get()) {
            hud->JetControlsActive();
            // Boost and altitude steer the flying bike: they do nothing for the pigeon or the jet.
            hud->ShowFlyingBikeControls(false);
            // Only the jet has a health of its own to show.
            hud->ShowFlightHealthBar(rule.body == Body::Jet);
        }
        if (!rule.flightArmed)
            for (Ref<GameObject>* o : {&m_.fire, &m_.rocket, &m_.jetGun1, &m_.jetGun2, &m_.jetGun3}) setActive(*o, false);
        setActive(m_.playerCam, false);
        break;
    case HudProfile::Bike: {
        const double setUpAt = rule.conversionDelay;
        // A level that starts on the bike shows only the bike's set, from the bike's arrival;
        // the take-off is not offered before there is a bike to take off.
        if (rule.bike == BikeRule::AtOnce || rule.bike == BikeRule::After11s) {
            if (GpUiManager* hud = m_.gpUiManager.get()) hud->RobotControlsHide();
            double waited = 0.0;
            while (!(m_.groundBike && m_.groundBike->activeInHierarchy())) {
                co_await NextFrame();
                waited += Time::deltaTime();
            }
            if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsActive();
            if (waited < setUpAt) co_await WaitForSeconds(setUpAt - waited);
        } else {
            co_await WaitForSeconds(setUpAt);
        }
        // A level with its own bike buttons starts on foot: a robot still on foot keeps its
        // camera and controls.
        if (rule.bike == BikeRule::OwnButtons && !(m_.groundBike && m_.groundBike->activeInHierarchy())) break;
        setActive(m_.flyingConversionButtons, true);
        setActive(m_.playerCam, false);
        if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsActive();
        break;
    }
    case HudProfile::Robot:
        co_await WaitForSeconds(rule.conversionDelay);
        setActive(m_.playerCam, true);
        // No BIKE where the level has no bike to offer.
        if (rule.bike == BikeRule::OnRequest) setActive(m_.robocarConversionButtons, true);
        break;
    }
}

// The person climbs onto the vehicle: a passenger shows on both bike bodies, so they stay
// aboard through a take-off or a landing.
void GamePlayVehicles::carryOnVehicle() {
    for (const Ref<GameObject>* body : {&m_.groundBike, &m_.jet})
        if (GameObject* b = body->get())
            if (Transform* seat = b->transform().find("Passenger")) seat->gameObject().setActive(true);
    if (GameObject* j = m_.jet.get(); j && j->activeInHierarchy()) setFlightSpeed(20.0f);
    if (GameObject* b = m_.groundBike.get())
        if (auto* ride = b->getComponent<kits::MotorbikeController>()) ride->Park(false);
    if (auto* persons = m_.gameObject().scene().findObjectOfType<PersonSwitchingHandler>()) persons->SwitchPersons();
    m_.HasPickedUpPerson();
}

namespace {
void playClip(ClipPlayer* player, const std::string& name, float speed) {
    if (!player) return;
    if (speed > 0.0f) player->setSpeed(name, speed);
    player->play(name);
}

void playSound(const Ref<AudioSource>& source) {
    if (AudioSource* a = source.get()) a->play();
}

void copyLocalPosition(const Ref<GameObject>& to, const Ref<GameObject>& from, glm::vec3 offset = glm::vec3(0.0f)) {
    GameObject* t = to.get();
    GameObject* f = from.get();
    if (t && f) t->transform().setLocalPosition(f->transform().localPosition() + offset);
}

constexpr float kBikeRideHeight = 0.05f; // the ground bike's origin above the road it stands on
constexpr float kLandingReach = 400.0f;

// The first solid surface under a landing flying bike, if it is within reach.
std::optional<glm::vec3> groundUnder(glm::vec3 from) {
    RaycastHit hit;
    if (!Physics::raycast(from + glm::vec3(0.0f, 0.5f, 0.0f), {0.0f, -1.0f, 0.0f}, kLandingReach, hit)) return std::nullopt;
    return glm::vec3(from.x, hit.point.y + kBikeRideHeight, from.z);
}
} // namespace

kits::FlyingBikeController* GamePlayVehicles::flightController() const {
    GameObject* body = m_.jet.get();
    return body ? body->getComponent<kits::FlyingBikeController>() : nullptr;
}

// The vehicle whose body is live, if any (the transformation bodies do not count).
GameObject* GamePlayVehicles::vehicleOnScreen() const {
    for (const Ref<GameObject>* body : {&m_.groundBike, &m_.jet})
        if (GameObject* b = body->get(); b && b->activeInHierarchy()) return b;
    return nullptr;
}

bool GamePlayVehicles::robotOnScreen() const {
    GameObject* p = m_.myPlayer.get();
    return p && p->activeInHierarchy();
}

void GamePlayVehicles::setFlightSpeed(float speed) {
    if (kits::FlyingBikeController* flight = flightController()) flight->SetForwardSpeed(speed);
}

void GamePlayVehicles::setMinimapTarget(const Ref<GameObject>& body) {
    if (kits::MiniMap* minimap = m_.miniMapHandler.get()) minimap->SetTarget(body);
}

void GamePlayVehicles::ConvertToGroundBike() {
    if (!robotOnScreen()) return;
    m_.RobotLeaving();
    setActive(m_.carButton, false);
    if (GameObject* body = m_.transferRobo.get())
        if (GameObject* player = m_.myPlayer.get()) body->transform().setPosition(player->transform().position());
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RobotControlsHide();
    setFlightSpeed(0.0f);
    setActive(m_.transferRobo, true);
    playClip(m_.convertedRoboBikeAnim.get(), "converttobike", 1.2f);
    playSound(m_.robotConversionSound);
    setActive(m_.myPlayer, false);
    m_.startCoroutine(robotToGroundBike());
}

// The robot's camera watches the transformation and hands over to the bike's camera: turning
// it off with the robot left no camera at all, a black screen for the whole transformation.
Routine GamePlayVehicles::robotToGroundBike() {
    co_await WaitForSeconds(m_.timeToTransform);
    setActive(m_.playerCam, false);
    copyLocalPosition(m_.groundBike, m_.transferRobo);
    setActive(m_.groundcarParent, true);
    setActive(m_.transferRobo, false);
    setActive(m_.groundBike, true);
    setActive(m_.bikeCamera, true);
    if (GameObject* cam = m_.bikeCamera.get())
        if (auto* follow = cam->getComponent<kits::BikeFollowCamera>()) {
            follow->target = m_.groundBike;
            follow->snap();
        }
    setMinimapTarget(m_.groundBike);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(m_.robotButton, true);
}

void GamePlayVehicles::ConverToRobot() {
    setActive(m_.robotButton, false);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsHide();
    copyLocalPosition(m_.transferRobo, m_.groundBike);
    setActive(m_.transferRobo, true);
    playClip(m_.convertedRoboBikeAnim.get(), "converttorobot", 1.2f);
    playSound(m_.robotConversionSound);
    setActive(m_.groundcarParent, false);
    m_.startCoroutine(groundBikeToRobot());
}

Routine GamePlayVehicles::groundBikeToRobot() {
    co_await WaitForSeconds(m_.timeToTransform);
    copyLocalPosition(m_.myPlayer, m_.transferRobo);
    setActive(m_.transferRobo, false);
    setActive(m_.playerCam, true);
    setActive(m_.myPlayer, true);
    setActive(m_.bikeCamera, false);
    setMinimapTarget(m_.myPlayer);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RobotControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(m_.carButton, true);
}

void GamePlayVehicles::FlyingBikeActive() {
    setActive(m_.flyingcarActiveButton, false);
    copyLocalPosition(m_.convertedBike, m_.groundBike, glm::vec3(0.0f, 3.0f, 0.0f));
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsHide();
    setFlightSpeed(0.0f);
    playSound(m_.boostSound);
    setActive(m_.convertedBike, true);
    playClip(m_.convertedFlyingbikeAnim.get(), "StartFly", 0.0f);
    setActive(m_.groundBike, false);
    m_.startCoroutine(groundBikeToFlyingBike());
}

Routine GamePlayVehicles::groundBikeToFlyingBike() {
    co_await WaitForSeconds(m_.timeToTransform);
    copyLocalPosition(m_.jet, m_.convertedBike);
    // It flies off the way the bike faced.
    if (GameObject* j = m_.jet.get())
        if (GameObject* b = m_.groundBike.get()) j->transform().setRotation(b->transform().rotation());
    setActive(m_.jetParent, true);
    setActive(m_.jetcam, true);
    setActive(m_.bikeCamera, false);
    setActive(m_.jet, true);
    setMinimapTarget(m_.jet);
    setActive(m_.convertedBike, false);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->JetControlsActive();
    co_await WaitForSeconds(2.0);
    setActive(m_.flyingcarDeActiveButton, true);
}

void GamePlayVehicles::GroundCarActive() {
    setActive(m_.flyingcarDeActiveButton, false);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->JetControlsHide();
    setFlightSpeed(0.0f);
    playSound(m_.robotConversionSound);
    copyLocalPosition(m_.convertedBike, m_.jet);
    m_.startCoroutine(flyingBikeToGroundBike());
}

// Its first step runs at once, inside the button's press.
Routine GamePlayVehicles::flyingBikeToGroundBike() {
    copyLocalPosition(m_.groundBike, m_.convertedBike);
    if (GameObject* b = m_.groundBike.get())
        if (GameObject* j = m_.jet.get()) b->transform().setRotation(j->transform().rotation());
    setActive(m_.jet, false);
    // The change comes down to the road under it, so the bike stands there when it takes over
    // instead of dropping out of the sky.
    std::optional<glm::vec3> ground;
    if (GameObject* c = m_.convertedBike.get()) ground = groundUnder(c->transform().position());
    if (GameObject* b = m_.groundBike.get(); b && ground) b->transform().setPosition(*ground);
    setActive(m_.convertedBike, true);
    playClip(m_.convertedFlyingbikeAnim.get(), "CloseFly", 0.0f);
    if (ground) m_.startCoroutine(lower(m_.convertedBike, *ground, m_.timeToTransform));
    // The flying bike's camera watches the change come down, then goes back to the flying bike.
    auto* follow = m_.jetcam.get() ? m_.jetcam->getComponent<kits::BikeFollowCamera>() : nullptr;
    if (follow) follow->target = m_.convertedBike;
    // The flying bike's camera stays on the landing until the bike's own takes over (no black
    // screen in between).
    co_await WaitForSeconds(m_.timeToTransform);
    setActive(m_.jetcam, false);
    if (follow) follow->target = m_.jet;
    setActive(m_.convertedBike, false);
    setActive(m_.bikeCamera, true);
    setActive(m_.groundBike, true);
    setMinimapTarget(m_.groundBike);
    co_await WaitForSeconds(1.0);
    if (GpUiManager* hud = m_.gpUiManager.get()) hud->RccControlsActive();
    co_await WaitForSeconds(1.0);
    setActive(m_.flyingcarActiveButton, true);
}

// Eased down (slow at both ends) over `seconds`; stops if the body is put away meanwhile.
Routine GamePlayVehicles::lower(Ref<GameObject> body, glm::vec3 to, float seconds) {
    GameObject* b = body.get();
    if (!b) co_return;
    const glm::vec3 from = b->transform().position();
    for (float t = 0.0f; t < seconds;) {
        co_await NextFrame();
        b = body.get();
        if (!b || !b->activeInHierarchy()) co_return;
        t += Time::deltaTime();
        const float k = std::min(1.0f, t / seconds);
        b->transform().setPosition(glm::mix(from, to, k * k * (3.0f - 2.0f * k)));
    }
}

void GamePlayVehicles::BoostActive() {
    if (GameObject* cam = m_.jetcam.get())
        if (auto* profile = cam->getComponent<PostProcessProfile>()) profile->setChromaticAberration(true);
    setActive(m_.boostParticles, true);
    playSound(m_.boostSound);
    setFlightSpeed(150.0f);
}

// Back to cruising speed, whatever the speed was before the boost.
void GamePlayVehicles::BoostDeActive() {
    setActive(m_.boostParticles, false);
    if (GameObject* cam = m_.jetcam.get())
        if (auto* profile = cam->getComponent<PostProcessProfile>()) profile->setChromaticAberration(false);
    setFlightSpeed(20.0f);
}

void GamePlayVehicles::upClicked(bool down) {
    m_.downCheck = down;
    if (down) m_.startCoroutine(rise());
}

void GamePlayVehicles::downClicked(bool down) {
    m_.downCheck = down;
    if (down) m_.startCoroutine(descend());
}

// One step a frame while the button is held; letting go of either button stops both.
Routine GamePlayVehicles::rise() {
    for (;;) {
        co_await NextFrame();
        GameObject* body = m_.jet.get();
        if (!m_.downCheck || !body) co_return;
        smooth_camera_move();
        body->transform().setPosition(body->transform().position() + glm::vec3(0.0f, 0.4f, 0.0f));
    }
}

Routine GamePlayVehicles::descend() {
    for (;;) {
        co_await NextFrame();
        GameObject* body = m_.jet.get();
        if (!m_.downCheck || !body || body->transform().position().y <= -172.0f) co_return;
        smooth_camera_move();
        body->transform().setPosition(body->transform().position() - glm::vec3(0.0f, 0.2f, 0.0f));
    }
}

} // namespace iw::game
