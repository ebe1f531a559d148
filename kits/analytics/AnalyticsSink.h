#pragma once
#include <memory>
#include <string>
#include <vector>

namespace iw::kits {

// Where analytics events go. Back ends: "log" (a log line per event, the default), "file" (one
// JSON line per event in the data folder), "recording" (the "analytics" journal, for tests).
// A sink may throw; the game's adapter catches and logs it.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual std::string backendName() const = 0;
    virtual void send(const std::string& event) = 0;

    static AnalyticsSink& current();
    static void setCurrent(std::unique_ptr<AnalyticsSink> sink);
    // nullptr for an unknown name; `folder` is where the file back end writes.
    static std::unique_ptr<AnalyticsSink> make(const std::string& name, const std::string& folder);
    static const std::vector<std::string>& backendNames();
};

} // namespace iw::kits
