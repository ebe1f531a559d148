/*
 * Translates SDL events into InputEvents and delivers them through one InputFeed, so that an
 * observer of the feed sees them all. The constructor starts controller and sensor support, loads
 * extra mappings and opens an accelerometer; controllers themselves are opened and closed later,
 * as onEvent() hears of them. Positions are converted to UI pixels on the way. The result of a
 * mouse press is kept in mouseLook_, which decides whether the moves that follow are also sent as
 * camera drags.
 */
#include "engine/ui/SdlInput.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/platform/Window.h"
#include "engine/ui/UiSystem.h"

#include <SDL.h>

namespace iw::ui {
namespace {
using Kind = InputEvent::Kind;
InputEvent pointer(Kind kind, int id, glm::vec2 at) { return {kind, id, {}, {at, 0.0f}}; }
} // namespace

// ownFeed_ is declared before feed_ in the class and so is initialised first; feed_ reads it here
// when no feed is passed in.
SdlInput::SdlInput(Window& window, UiSystem& ui, InputBindings& bindings, const std::filesystem::path& dataFolder,
                   InputFeed* feed)
    : window_(window), ui_(ui), bindings_(bindings),
      ownFeed_(feed ? nullptr : std::make_unique<InputFeed>(&ui, &bindings)), feed_(feed ? feed : ownFeed_.get()) {
    if (window_.isHeadless()) return;
    // On failure only pads and sensors are lost: onEvent still handles keys, mouse and touches.
    // ownsSubsystems_ stays false, so the destructor does not quit what was never started.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        log::warn("input: no game controllers or sensors: {}", SDL_GetError());
        return;
    }
    ownsSubsystems_ = true;
    if (!dataFolder.empty()) {
        auto db = dataFolder / "gamecontrollerdb.txt";
        // The error_code form of exists() reports a failed lookup as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(db, ec)) {
            int n = SDL_GameControllerAddMappingsFromFile(db.string().c_str());
            if (n < 0) log::warn("input: cannot read {}: {}", db.string(), SDL_GetError());
            else log::info("input: {} controller mappings from {}", n, db.string());
        }
    }
    // Devices present at start also arrive as CONTROLLERDEVICEADDED events.
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        // The search ends at the first accelerometer, even if it fails to open; accel_ is then
        // null and tilt events are ignored.
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            accel_ = SDL_SensorOpen(i);
            if (accel_) log::info("input: accelerometer '{}'", SDL_SensorGetName(accel_));
            break;
        }
    }
    // Key events carry SDL's key names, so a misspelt name in the table could never match one. The
    // check only warns; the rest of the table stays in use.
    for (const auto& a : bindings_.table().axes)
        for (const auto* keys : {&a.negative, &a.positive})
            for (const std::string& k : *keys)
                if (SDL_GetKeyFromName(k.c_str()) == SDLK_UNKNOWN) log::warn("input: axis {}: SDL knows no key '{}'", a.name, k);
    for (const auto& b : bindings_.table().buttons)
        for (const std::string& k : b.keys)
            if (SDL_GetKeyFromName(k.c_str()) == SDLK_UNKNOWN) log::warn("input: {}: SDL knows no key '{}'", b.control, k);
}

// Devices are closed while their subsystems still run, so this order matters.
SdlInput::~SdlInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (accel_) SDL_SensorClose(accel_);
    if (ownsSubsystems_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

// The window's size can differ from the UI's pixel size, as on high-density displays. With an
// 800x600 window and a 1600x1200 screen, (200, 150) becomes (400, 1200 - 300) = (400, 900). The
// minimum of 1 avoids dividing by zero.
glm::vec2 SdlInput::toScreen(float x, float y) const {
    glm::vec2 win = glm::max(glm::vec2(window_.size()), glm::vec2(1.0f));
    glm::vec2 px = ui_.screenSize();
    // Windows count y down from the top; the canvas counts it up from the bottom.
    return {x * px.x / win.x, px.y - y * px.y / win.y};
}

void SdlInput::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // Opening a controller that is already open adds a reference in SDL, so the extra one is given
    // back and the first entry kept.
    if (pads_.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[id] = pad;
    log::info("input: game controller '{}'", SDL_GameControllerName(pad));
}

void SdlInput::onEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // SDL repeats key-down events while a key is held; only the first is passed on.
        if (!e.key.repeat) feed_->deliver({Kind::KeyDown, 0, SDL_GetKeyName(e.key.keysym.sym)});
        break;
    case SDL_KEYUP:
        feed_->deliver({Kind::KeyUp, 0, SDL_GetKeyName(e.key.keysym.sym)});
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Touches arrive as finger events; SDL's mouse copies of them would press twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // deliver() answers false when no control took the press, and that is what starts a camera
        // drag until the button is lifted.
        mouseLook_ = !feed_->deliver(pointer(Kind::PointerDown, UiSystem::kMouse, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Motion without the left button held is dropped, so the UI gets no hover events.
        if (e.motion.state & SDL_BUTTON_LMASK) {
            feed_->deliver(pointer(Kind::PointerMove, UiSystem::kMouse, toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
            // Sent in addition to the pointer move. These are raw window deltas with y down,
            // unlike the converted position above.
            if (mouseLook_)
                feed_->deliver({Kind::MouseDrag, 0, {}, {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel), 0.0f}});
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        feed_->deliver(pointer(Kind::PointerUp, UiSystem::kMouse, toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
        mouseLook_ = false;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are 0..1 of the window, top-left origin.
        glm::vec2 s = ui_.screenSize();
        glm::vec2 p{e.tfinger.x * s.x, (1.0f - e.tfinger.y) * s.y};
        // SDL's finger ids are 64 bits wide; keeping the low 31 gives a non-negative int that is
        // the same for a finger's down, move and up.
        int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
        feed_->deliver(pointer(e.type == SDL_FINGERDOWN     ? Kind::PointerDown
                               : e.type == SDL_FINGERMOTION ? Kind::PointerMove
                                                            : Kind::PointerUp,
                               id, p));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device `which` is a device index; for a removed one it is the instance id,
        // the key of pads_.
        openController(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // A pad pulled out mid-press must not leave the robot running.
            feed_->deliver({Kind::ReleaseAll});
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
        // SDL has no name for a button it does not know, and such an event is dropped.
        if (name) feed_->deliver({e.type == SDL_CONTROLLERBUTTONDOWN ? Kind::PadDown : Kind::PadUp, 0, name});
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
        // Scales the 16-bit reading to about -1..1: 32767 gives exactly 1, while -32768 lands a
        // hair beyond -1.
        if (name) feed_->deliver({Kind::PadAxis, 0, name, {static_cast<float>(e.caxis.value) / 32767.0f, 0.0f, 0.0f}});
        break;
    }
    case SDL_SENSORUPDATE:
        if (accel_ && e.sensor.which == SDL_SensorGetInstanceID(accel_)) {
            // SDL reports the reaction to gravity in m/s²; the game reads gravity itself in g.
            const float* d = e.sensor.data;
            // A reading of (0, 9.80665, 0) becomes (0, -1, 0).
            feed_->deliver({Kind::Tilt, 0, {}, -glm::vec3(d[0], d[1], d[2]) / SDL_STANDARD_GRAVITY});
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // The lifts of held fingers and keys may not arrive once the app is in the background. Two
        // events are needed because the canvas holds the pointers and the binding table the keys
        // and pads.
        feed_->deliver({Kind::CancelPointers});
        feed_->deliver({Kind::ReleaseAll});
        break;
    default:
        break;
    }
}

} // namespace iw::ui
