#pragma once
#include <glm/glm.hpp>

#include <functional>
#include <string>

namespace iw {
class InputBindings;
}

namespace iw::ui {

class UiSystem;

// One piece of player input as the platform (or a scenario) hands it to the game: what a replay
// keeps. Positions are UI pixels (y up from the bottom), as the canvas takes them.
struct InputEvent {
    enum class Kind {
        PointerDown, PointerMove, PointerUp, CancelPointers, // a finger or the mouse: id, position
        Layout,                                              // the screen laid out before a touch
        KeyDown, KeyUp,                                      // name: an SDL key name
        PadDown, PadUp, PadAxis,                             // name: SDL's controller name; value.x
        MouseDrag,                                           // value.xy: pixels moved
        Axis,                                                // a named axis set directly: value.x
        Back, Tilt, ScreenTouch, ReleaseAll,                 // tilt: value in g
    };
    Kind kind = Kind::PointerDown;
    int id = 0;
    std::string name;
    glm::vec3 value{0.0f};

    static const char* kindName(Kind k);
    static bool kindFromName(const std::string& name, Kind& out);
    bool operator==(const InputEvent&) const = default;
};

// The one door from the platform's events and the scenario scripts into the game's input (the
// canvas, the binding table, Input, the video): everything that comes in passes `observer`
// first, so a recording of it holds every touch, key, pad and axis in the order they came.
class InputFeed {
public:
    InputFeed(UiSystem* ui, InputBindings* bindings);
    ~InputFeed();
    InputFeed(const InputFeed&) = delete;
    InputFeed& operator=(const InputFeed&) = delete;
    // The newest feed alive, if any.
    static InputFeed* current();

    // For a pointer down: whether a control took the finger; otherwise true.
    bool deliver(const InputEvent& e);
    // Delivers without a feed (and so without an observer), to whatever input exists.
    static bool deliverTo(UiSystem* ui, InputBindings* bindings, const InputEvent& e);

    std::function<void(const InputEvent&)> observer;

private:
    UiSystem* ui_;
    InputBindings* bindings_;
    InputFeed* previous_;
};

} // namespace iw::ui
