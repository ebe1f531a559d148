#pragma once
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace iw::game {

// The "report a problem" archive: one plain tar in the data folder that a player can attach to a
// message. It holds the logs of the last runs, the replay of the last attempt, the stored values
// and the settings files of the data folder, the graphics settings, and a description of the
// game's version and the machine's GL and audio. Nothing else from outside the data folder.
class ProblemReport {
public:
    // Set by the app at start: the version, and what the window and audio device turned out to be.
    static inline std::string version;
    static inline std::string machine;

    // Writes `<folder>/problem-report-<UTC time>.tar` atomically and returns its path; throws
    // std::runtime_error saying what went wrong. Only the newest five reports are kept.
    static std::filesystem::path write(const std::filesystem::path& folder);
    // The archive's entries: name inside the archive, contents.
    static std::vector<std::pair<std::string, std::string>> contents(const std::filesystem::path& folder);
};

// A POSIX ustar archive of the given files (names up to 100 bytes), every entry mode 0644.
std::string makeTar(const std::vector<std::pair<std::string, std::string>>& files, std::time_t mtime);

} // namespace iw::game
