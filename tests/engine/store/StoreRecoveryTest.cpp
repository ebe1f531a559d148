/*
 * Puts damaged, missing, unreadable, linked or locked files into the data folder, opens a store on
 * it and checks the values served, the log and the files left behind. Recovery happens while the
 * store is constructed, so the files must be in place before that. Two outcomes run through the
 * tests: a file that was read but does not parse is moved aside and saving goes on, while a file
 * that cannot be read, or a folder locked elsewhere, makes the store read-only with changes kept
 * in memory.
 */
#include "StoreFixture.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace iw::test {
namespace {

// What lies in prefs.json.bak when the store opens.
enum class Backup { good, broken, missing };

struct CorruptCase {
    const char* name;
    std::string mainText;
    Backup backup;
    const char* reason; // what the log must say about the main file
};

// The backup holds 42 and the intact main text 7, so the value read tells which file it came from.
const std::string kGoodBackup = storedFileWithInt("coins", 42);
// Cut off in the middle of an entry, as a half-written file would be.
const std::string kBrokenBackup = "{\"version\": 1, \"values\": {\"coins\": {\"type\": \"int\", \"val";

TEST_F(StoreTest, ACorruptMainFileIsMovedAsideAndTheBackupUsedIfItParses) {
    const std::string valid = storedFileWithInt("coins", 7);
    // A reason is just a part of the expected log line. 1e999 is well-formed JSON but lies above
    // the largest double, about 1.8e308, so the overflow has to be caught while reading the
    // number. The bracket cases are deep enough to exhaust the stack of a reader that recurses
    // once per level, so they need a depth limit.
    const CorruptCase cases[] = {
        {"garbage, good backup", "not json at all", Backup::good, "bad JSON"},
        {"garbage, broken backup", "not json at all", Backup::broken, "bad JSON"},
        {"garbage, no backup", "not json at all", Backup::missing, "bad JSON"},
        {"empty file, good backup", "", Backup::good, "the file is empty"},
        {"cut short, good backup", valid.substr(0, valid.size() / 2), Backup::good, "bad JSON"},
        {"cut short, no backup", valid.substr(0, valid.size() / 2), Backup::missing, "bad JSON"},
        {"array instead of object", "[1, 2, 3]", Backup::good, "not a JSON object"},
        {"no version", R"({"values": {}})", Backup::good, "no format version"},
        {"newer format", R"({"version": 2, "values": {}})", Backup::good, "format version 2"},
        {"no values", R"({"version": 1})", Backup::broken, "no \"values\" object"},
        {"invalid UTF-8", "{\"version\": 1, \"values\": {\"n\": {\"type\": \"string\", \"value\": \"\xff\"}}}",
         Backup::good, "bad JSON"},
        {"number beyond a double", R"({"version": 1, "values": {"coins": {"type": "int", "value": 1e999}}})", Backup::good,
         "number overflow"},
        {"number beyond a double, no backup", R"({"version": 1, "values": {"c": {"type": "float", "value": -1e999}}})",
         Backup::missing, "line 1"},
        {"nesting 100,000 deep", std::string(100000, '[') + std::string(100000, ']'), Backup::good, "nested deeper"},
        {"nesting 100,000 deep inside a value",
         R"({"version": 1, "values": {"coins": {"type": "int", "value": )" + std::string(100000, '[') +
             std::string(100000, ']') + "}}}",
         Backup::broken, "nested deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture cleans the folder once per test, so a case has to clear away what the one
        // before it left.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log::clearLines();
        write(mainFile(), c.mainText);
        if (c.backup == Backup::good) write(backupFile(), kGoodBackup);
        if (c.backup == Backup::broken) write(backupFile(), kBrokenBackup);

        KeyValueStore s(dir);

        // A broken backup goes to prefs.json.bak.corrupt-, which does not match this prefix, so
        // the count is one even when both files are broken.
        auto aside = filesStarting("prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read(aside[0]), c.mainText) << "the broken file must be kept as it was";
        EXPECT_TRUE(logged("does not parse")) << "no log line about the broken main file";
        EXPECT_TRUE(logged(c.reason)) << "the log does not say why: " << c.reason;
        EXPECT_TRUE(logged(aside[0].filename().string())) << "the log does not name where the file went";

        switch (c.backup) {
        case Backup::good:
            EXPECT_EQ(s.getInt("coins", -1), 42);
            EXPECT_TRUE(logged("using the backup"));
            EXPECT_EQ(read(backupFile()), kGoodBackup) << "the backup must stay as it was";
            // The main file is put back from the backup so the next start reads it directly.
            EXPECT_EQ(storedInt(mainFile(), "coins"), 42) << "the main file was not put back";
            // This store opens while s is still alive and reads the restored main file. Nothing is
            // left to move aside, so the count below stays at one.
            EXPECT_EQ(KeyValueStore(dir).getInt("coins", -1), 42);
            EXPECT_EQ(filesStarting("prefs.json.corrupt-").size(), 1u);
            break;
        case Backup::broken: {
            // -1 is the fallback passed in, so getting it back means that no value was loaded.
            EXPECT_EQ(s.getInt("coins", -1), -1);
            EXPECT_TRUE(logged("does not parse either"));
            auto brokenBackup = filesStarting("prefs.json.bak.corrupt-");
            ASSERT_EQ(brokenBackup.size(), 1u);
            EXPECT_EQ(read(brokenBackup[0]), kBrokenBackup);
            break;
        }
        case Backup::missing:
            EXPECT_EQ(s.getInt("coins", -1), -1);
            EXPECT_TRUE(logged("no backup"));
            break;
        }
        // Only a good backup excuses the log from saying that the defaults are used.
        EXPECT_TRUE(logged("using the defaults") || c.backup == Backup::good);
    }
}

TEST_F(StoreTest, AMissingMainFileFallsBackToTheBackup) {
    write(backupFile(), kGoodBackup);
    KeyValueStore s(dir);
    EXPECT_EQ(s.getInt("coins", -1), 42);
    EXPECT_TRUE(logged("is missing"));
    // A missing file is not a broken one, so there is nothing to move aside.
    EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
    EXPECT_EQ(storedInt(mainFile(), "coins"), 42) << "the main file was not put back";
}

// An entry that does not read costs that entry only: the file's other values stay, the backup
// fills the gap where it can, and the file itself is still kept aside as it was.
TEST_F(StoreTest, ABadEntryCostsOnlyThatEntry) {
    struct Case {
        const char* name;
        const char* badEntry; // the value of "coins"
        const char* reason;
    };
    // These entries are well-formed JSON, so the file as a whole parses and only the check of the
    // single value can refuse them. 4294967296 is 2 to the power of 32, which would become 0 if
    // cut to 32 bits. 1e300 fits a double but neither an int nor a float, whose largest value is
    // about 3.4e38.
    const Case cases[] = {
        {"untagged value", "5", "\"coins\" is not a typed value"},
        {"int holding a float", R"({"type": "int", "value": 1.5})", "bad int value"},
        {"int beyond 32 bits", R"({"type": "int", "value": 4294967296})", "bad int value"},
        {"int far beyond 64 bits", R"({"type": "int", "value": 1e300})", "bad int value"},
        {"float beyond a float", R"({"type": "float", "value": 1e300})", "bad float value"},
        {"unknown type", R"({"type": "bool", "value": true})", "bad bool value"},
        {"string holding a number", R"({"type": "string", "value": 3})", "bad string value"},
    };
    for (bool withBackup : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? ", with a backup" : ", no backup"));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            log::clearLines();
            const std::string text = std::string(R"({"version": 1, "values": {"level": {"type": "int", "value": 4}, )") +
                                     R"("name": {"type": "string", "value": "Ada"}, "coins": )" + c.badEntry + "}}";
            write(mainFile(), text);
            if (withBackup) write(backupFile(), kGoodBackup);

            KeyValueStore s(dir);
            EXPECT_EQ(s.getInt("level", -1), 4);
            EXPECT_EQ(s.getString("name", ""), "Ada");
            // The backup holds nothing but coins, so 42 must come from there while level and name
            // come from the main file: the two are merged entry by entry.
            EXPECT_EQ(s.getInt("coins", -1), withBackup ? 42 : -1);
            EXPECT_TRUE(logged(c.reason)) << "the log does not say which entry: " << c.reason;
            auto aside = filesStarting("prefs.json.corrupt-");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(read(aside[0]), text);
            // The good values are on disk again, so the next start has them without the backup.
            EXPECT_EQ(storedInt(mainFile(), "level"), 4);
        }
    }
}

// Whatever stands in prefs.json's place and cannot be read might hold the player's progress:
// the run goes on from the backup or the defaults in memory and never writes over it.
TEST_F(StoreTest, AnUnreadableMainFileIsNeverReplaced) {
    enum class Kind { folder, fifo };
    for (Kind kind : {Kind::folder, Kind::fifo}) {
        for (bool withBackup : {false, true}) {
            SCOPED_TRACE(std::string(kind == Kind::folder ? "a folder" : "a FIFO") + (withBackup ? ", backup" : ", no backup"));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            log::clearLines();
            if (kind == Kind::folder) {
                // The inner folder gives the check below something to find, so an emptied or
                // recreated folder would be noticed.
                std::filesystem::create_directories(mainFile() / "inside");
            } else {
                // Opening a FIFO for reading normally waits for a writer, and there is none, so a
                // store that used a plain blocking open would hang here.
                ASSERT_EQ(::mkfifo(mainFile().c_str(), 0600), 0);
            }
            if (withBackup) write(backupFile(), kGoodBackup);

            KeyValueStore s(dir);
            EXPECT_TRUE(s.readOnly());
            EXPECT_TRUE(logged("cannot read")) << "the log does not say the file cannot be read";
            EXPECT_TRUE(logged("nothing is saved")) << "the log does not say this run saves nothing";
            EXPECT_EQ(s.getInt("coins", -1), withBackup ? 42 : -1);
            // The return value speaks for the disk and getInt for memory, so false here and 99
            // below belong together.
            EXPECT_FALSE(s.setInt("coins", 99)) << "a write must not claim success";
            EXPECT_EQ(s.getInt("coins", -1), 99) << "the value is kept in memory";
            // It must still be the same kind of thing, so neither a rename nor a new file has
            // taken its place.
            EXPECT_EQ(std::filesystem::is_directory(mainFile()), kind == Kind::folder);
            EXPECT_EQ(std::filesystem::is_fifo(mainFile()), kind == Kind::fifo);
            if (kind == Kind::folder) {
                EXPECT_TRUE(std::filesystem::exists(mainFile() / "inside"));
            }
            if (withBackup) {
                EXPECT_EQ(read(backupFile()), kGoodBackup);
            }
            EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
        }
    }
}

// A prefs.json the player's account may not read (copied in by another user, or its mode
// changed) is the same case as above. Root reads every file, so as root the check runs in a
// child that has given up root for the unprivileged "nobody".
TEST_F(StoreTest, AMainFileWithoutReadPermissionIsNeverReplaced) {
    const std::string saved = storedFileWithInt("coins", 7);
    for (bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "backup" : "no backup");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        write(mainFile(), saved);
        if (withBackup) write(backupFile(), kGoodBackup);
        // Mode 0 shuts out the file's owner too, unless that is root, so a plain user can run this
        // check without a second account.
        ASSERT_EQ(::chmod(mainFile().c_str(), 0), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            constexpr uid_t kNobody = 65534;
            // Once the folder belongs to the child's user, the child could rename or replace the
            // file in it. What keeps the file in place is then the store's own decision and not
            // the folder's permissions.
            ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
            if (withBackup) {
                ASSERT_EQ(::chown(backupFile().c_str(), kNobody, kNobody), 0);
            }
        }
        // Groups are dropped first and the user last, because after setuid the process may no
        // longer change its groups. A failed check inside the child would not reach the parent, so
        // the result travels in the exit code: bits 2 and 8 together give 20 + 10 = 30, clear of
        // the 10 for a failed drop. Leaving through _exit also skips the fixture's destructor,
        // which would delete the folder.
        EXPECT_EXIT(
            {
                if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
                log::clearLines();
                KeyValueStore s(dir);
                int failed = 0;
                if (!s.readOnly()) failed |= 1;
                if (!logged("cannot read")) failed |= 2;
                if (s.setInt("coins", 99)) failed |= 4;
                if (s.getInt("coins", -1) != 99) failed |= 8;
                ::_exit(failed ? 20 + failed : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << "exit 10: could not drop root; 20 + 1 not read-only, 2 not logged, 4 write claimed success, 8 value not kept";
        // Without the read bit a parent that is not root would get an empty string from the
        // comparison below.
        ASSERT_EQ(::chmod(mainFile().c_str(), 0600), 0);
        EXPECT_EQ(read(mainFile()), saved) << "the unreadable file was replaced";
        if (withBackup) {
            EXPECT_EQ(read(backupFile()), kGoodBackup);
        }
        EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
    }
}

TEST_F(StoreTest, ALinkedMainFileIsFollowedAndStaysALink) {
    const std::filesystem::path elsewhere = dir / "synced";
    std::filesystem::create_directories(elsewhere);
    write(elsewhere / "real.json", storedFileWithInt("coins", 7));
    // A relative target is resolved from the folder the link is in, here dir.
    std::filesystem::create_symlink("synced/real.json", mainFile());
    {
        KeyValueStore s(dir);
        EXPECT_EQ(s.getInt("coins", -1), 7);
        ASSERT_TRUE(s.setInt("coins", 8));
        // The first save replaces 7 with 8 and this one 8 with 9, which leaves 8 in the backup.
        ASSERT_TRUE(s.setInt("coins", 9));
    }
    // A save that renamed its temporary file onto the link's own path would leave a plain file
    // here and the real one still at 7.
    EXPECT_TRUE(std::filesystem::is_symlink(mainFile())) << "the link was replaced by a plain file";
    EXPECT_EQ(storedInt(elsewhere / "real.json", "coins"), 9);
    EXPECT_EQ(storedInt(elsewhere / "real.json.bak", "coins"), 8) << "the backup sits next to the real file";
    EXPECT_EQ(KeyValueStore(dir).getInt("coins", -1), 9);
}

// A second game on the same data folder would overwrite the first one's saves with its own.
TEST_F(StoreTest, ALockedFolderOpensReadOnly) {
    {
        KeyValueStore first(dir);
        ASSERT_FALSE(first.readOnly());
        ASSERT_TRUE(first.setInt("coins", 5));
        // Stores of one process share the folder; another process's open cannot take the lock.
        KeyValueStore again(dir);
        EXPECT_FALSE(again.readOnly());
        // A flock lock belongs to the open file and not to the process, so a fresh descriptor
        // competes with the store just as another process would. LOCK_NB makes the call fail at
        // once instead of waiting.
        int fd = ::open((dir / "prefs.lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the store does not hold the folder's lock";
        ::close(fd);
    }
    // Another process holds it now: this store reads, warns and writes nothing.
    int fd = ::open((dir / "prefs.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Both stores ended with the block above, so the lock must be free. From here this descriptor
    // plays the other process, and it has to stay open while the second store is tested.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock was not released when the stores closed";
    const std::string before = read(mainFile());
    {
        KeyValueStore second(dir);
        EXPECT_TRUE(second.readOnly());
        EXPECT_TRUE(logged("another Ironwing process")) << "no warning about the other process";
        EXPECT_EQ(second.getInt("coins", -1), 5);
        EXPECT_FALSE(second.setInt("coins", 6));
        EXPECT_EQ(second.getInt("coins", -1), 6);
    }
    EXPECT_EQ(read(mainFile()), before);
    ::close(fd);
}

TEST_F(StoreTest, AFirstStartWithNothingStoredIsNotAnError) {
    KeyValueStore s(dir);
    EXPECT_TRUE(logged("using the defaults"));
    // The log may speak of defaults but not of parsing or a backup, so a first start cannot be
    // mistaken for a recovery.
    for (const auto& l : log::lines()) {
        EXPECT_EQ(l.find("parse"), std::string::npos) << l;
        EXPECT_EQ(l.find("backup"), std::string::npos) << l;
    }
}

TEST_F(StoreTest, TheBackupHoldsThePreviousGoodFile) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("coins", 1));
    EXPECT_FALSE(std::filesystem::exists(backupFile())) << "nothing to back up on the first write";
    // The exact bytes are kept, since the backup must be a full copy of the file before and not
    // just hold the same value.
    const std::string first = read(mainFile());
    ASSERT_TRUE(s.setInt("coins", 2));
    EXPECT_EQ(read(backupFile()), first);
    const std::string second = read(mainFile());
    ASSERT_TRUE(s.setInt("coins", 3));
    EXPECT_EQ(read(backupFile()), second);
}

TEST_F(StoreTest, ABrokenMainFileNeverReplacesTheBackup) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("coins", 1));
    ASSERT_TRUE(s.setInt("coins", 2));
    // At this point the main file holds 2 and the backup 1.
    const std::string goodBackup = read(backupFile());

    // The file breaks behind the store's back (disk fault, a hand edit) while the game runs.
    write(mainFile(), "{\"version\": 1, \"values\": {\"coi");
    // The save has to check the main file before backing it up. The broken text is moved aside,
    // the backup stays at 1, and the new main file is written from the values in memory.
    ASSERT_TRUE(s.setInt("coins", 3));
    EXPECT_EQ(read(backupFile()), goodBackup);
    ASSERT_EQ(filesStarting("prefs.json.corrupt-").size(), 1u);
    EXPECT_TRUE(logged("no longer parses"));
    EXPECT_EQ(KeyValueStore(dir).getInt("coins", 0), 3);

    // Once the main file is good again, backups go on as before.
    const std::string third = read(mainFile());
    // The main file with 3 parses, so it becomes the backup when 4 is saved.
    ASSERT_TRUE(s.setInt("coins", 4));
    EXPECT_EQ(read(backupFile()), third);
}

TEST_F(StoreTest, StaleTemporaryFilesAreRemovedAtOpen) {
    {
        KeyValueStore s(dir);
        ASSERT_TRUE(s.setInt("coins", 5));
        // Leaves 6 in the main file and 5 in the backup.
        ASSERT_TRUE(s.setInt("coins", 6));
    }
    // What a write killed before its rename leaves behind.
    write(dir / "prefs.json.tmp", "{\"version\": 1, \"values\": {\"coins\": {\"type\": \"int\", \"value\": 7");
    // This one is complete and valid, unlike the other, and still it must go.
    write(dir / "prefs.json.bak.tmp", storedFileWithInt("coins", 5));

    KeyValueStore s(dir);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.bak.tmp"));
    EXPECT_TRUE(logged("interrupted"));
    // The value is 6 from the main file, not the 7 in the cut temporary file.
    EXPECT_EQ(s.getInt("coins", 0), 6);
    EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
}

TEST_F(StoreTest, RepeatedCorruptionKeepsEveryBrokenFile) {
    // The store is gone before the next file is written, so a round is a separate start that finds
    // one broken file. The names given to the moved files have to differ even when starts follow
    // at once, since a repeated name would lose a file.
    for (int i = 0; i < 3; ++i) {
        write(mainFile(), "broken " + std::to_string(i));
        KeyValueStore s(dir);
    }
    auto aside = filesStarting("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& p : aside) texts.push_back(read(p));
    // Directory iteration has no fixed order, so the texts are sorted before they are compared.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"broken 0", "broken 1", "broken 2"}));
}

} // namespace
} // namespace iw::test
