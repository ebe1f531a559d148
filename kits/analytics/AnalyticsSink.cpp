/*
 * Holds the one sink that the whole process sends analytics events through, and builds sinks by
 * name. make() only creates a sink; it takes effect once handed to setCurrent(), and until then
 * current() gives a log sink.
 */
#include "kits/analytics/AnalyticsSink.h"

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace iw::kits {
namespace {

// The platform log already carries the adapter's "Analytics: ..." line; this keeps the event.
class LogSink : public AnalyticsSink {
public:
    std::string backendName() const override { return "log"; }
    void send(const std::string& event) override { log::debug("analytics event {}", event); }
};

class RecordingSink : public AnalyticsSink {
public:
    std::string backendName() const override { return "recording"; }
    void send(const std::string& event) override { Journal::record("analytics", {{"event", event}}); }
};

class FileSink : public AnalyticsSink {
public:
    explicit FileSink(std::filesystem::path file) : file_(std::move(file)) {}
    std::string backendName() const override { return "file"; }
    void send(const std::string& event) override {
        // Opened anew for each event, in append mode, so lines from earlier events and runs stay.
        // The folder is not created here: if it is missing, the open fails and this throws.
        std::ofstream out(file_, std::ios::app | std::ios::binary);
        if (!out) throw std::runtime_error("cannot open " + file_.string());
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
        out << nlohmann::json{{"event", event}, {"unixMs", now.count()}, {"gameTime", Time::time()}}.dump() << '\n';
        // Flushed by hand so that a failed write, as on a full disk, throws here; the stream's
        // destructor would swallow it.
        if (!out.flush()) throw std::runtime_error("cannot write " + file_.string());
    }

private:
    std::filesystem::path file_;
};

std::unique_ptr<AnalyticsSink>& slot() {
    static std::unique_ptr<AnalyticsSink> s = std::make_unique<LogSink>();
    return s;
}

} // namespace

// The reference is good only until the next setCurrent(), which destroys the sink it refers to.
AnalyticsSink& AnalyticsSink::current() { return *slot(); }

// Null puts a log sink back, so the slot is never empty and current() can dereference it
// unchecked.
void AnalyticsSink::setCurrent(std::unique_ptr<AnalyticsSink> sink) {
    slot() = sink ? std::move(sink) : std::make_unique<LogSink>();
}

std::unique_ptr<AnalyticsSink> AnalyticsSink::make(const std::string& name, const std::string& folder) {
    if (name == "log") return std::make_unique<LogSink>();
    if (name == "recording") return std::make_unique<RecordingSink>();
    if (name == "file") return std::make_unique<FileSink>(std::filesystem::path(folder) / "analytics.jsonl");
    return nullptr;
}

// Keep in step with the names make() accepts.
const std::vector<std::string>& AnalyticsSink::backendNames() {
    static const std::vector<std::string> names = {"log", "file", "recording"};
    return names;
}

} // namespace iw::kits
