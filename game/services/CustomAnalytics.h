#pragma once
#include <string>

namespace iw::game {

// Named events to the analytics service. Nothing here ever throws at the caller: a failing
// service is logged as "Analytics: Error in Analytics: ...".
struct CustomAnalytics {
    // Cache of the stored "ConsentValue"; below 2 means "read the store again".
    static inline int ConsentValue = 0;

    static void logDesignEvent(const std::string& name);
    static void logLevelCompleted(const std::string& mode, const std::string& level);
    static void logLevelFailed(const std::string& mode, const std::string& level);
    static int getConsentValue();

    static std::string underscored(std::string text);
};

} // namespace iw::game
