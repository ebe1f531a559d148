#pragma once
#include <spdlog/fmt/fmt.h>
#include <string>
#include <string_view>
#include <vector>

namespace iw::log {

enum class Level { debug, info, warn, error };

// The platform log: every line goes to spdlog (stderr and, once opened, the log file) and is
// kept in memory for the state dump.
void write(Level level, std::string_view line);
void openFile(const std::string& path);
void setQuiet(bool quiet); // stderr only shows warnings and errors
const std::vector<std::string>& lines();
void clearLines();

template <class... A>
void info(fmt::format_string<A...> f, A&&... a) { write(Level::info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) { write(Level::warn, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) { write(Level::error, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) { write(Level::debug, fmt::format(f, std::forward<A>(a)...)); }

} // namespace iw::log
