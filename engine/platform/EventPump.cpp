/*
 * Drains SDL's queue and passes each event to the window first if it concerns one, then to the
 * listeners in the order they were added, and acts on a quit last, so listeners see it before
 * onQuit and the engine do.
 */
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"

#include <SDL.h>
#include <algorithm>

namespace iw {

void EventPump::addListener(EventListener* l) {
    // Adding a listener twice keeps one entry, so it gets each event once.
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void EventPump::removeListener(EventListener* l) { std::erase(listeners_, l); }

int EventPump::pump() {
    if (window_.isHeadless()) return 0;
    int n = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ++n;
        if (e.type == SDL_WINDOWEVENT) window_.handleEvent(e);
        // A copy: a listener may remove itself while handling the event.
        const std::vector<EventListener*> copy = listeners_;
        for (EventListener* l : copy) l->onEvent(e);
        if (e.type == SDL_QUIT) {
            quitSeen_ = true;
            if (onQuit) onQuit();
            if (Engine* engine = Engine::instance()) engine->requestQuit();
        }
    }
    return n;
}

} // namespace iw
