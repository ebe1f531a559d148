#pragma once
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace iw::safefile {

// What every save of the data folder shares: reads that refuse what a save never is, writes
// that reach disk whole or not at all, and broken files kept aside instead of deleted.

struct ReadResult {
    int error = 0;   // errno, 0 when read
    std::string text;
    std::string why; // set with error for what errno cannot say
};

// Save files are small; a bigger one was not written by the game.
constexpr off_t kMaxFileBytes = off_t{16} << 20;

std::string errorText(int err);
// Reads a regular file of at most kMaxFileBytes; a FIFO in its place does not block.
ReadResult readWhole(const std::filesystem::path& path);
std::string readError(const ReadResult& r);
// mkdir -p with mode 0700 for every folder it creates, as XDG asks for data folders.
std::error_code makeFolder(const std::filesystem::path& folder);
int syncFolder(const std::filesystem::path& folder);
// Renames `file` to `<name>.corrupt-<UTC time>`; returns the new path, or empty with `err` set.
std::filesystem::path moveAside(const std::filesystem::path& file, int& err);

using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;
// Writes and fsyncs `path`; returns what went wrong, empty on success.
std::string writeSynced(const std::filesystem::path& path, const std::string& text, const WriteFunction& write = {});
// Temporary file, fsync, rename over `path`, fsync of the folder; what went wrong, or empty.
std::string writeAtomically(const std::filesystem::path& path, const std::string& text);

// A JSON save of its own beside prefs.json (the touch layout, the player's key bindings).
// Absent: nullopt. Not readable as a file: nullopt, logged, left alone. Bad JSON, or refused by
// `check` (which throws with the reason): logged and moved aside, nullopt.
std::optional<nlohmann::json> readJson(const std::filesystem::path& path,
                                       const std::function<void(const nlohmann::json&)>& check = {});
// Written atomically; false (logged) when it did not reach disk.
bool writeJson(const std::filesystem::path& path, const nlohmann::json& j);

} // namespace iw::safefile
