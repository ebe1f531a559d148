/*
 * Drives the store through failing writes, a full disk and a kill at an arbitrary moment, then
 * checks that the files on disk are old or new but not half written. Injected write functions
 * control errno and short writes exactly, a tiny tmpfs repeats the full disk with the kernel's own
 * error, and a killed child covers moments that no return value reports. What reached the disk is
 * judged by opening another store on the folder, because the store under test answers from memory.
 */
#include "StoreFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace iw::test {
namespace {

// One way for a write to go wrong and the result setInt must then give. The loop calls make once
// per case, so a call counter inside the replacement starts at zero.
struct WriteFault {
    const char* name;
    // Builds a fresh replacement for ::write for one case.
    std::function<KeyValueStore::WriteFunction()> make;
    bool saved;
    // Null only where saved is true, because the loop leaves such a case before it uses the text.
    const char* logPart;
};

KeyValueStore::WriteFunction failWith(int err) {
    return [err](int, const void*, size_t) -> ssize_t {
        errno = err;
        return -1;
    };
}

// The first call writes a few bytes, later calls fail: what a disk filling up mid-file does.
KeyValueStore::WriteFunction shortThenFail(int err) {
    // std::function copies its target, so the count sits behind a shared pointer: copies see the
    // same number and only the very first call lets bytes through.
    auto calls = std::make_shared<int>(0);
    return [calls, err](int fd, const void* data, size_t size) -> ssize_t {
        // Seven bytes are fewer than any stored file has, so the caller must come back for the
        // rest and meets the error with a partial file.
        if ((*calls)++ == 0) return ::write(fd, data, std::min<size_t>(size, 7));
        errno = err;
        return -1;
    };
}

TEST_F(StoreTest, AFailedWriteLeavesTheOldFilesAndKeepsTheValueInMemory) {
    // A write that returns 0 sets no errno, so the "no progress" case expects the store to report
    // an I/O error itself instead of looping for ever.
    const WriteFault cases[] = {
        {"disk full", [] { return failWith(ENOSPC); }, false, "No space left on device"},
        {"short write, then disk full", [] { return shortThenFail(ENOSPC); }, false, "No space left on device"},
        {"device error", [] { return failWith(EIO); }, false, "Input/output error"},
        {"short write, then device error", [] { return shortThenFail(EIO); }, false, "Input/output error"},
        {"no progress", [] { return KeyValueStore::WriteFunction([](int, const void*, size_t) -> ssize_t { return 0; }); },
         false, "Input/output error"},
        {"interrupted, then fine",
         [] {
             auto calls = std::make_shared<int>(0);
             return KeyValueStore::WriteFunction([calls](int fd, const void* data, size_t size) -> ssize_t {
                 if ((*calls)++ == 0) {
                     errno = EINTR;
                     return -1;
                 }
                 // Five bytes per call: 60 bytes need twelve calls, so the save succeeds only if
                 // the store retries after EINTR and then advances by what was really written.
                 return ::write(fd, data, std::min<size_t>(size, 5));
             });
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log::clearLines();
        KeyValueStore s(dir);
        // Two saves, because the first has no earlier file to back up. After the second both files
        // exist and can be compared.
        ASSERT_TRUE(s.setInt("coins", 100));
        ASSERT_TRUE(s.setString("sysString", "before"));
        const std::string oldMain = read(mainFile());
        const std::string oldBackup = read(backupFile());

        s.setWriteFunction(c.make());
        EXPECT_EQ(s.setInt("coins", 250), c.saved);
        EXPECT_EQ(s.getInt("coins", 0), 250) << "the game goes on with the new value";
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp")) << "the temporary file must be removed";
        if (c.saved) {
            EXPECT_EQ(KeyValueStore(dir).getInt("coins", 0), 250);
            continue;
        }
        EXPECT_EQ(read(mainFile()), oldMain) << "the old file must be untouched";
        EXPECT_EQ(read(backupFile()), oldBackup);
        EXPECT_TRUE(logged("preferences not saved")) << "no error logged";
        EXPECT_TRUE(logged(c.logPart)) << "the log does not give the cause";

        // Writes go on failing while the fault lasts, and are kept too.
        EXPECT_FALSE(s.setFloat("fxValue", 0.5f));
        // Null puts the real write back.
        s.setWriteFunction(nullptr);
        // The same value again must be written, since it never reached disk.
        EXPECT_TRUE(s.setInt("coins", 250));
        KeyValueStore reopened(dir);
        EXPECT_EQ(reopened.getInt("coins", 0), 250);
        // 0.5 was set only while writes failed, so a later save must have carried the whole memory
        // state. The fallback of 0.8 differs, so a lost value cannot pass.
        EXPECT_EQ(reopened.getFloat("fxValue", 0.8f), 0.5f);
        EXPECT_EQ(reopened.getString("sysString", ""), "before");
    }
}

// Mounts a small tmpfs in a mount namespace of this process, so nothing leaks if the test dies.
class TinyDisk {
public:
    explicit TinyDisk(const std::filesystem::path& at) : at_(at) {
        if (::geteuid() != 0) {
            why_ = "needs root";
            return;
        }
        std::filesystem::create_directories(at_);
        // The order matters: unshare gives a separate mount table, the recursive MS_PRIVATE stops
        // mounts from spreading back to the host, and only then is the tmpfs mounted. The chain
        // stops at the first failure, so errno below belongs to that call.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=128k,mode=0700") != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~TinyDisk() {
        // MNT_DETACH works even while something there is still open. The fixture deletes the
        // folder after this.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Fills every free block with one file; returns false if the disk never reported full.
    bool fill(const std::filesystem::path& filler) {
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        char block[4096] = {};
        ssize_t n = 0;
        // 10000 blocks are about 40 MB, far above the 128k disk, so the loop ends even if the path
        // is not on the small disk.
        for (int i = 0; i < 10000 && (n = ::write(fd, block, sizeof block)) > 0; ++i) {}
        // Taken before close, which may change errno.
        bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(StoreTest, AFullDiskFailsTheWriteWithoutTouchingTheOldFile) {
    TinyDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << disk.why() << "; the injected write faults cover this case";
    const auto folder = dir / "disk" / "ironwing";
    // Declared after disk, so the store is closed before the disk is unmounted.
    KeyValueStore s(folder);
    ASSERT_TRUE(s.setInt("coins", 10));
    // Leaves 20 in the main file and 10 in the backup.
    ASSERT_TRUE(s.setInt("coins", 20));
    const std::string oldMain = read(folder / "prefs.json");
    const std::string oldBackup = read(folder / "prefs.json.bak");
    ASSERT_TRUE(disk.fill(dir / "disk" / "filler"));

    const std::string bigName(20000, 'x');
    EXPECT_FALSE(s.setString("name", bigName));
    EXPECT_FALSE(s.setInt("coins", 30));
    EXPECT_EQ(s.getInt("coins", 0), 30);
    EXPECT_EQ(read(folder / "prefs.json"), oldMain);
    EXPECT_EQ(read(folder / "prefs.json.bak"), oldBackup);
    EXPECT_FALSE(std::filesystem::exists(folder / "prefs.json.tmp"));
    EXPECT_TRUE(logged("No space left on device"));
    EXPECT_EQ(KeyValueStore(folder).getInt("coins", 0), 20);

    std::filesystem::remove(dir / "disk" / "filler");
    // Saving an unrelated key writes the whole memory state, which brings the two failed values to
    // disk with it.
    EXPECT_TRUE(s.setInt("RateIt", 2));
    KeyValueStore reopened(folder);
    EXPECT_EQ(reopened.getInt("coins", 0), 30);
    EXPECT_EQ(reopened.getString("name", ""), bigName);
    EXPECT_EQ(reopened.getInt("RateIt", 1), 2);
}

// The child counts up, one setInt and one setString per step, and reports each finished step
// over a pipe; the parent kills it at some moment and checks what is on disk.
TEST_F(StoreTest, AKillDuringAStreamOfWritesLeavesTheLastOrTheNextValue) {
    const int stepsBeforeKill[] = {1, 2, 3, 5, 8, 13, 21, 34};
    // Rounds 8 apart share a step count but not the delay: rounds 3 and 11 both wait for 5 steps,
    // then 291 and 1067 microseconds.
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through _exit, which skips the fixture's destructor; that would
        // delete the folder the parent is about to check.
        if (child == 0) {
            ::close(fds[0]);
            log::setQuiet(true);
            KeyValueStore s(dir);
            for (int i = 1; i < 1000000; ++i) {
                // The int is saved before the string, so on disk echo equals counter or is one
                // behind, never ahead.
                if (!s.setInt("counter", i) || !s.setString("echo", std::to_string(i))) ::_exit(3);
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(4);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        int last = 0;
        // False at end of file, which comes once the child is dead because the parent has closed
        // its own write end.
        auto readStep = [&] {
            int v = 0;
            if (::read(fds[0], &v, sizeof v) != sizeof v) return false;
            last = v;
            return true;
        };
        bool running = true;
        for (int i = 0; i < stepsBeforeKill[round % 8] && running; ++i) running = readStep();
        // Spread the kill over the whole write: before, during and after the fsyncs and renames.
        ::usleep(static_cast<useconds_t>(round * 97 % 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Steps reported just before the kill are still in the pipe. Without them last would be
        // too low for the upper bound below.
        while (readStep()) {}
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own with " << WEXITSTATUS(status);

        log::clearLines();
        KeyValueStore s(dir);
        EXPECT_FALSE(logged("parse")) << "a kill must never leave a broken file";
        EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
        const int counter = s.getInt("counter", -1);
        const int echo = std::stoi(s.getString("echo", "0"));
        // Every reported step reached disk; at most the one in flight may be there too.
        EXPECT_GE(counter, last);
        // With last at 5, a kill between the two saves of step 6 leaves counter 6 and echo 5; a
        // kill just before the report leaves 6 and 6.
        EXPECT_LE(counter, last + 1);
        EXPECT_TRUE(echo == counter || echo == counter - 1) << "counter " << counter << ", echo " << echo;
        // Step last was reported only after both its saves, so echo cannot lag here.
        if (counter == last) {
            EXPECT_EQ(echo, last);
        }
        if (std::filesystem::exists(backupFile())) {
            EXPECT_TRUE(nlohmann::json::accept(read(backupFile()))) << "the backup must parse too";
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
    }
}

} // namespace
} // namespace iw::test
