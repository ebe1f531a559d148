#include "StoreFixture.h"

#include <algorithm>
#include <optional>

namespace iw::test {
namespace {

enum class Backup { good, broken, missing };

struct CorruptCase {
    const char* name;
    std::string mainText;
    Backup backup;
    const char* reason; // what the log must say about the main file
};

const std::string kGoodBackup = storedFileWithInt("coins", 42);
const std::string kBrokenBackup = "{\"version\": 1, \"values\": {\"coins\": {\"type\": \"int\", \"val";

TEST_F(StoreTest, ACorruptMainFileIsMovedAsideAndTheBackupUsedIfItParses) {
    const std::string valid = storedFileWithInt("coins", 7);
    const CorruptCase cases[] = {
        {"garbage, good backup", "not json at all", Backup::good, "parse error"},
        {"garbage, broken backup", "not json at all", Backup::broken, "parse error"},
        {"garbage, no backup", "not json at all", Backup::missing, "parse error"},
        {"empty file, good backup", "", Backup::good, "the file is empty"},
        {"cut short, good backup", valid.substr(0, valid.size() / 2), Backup::good, "parse error"},
        {"cut short, no backup", valid.substr(0, valid.size() / 2), Backup::missing, "parse error"},
        {"array instead of object", "[1, 2, 3]", Backup::good, "not a JSON object"},
        {"no version", R"({"values": {}})", Backup::good, "no format version"},
        {"newer format", R"({"version": 2, "values": {}})", Backup::good, "format version 2"},
        {"no values", R"({"version": 1})", Backup::broken, "no \"values\" object"},
        {"untagged value", R"({"version": 1, "values": {"coins": 5}})", Backup::good, "\"coins\" is not a typed value"},
        {"int holding a float", R"({"version": 1, "values": {"coins": {"type": "int", "value": 1.5}}})", Backup::good,
         "bad int value"},
        {"int beyond 32 bits", R"({"version": 1, "values": {"coins": {"type": "int", "value": 4294967296}}})",
         Backup::good, "bad int value"},
        {"unknown type", R"({"version": 1, "values": {"coins": {"type": "bool", "value": true}}})", Backup::missing,
         "bad bool value"},
        {"invalid UTF-8", "{\"version\": 1, \"values\": {\"n\": {\"type\": \"string\", \"value\": \"\xff\"}}}",
         Backup::good, "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        log::clearLines();
        write(mainFile(), c.mainText);
        if (c.backup == Backup::good) write(backupFile(), kGoodBackup);
        if (c.backup == Backup::broken) write(backupFile(), kBrokenBackup);

        KeyValueStore s(dir);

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
            EXPECT_EQ(KeyValueStore(dir).getInt("coins", -1), 42);
            EXPECT_EQ(filesStarting("prefs.json.corrupt-").size(), 1u);
            break;
        case Backup::broken: {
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
        EXPECT_TRUE(logged("using the defaults") || c.backup == Backup::good);
    }
}

TEST_F(StoreTest, AMissingMainFileFallsBackToTheBackup) {
    write(backupFile(), kGoodBackup);
    KeyValueStore s(dir);
    EXPECT_EQ(s.getInt("coins", -1), 42);
    EXPECT_TRUE(logged("is missing"));
    EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
}

TEST_F(StoreTest, AFirstStartWithNothingStoredIsNotAnError) {
    KeyValueStore s(dir);
    EXPECT_TRUE(logged("using the defaults"));
    for (const auto& l : log::lines()) {
        EXPECT_EQ(l.find("parse"), std::string::npos) << l;
        EXPECT_EQ(l.find("backup"), std::string::npos) << l;
    }
}

TEST_F(StoreTest, TheBackupHoldsThePreviousGoodFile) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("coins", 1));
    EXPECT_FALSE(std::filesystem::exists(backupFile())) << "nothing to back up on the first write";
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
    const std::string goodBackup = read(backupFile());

    // The file breaks behind the store's back (disk fault, a hand edit) while the game runs.
    write(mainFile(), "{\"version\": 1, \"values\": {\"coi");
    ASSERT_TRUE(s.setInt("coins", 3));
    EXPECT_EQ(read(backupFile()), goodBackup);
    ASSERT_EQ(filesStarting("prefs.json.corrupt-").size(), 1u);
    EXPECT_TRUE(logged("no longer parses"));
    EXPECT_EQ(KeyValueStore(dir).getInt("coins", 0), 3);

    // Once the main file is good again, backups go on as before.
    const std::string third = read(mainFile());
    ASSERT_TRUE(s.setInt("coins", 4));
    EXPECT_EQ(read(backupFile()), third);
}

TEST_F(StoreTest, StaleTemporaryFilesAreRemovedAtOpen) {
    {
        KeyValueStore s(dir);
        ASSERT_TRUE(s.setInt("coins", 5));
        ASSERT_TRUE(s.setInt("coins", 6));
    }
    // What a write killed before its rename leaves behind.
    write(dir / "prefs.json.tmp", "{\"version\": 1, \"values\": {\"coins\": {\"type\": \"int\", \"value\": 7");
    write(dir / "prefs.json.bak.tmp", storedFileWithInt("coins", 5));

    KeyValueStore s(dir);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.bak.tmp"));
    EXPECT_TRUE(logged("interrupted"));
    EXPECT_EQ(s.getInt("coins", 0), 6);
    EXPECT_TRUE(filesStarting("prefs.json.corrupt-").empty());
}

TEST_F(StoreTest, RepeatedCorruptionKeepsEveryBrokenFile) {
    for (int i = 0; i < 3; ++i) {
        write(mainFile(), "broken " + std::to_string(i));
        KeyValueStore s(dir);
    }
    auto aside = filesStarting("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& p : aside) texts.push_back(read(p));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"broken 0", "broken 1", "broken 2"}));
}

} // namespace
} // namespace iw::test
