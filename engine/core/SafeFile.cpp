/*
 * Replaces a file by writing a complete copy beside it and renaming that over the target; a
 * failure up to the rename removes the copy and leaves the target as it was.
 */
#include "engine/core/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace iw {

std::string writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    auto failed = [&](const std::string& what) {
        // The message is built before the unlink, which could overwrite errno.
        std::string why = what + " " + tmp.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return why;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot create");
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return failed("cannot write");
        }
        // A write may take only part: after 4096 of 10000 bytes the next one starts at 4096 with
        // 5904 left.
        done += static_cast<size_t>(n);
    }
    // Flushed before the rename, so the target name does not come to refer to data still
    // unwritten.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return failed("cannot flush");
    }
    if (::close(fd) != 0) return failed("cannot close");
    if (::rename(tmp.c_str(), path.c_str()) != 0) return failed("cannot rename");
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace iw
