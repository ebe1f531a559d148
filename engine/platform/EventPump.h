#pragma once
#include "engine/core/Engine.h"

#include <functional>
#include <vector>

union SDL_Event;

namespace iw {

class Window;

// Receives every SDL event of the frame; the input layer maps keys, touches and pads from here.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void onEvent(const SDL_Event& e) = 0;
};

// Drains SDL's queue at the start of each frame (the engine's input step), hands window events
// to the window and every event to the listeners, and turns a quit event into a quit request.
// With a headless window it pumps nothing, so headless runs stay deterministic.
class EventPump : public EngineSystem {
public:
    explicit EventPump(Window& window) : window_(window) {}

    void addListener(EventListener* l);
    void removeListener(EventListener* l);
    std::function<void()> onQuit;

    // Returns how many events were handled.
    int pump();
    void pollInput() override { pump(); }
    bool quitSeen() const { return quitSeen_; }

private:
    Window& window_;
    std::vector<EventListener*> listeners_;
    bool quitSeen_ = false;
};

} // namespace iw
