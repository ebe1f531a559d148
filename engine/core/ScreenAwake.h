#pragma once
#include <functional>

namespace iw {

// Whether the display may blank and sleep. The game asks to keep it awake while a level is
// played; the platform layer turns the request into the screen saver call. Headless runs and
// tests only keep the request.
struct ScreenAwake {
    static void request(bool keepAwake);
    static bool requested();
    // The platform's switch, called at once with the current request; nullptr detaches it.
    static void setHandler(std::function<void(bool)> handler);
};

} // namespace iw
