/*
 * Sends each log line to spdlog and also keeps it in memory, all through one State built on first
 * use. The logger lets everything from debug up pass, and each sink then applies its own level.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace iw::log {
namespace {

// Bounded so a long run cannot grow the dump without limit.
constexpr size_t kMaxKeptLines = 20000;

struct State {
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
    std::vector<std::string> lines;
    size_t dropped = 0;
};

State& state() {
    static State s = [] {
        State st;
        st.console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        st.console->set_level(spdlog::level::info);
        st.logger = std::make_shared<spdlog::logger>("ironwing", st.console);
        st.logger->set_level(spdlog::level::debug);
        st.logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        return st;
    }();
    return s;
}

spdlog::level::level_enum toSpd(Level l) {
    switch (l) {
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

void write(Level level, std::string_view line) {
    State& s = state();
    // The line is passed as an argument, not as the format, so braces in it are printed as they
    // are.
    s.logger->log(toSpd(level), "{}", line);
    if (s.lines.size() >= kMaxKeptLines) {
        s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKeptLines / 2);
        s.dropped += kMaxKeptLines / 2;
    }
    s.lines.emplace_back(line);
}

void openFile(const std::string& path) {
    State& s = state();
    try {
        // The flag true empties an existing file.
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
        file->set_level(spdlog::level::debug);
        s.logger->sinks().push_back(file);
        s.logger->flush_on(spdlog::level::info);
    } catch (const spdlog::spdlog_ex& e) {
        // Without the file, logging carries on through the sinks already there.
        s.logger->warn("cannot open log file {}: {}", path, e.what());
    }
}

// Affects the console only; the file and the kept lines still receive info and debug.
void setQuiet(bool quiet) { state().console->set_level(quiet ? spdlog::level::warn : spdlog::level::info); }

const std::vector<std::string>& lines() { return state().lines; }
void clearLines() { state().lines.clear(); }

} // namespace iw::log
