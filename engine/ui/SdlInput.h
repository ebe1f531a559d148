#pragma once
#include "engine/platform/EventPump.h"

#include "engine/ui/InputFeed.h"

#include <filesystem>
#include <map>
#include <memory>

struct _SDL_GameController;
struct _SDL_Sensor;

namespace iw {
class InputBindings;
class Window;
} // namespace iw

namespace iw::ui {

class UiSystem;

// Turns the window's SDL events into the game's input: touches and the mouse to the canvas
// (a mouse drag that starts on no control turns the camera through the binding table), keys
// and game controllers to the binding table, the device accelerometer to Input, Android's
// back key (SDL's "AC Back") through the table like Escape. Game controllers use SDL's
// mapping database plus an optional gamecontrollerdb.txt in the data folder.
class SdlInput : public EventListener {
public:
    // Input goes through `feed` (the run's, which a recorder watches), or through one of its own.
    SdlInput(Window& window, UiSystem& ui, InputBindings& bindings, const std::filesystem::path& dataFolder = {},
             InputFeed* feed = nullptr);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void onEvent(const SDL_Event& e) override;
    int controllerCount() const { return static_cast<int>(pads_.size()); }
    bool hasAccelerometer() const { return accel_ != nullptr; }

private:
    glm::vec2 toScreen(float x, float y) const; // window coordinates to UI pixels
    void openController(int deviceIndex);

    Window& window_;
    UiSystem& ui_;
    InputBindings& bindings_;
    std::unique_ptr<InputFeed> ownFeed_;
    InputFeed* feed_;
    std::map<int, _SDL_GameController*> pads_; // by joystick instance id
    _SDL_Sensor* accel_ = nullptr;
    bool mouseLook_ = false; // the left button went down on no control
    bool ownsSubsystems_ = false;
};

} // namespace iw::ui
