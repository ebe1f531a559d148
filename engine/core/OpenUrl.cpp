#include "engine/core/OpenUrl.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"

#include <spawn.h>
#include <cerrno>
#include <thread>
#include <sys/wait.h>

extern char** environ;

namespace iw {
namespace {

bool spawnOpener(const std::string& url) {
    // posix_spawnp with an argument vector: the address is never parsed by a shell.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::warn("cannot start xdg-open to open {}", url);
        return false;
    }
    // The opener may take seconds (a browser starting up) and the frame must go on: a thread of
    // its own reaps it so no zombie is left.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> o = spawnOpener;
    return o;
}

} // namespace

bool isOpenableUrl(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("http://") || starts("https://") || starts("mailto:"))) return false;
    size_t schemeEnd = url.find(':') + 1;
    if (url.size() <= schemeEnd + (starts("mailto:") ? 0 : 2)) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::warn("refused to open '{}': only http, https and mailto addresses are opened", url);
        return false;
    }
    Journal::record("urls", {{"url", url}});
    log::info("opening {}", url);
    return opener()(url);
}

void setUrlOpener(std::function<bool(const std::string&)> o) { opener() = o ? std::move(o) : spawnOpener; }

} // namespace iw
