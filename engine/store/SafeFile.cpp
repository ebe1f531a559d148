/*
 * Reads and writes small files so that a crash or a damaged file costs as little as possible.
 * Writing goes from text to a temporary sibling file, which is flushed and renamed over the real
 * one, after which the folder is flushed too. Reading loads the file whole, parses it as JSON, and
 * renames it out of the way when its content is refused. Failures travel as errno values or
 * message strings, and the two JSON functions at the end turn them into log lines.
 */
#include "engine/store/SafeFile.h"

#include "engine/core/Log.h"
#include "engine/data/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

namespace iw::safefile {

std::string errorText(int err) { return std::error_code(err, std::generic_category()).message(); }

// When a read fails midway, `text` still holds the bytes read so far, so callers must check
// `error` before using it.
ReadResult readWhole(const std::filesystem::path& path) {
    ReadResult r;
    // O_NONBLOCK: a FIFO in the file's place must not hang the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        r.why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        ::close(fd);
        return r;
    }
    if (st.st_size > kMaxFileBytes) {
        r.error = EFBIG;
        r.why = "it is " + std::to_string(st.st_size) + " bytes, far more than a store file holds";
        ::close(fd);
        return r;
    }
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno;
            break;
        }
        if (n == 0) break;
        r.text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return r;
}

std::string readError(const ReadResult& r) { return r.why.empty() ? errorText(r.error) : r.why; }

std::error_code makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    }
    // EEXIST above also covers a plain file of that name, so the end result is checked. stat
    // follows links, so a link to a folder passes.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {errno, std::generic_category()};
    if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

// A rename is sure to survive a power loss only once the folder holding the name is flushed.
// Returns 0 or the errno, saved before close can change it.
int syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

namespace {
std::string utcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}
} // namespace

std::filesystem::path moveAside(const std::filesystem::path& file, int& err) {
    std::string base = file.string() + ".corrupt-" + utcStamp();
    std::string target = base;
    struct stat st {};
    // The stamp has one-second steps and rename replaces an existing target, so a taken name gets
    // -2, then -3. lstat counts a dangling link as taken.
    for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
    if (::rename(file.c_str(), target.c_str()) != 0) {
        err = errno;
        return {};
    }
    // The file has already moved here, so `err` can be set beside a valid path; only an empty path
    // means the move failed.
    err = syncFolder(file.parent_path());
    return target;
}

std::string writeSynced(const std::filesystem::path& path, const std::string& text, const WriteFunction& write) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + path.string() + ": " + errorText(errno);
    auto fail = [&](const std::string& what, int err) {
        ::close(fd);
        ::unlink(path.c_str());
        return what + " " + path.string() + ": " + errorText(err);
    };
    size_t done = 0;
    while (done < text.size()) {
        // A short write continues where it stopped: if 60 of 100 bytes go out, the next call gets
        // the last 40.
        ssize_t n = write ? write(fd, text.data() + done, text.size() - done) : ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot write", errno);
        // A write that makes no progress would loop for ever; treat it as the device failing.
        if (n == 0) return fail("cannot write", EIO);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    // Does not go through `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(path.c_str());
        return "cannot close " + path.string() + ": " + errorText(err);
    }
    return {};
}

std::string writeAtomically(const std::filesystem::path& path, const std::string& text) {
    if (std::error_code ec = makeFolder(path.parent_path())) return "cannot create the folder: " + ec.message();
    // Staged in the same folder, so the rename stays within one filesystem and swaps the file in
    // one step.
    const std::string staged = path.string() + ".tmp";
    std::string err = writeSynced(staged, text);
    if (!err.empty()) return err;
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(staged.c_str());
        return "cannot rename " + staged + ": " + errorText(e);
    }
    // The new file is already in place here, yet the caller is told of a failure because the
    // rename may not outlast a crash.
    if (int e = syncFolder(path.parent_path())) return "cannot flush the folder: " + errorText(e);
    return {};
}

std::optional<nlohmann::json> readJson(const std::filesystem::path& path,
                                       const std::function<void(const nlohmann::json&)>& check) {
    ReadResult r = readWhole(path);
    if (r.error == ENOENT) return std::nullopt;
    if (r.error != 0) {
        log::error("cannot read {}: {}; it is left as it is and the defaults are used", path.string(), readError(r));
        return std::nullopt;
    }
    std::string why;
    nlohmann::json j;
    try {
        JsonLimits limits;
        limits.maxDepth = 8;
        limits.maxBytes = static_cast<size_t>(kMaxFileBytes);
        j = parseJsonFile(r.text, "", limits);
        // Runs inside the try, so a refusal from `check` ends like a syntax error, with the file
        // moved aside.
        if (check) check(j);
        return j;
    } catch (const JsonFileError& e) {
        why = "line " + std::to_string(e.line()) + ": " + e.detail();
    } catch (const std::exception& e) {
        why = e.what();
    }
    int err = 0;
    std::filesystem::path aside = moveAside(path, err);
    log::warn("{} does not read ({}); {}; the defaults are used", path.string(), why,
              aside.empty() ? "it could not be moved aside: " + errorText(err) : "moved it aside as " + aside.string());
    return std::nullopt;
}

bool writeJson(const std::filesystem::path& path, const nlohmann::json& j) {
    std::string err = writeAtomically(path, j.dump(2) + "\n");
    if (err.empty()) return true;
    log::error("{} not saved: {}", path.string(), err);
    return false;
}

} // namespace iw::safefile
