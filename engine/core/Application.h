#pragma once
#include "engine/core/Event.h"

#include <string>

namespace iw {

// Process-wide notifications of the application itself.
struct Application {
    using Quitting = Event<>;
    // Raised once when the game ends normally, before the scene goes down. A killed process
    // never raises it.
    static inline Quitting quitting;

    // Shipped data that is wrong (a broken city file) stops the start: the run ends after this
    // frame with the message and exit code 1. The first message is kept.
    static void stopWithError(const std::string& message) {
        if (stopError_.empty()) stopError_ = message;
    }
    static const std::string& stopError() { return stopError_; }
    static void clearStopError() { stopError_.clear(); }

private:
    static inline std::string stopError_;
};

} // namespace iw
