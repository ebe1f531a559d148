/*
 * Builds event names and hands them to the current analytics sink. Each event passes through
 * send(), which logs it first and turns an exception into an error line. The consent value is
 * separate from this: it comes from the key-value store.
 */
#include "game/services/CustomAnalytics.h"

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "kits/analytics/AnalyticsSink.h"

#include <exception>

namespace iw::game {
namespace {
void send(const std::string& event) {
    try {
        log::info("Analytics: {}", event);
        kits::AnalyticsSink::current().send(event);
    } catch (const std::exception& e) {
        log::error("Analytics: Error in Analytics: {}", e.what());
    } catch (...) {
        log::error("Analytics: Error in Analytics: unknown error");
    }
}
} // namespace

std::string CustomAnalytics::underscored(std::string text) {
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

void CustomAnalytics::logDesignEvent(const std::string& name) { send(underscored(name)); }

void CustomAnalytics::logLevelCompleted(const std::string& mode, const std::string& level) {
    // Mode "Time Trial" with level "7" gives level_completed_Time_Trial_7; only the mode has its
    // spaces replaced.
    send("level_completed_" + underscored(mode) + "_" + level);
}

void CustomAnalytics::logLevelFailed(const std::string& mode, const std::string& level) {
    send("level_failed_" + underscored(mode) + "_" + level);
}

int CustomAnalytics::getConsentValue() {
    // A cached 0 or 1 is read afresh on each call, so a later change in the store is seen.
    if (ConsentValue < 2) ConsentValue = KeyValueStore::global().getInt("ConsentValue", 0);
    return ConsentValue;
}

} // namespace iw::game
