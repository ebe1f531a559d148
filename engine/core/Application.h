#pragma once
#include "engine/core/Event.h"

namespace iw {

// Process-wide notifications of the application itself.
struct Application {
    using Quitting = Event<>;
    // Raised once when the game ends normally, before the scene goes down. A killed process
    // never raises it.
    static inline Quitting quitting;
};

} // namespace iw
