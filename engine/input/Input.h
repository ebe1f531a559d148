#pragma once
#include <glm/glm.hpp>
#include <string>
#include <string_view>

namespace iw {

// Headless input state that every source writes into: on-screen joysticks, keys and sticks
// (through the binding table), scenario scripts. Game code only reads it.
class Input {
public:
    // Named axes ("Horizontal", "Vertical", "Horizontal_Touch", ...), -1..1.
    static float getAxis(std::string_view name);
    static void setAxis(std::string_view name, float value);

    // The back key (Escape, gamepad B, Android back): true during the frame after the press.
    static bool backPressed();
    static void pressBack();

    // Device acceleration in g, device axes (x right, y up the screen, z out of it).
    // Flat on a table reads (0, 0, -1).
    static glm::vec3 acceleration();
    static void setAcceleration(const glm::vec3& a);

    // Called by the engine at the start of each frame, after the sources have written.
    static void beginFrame();
    static void reset();
};

} // namespace iw
