#include "engine/core/OpenUrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace iw::test {
namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open found first on PATH: it waits for the test to say "go" (a file), so
// an opener that blocks the caller shows as "no go" instead of passing by luck.
class FakeOpener : public ::testing::Test {
protected:
    FakeOpener() {
        dir = fs::temp_directory_path() / ("iw-opener-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path script = dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "i=0\n"
                                 "while [ ! -e '" << (dir / "go").string() << "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                                 "if [ -e '" << (dir / "go").string() << "' ]; then w=go; else w='no go'; fi\n"
                                 "printf '%s|%s|%s' \"$w\" \"$#\" \"$1\" > '" << (dir / "out.tmp").string() << "'\n"
                                 "mv '" << (dir / "out.tmp").string() << "' '" << (dir / "out").string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        setUrlOpener(nullptr); // the real opener, which finds the stand-in
    }
    ~FakeOpener() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // What the stand-in wrote, once it has finished (it gives up by itself after 5 s).
    std::string result() const {
        for (int i = 0; i < 400 && !fs::exists(dir / "out"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream f(dir / "out");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string oldPath;
};

TEST_F(FakeOpener, OpeningAPageReturnsAtOnceAndPassesTheAddressAsOneArgument) {
    // Shell syntax in an address must arrive as text, never run.
    const std::string url = "https://example.org/a?b=1&c=$(id)`id`;x|y";
    ASSERT_TRUE(openUrl(url));
    std::ofstream(dir / "go") << "";
    EXPECT_EQ(result(), "go|1|" + url) << "the caller waited for the opener, or the address was split or changed";
}

} // namespace
} // namespace iw::test
