/*
 * Keeps one process-wide keep-awake flag and tells the installed handler only when the value
 * changes, plus once on installation so a late handler catches up.
 */
#include "engine/core/ScreenAwake.h"

namespace iw {
namespace {
bool g_awake = false;
std::function<void(bool)>& handler() {
    static std::function<void(bool)> h;
    return h;
}
} // namespace

void ScreenAwake::request(bool keepAwake) {
    if (keepAwake == g_awake) return;
    g_awake = keepAwake;
    if (handler()) handler()(keepAwake);
}

bool ScreenAwake::requested() { return g_awake; }

void ScreenAwake::setHandler(std::function<void(bool)> h) {
    handler() = std::move(h);
    if (handler()) handler()(g_awake);
}

} // namespace iw
