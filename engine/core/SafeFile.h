#pragma once
#include <filesystem>
#include <string>

namespace iw {

// Writes `text` to `path` through a temporary file in the same folder that is flushed to disk
// and renamed over the target, then flushes the folder: a crash leaves the old file or the new
// one, never half of one. Returns what went wrong, empty on success.
std::string writeFileAtomically(const std::filesystem::path& path, const std::string& text);

} // namespace iw
