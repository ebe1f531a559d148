#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace iw {

class Control;

// A binding table that does not parse or names something unknown; the message starts with
// the file name and says where ("bindings.json: buttons[2]: unknown key 'contrl'").
struct BindingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Keys, game-pad buttons and sticks, and free mouse drags mapped to the game's named axes, its
// on-screen controls and the back key, through an editable JSON table (format in
// engine/input/BINDINGS.md, the game's table in assets/input/bindings.json). Headless: the
// SDL layer passes names in (SDL key names such as "W", "Space", "Escape"; SDL game-controller
// names such as "a", "leftx"), and tests do the same.
//
// An axis is written when its value changes (a released key writes 0 once), so the on-screen
// joystick and a scenario's `axis` keep an axis while no key or stick moves it. A key bound to
// a control presses it like a finger: held while held, clicked on release.
class InputBindings : public EngineSystem {
public:
    struct AxisBinding {
        std::string name;
        std::vector<std::string> negative, positive; // keys
        std::string stick;                            // pad axis
        std::string mouse;                            // "x" or "y": free drags
        bool invert = false;
        bool look = false; // a camera axis: scaled by the look sensitivity
        bool lookY = false; // flipped by the invert-Y setting
    };
    struct ButtonBinding {
        std::string control; // object path or name
        std::vector<std::string> keys, pad;
    };
    struct TiltBinding {
        std::vector<std::string> left, right, forward, backward;
        std::string stickX, stickY;
        float maxDegrees = 30.0f;
    };
    struct Table {
        std::vector<AxisBinding> axes;
        std::vector<ButtonBinding> buttons;
        std::vector<std::string> backKeys, backPad;
        TiltBinding tilt;
        float deadZone = 0.15f;
        float mousePixelsPerUnit = 40.0f;
        float lookSensitivity = 1.0f;
        bool invertY = false;
    };

    // Throws BindingError.
    static Table parse(const std::string& text, const std::string& fileName);
    // An asset path ("input/bindings.json"); throws BindingError (also for a missing file).
    static Table load(const std::string& assetPath);
    // Every SDL game-controller button and axis name the table may use.
    static const std::set<std::string>& padButtonNames();
    static const std::set<std::string>& padAxisNames();

    InputBindings();
    explicit InputBindings(Table table);
    ~InputBindings() override;
    InputBindings(const InputBindings&) = delete;
    InputBindings& operator=(const InputBindings&) = delete;
    // The last one made; on-screen look pads follow its camera settings.
    static InputBindings* instance();
    void setTable(Table table);
    const Table& table() const { return table_; }

    // Camera settings. Kept in the player's store when one is open.
    float lookSensitivity() const { return table_.lookSensitivity; }
    bool invertY() const { return table_.invertY; }
    void setLookSensitivity(float s);
    void setInvertY(bool on);
    void loadSettings();

    // Events, by name. Key names compare without regard to case.
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    void padButton(const std::string& button, bool down);
    void padAxis(const std::string& axis, float value); // -1..1 (triggers 0..1)
    void mouseDrag(float dx, float dy);                 // pixels, y down as windows report
    void releaseAll();

    bool keyHeld(const std::string& key) const;
    // Called with the lower-case name of each key that goes down (not on auto-repeat).
    std::function<void(const std::string&)> onKeyPressed;
    // While set, sees every key and pad button going down first (lower-case key names, `pad`
    // for pad buttons); returning true takes it, so it acts on nothing else (rebinding).
    std::function<bool(const std::string& name, bool pad)> capture;

    void lateFrame() override;
    void sceneWillUnload(Scene&) override { releaseAll(); }

private:
    void refreshAxes();
    void refreshTilt();
    void sourceChanged(const std::string& key, bool pad, bool down);
    Control* findControl(const std::string& pathOrName) const;
    float stickValue(const std::string& axis) const;

    Table table_;
    std::set<std::string> keys_;     // held, lower case
    std::set<std::string> buttons_;  // held pad buttons
    std::map<std::string, float> sticks_;
    glm::vec2 mouse_{0.0f};
    std::map<std::string, float> written_;
    std::map<size_t, Ref<Control>> pressed_; // by button binding index
    bool tiltActive_ = false;
};

} // namespace iw
