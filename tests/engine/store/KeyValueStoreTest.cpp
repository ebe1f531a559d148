/*
 * Checks that the key-value store keeps typed values exactly, in memory and on disk. Most tests
 * write through one store and read through another opened on the same folder, so a value counts as
 * kept only if it reached the file. Others cover the file format, the single global store, the
 * choice of default folder, and what happens when a value or a folder is refused.
 */
#include "StoreFixture.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <variant>

namespace iw::test {
namespace {

using Stored = std::variant<int, float, std::string>;

// One key with its typed value; name only labels failure messages.
struct Entry {
    const char* name;
    std::string key;
    Stored value;
};

// Values that a text format easily loses or changes. The explicit length of 3 keeps the character
// after the embedded NUL, and the empty key is expected to work like any other.
std::vector<Entry> edgeValues() {
    using F = std::numeric_limits<float>;
    return {
        {"int zero", "coins", 0},
        {"int max", "big", std::numeric_limits<int>::max()},
        {"int min", "small", std::numeric_limits<int>::min()},
        {"volume fraction", "musicValue", 0.6f},
        {"negative zero", "negZero", -0.0f},
        {"smallest subnormal", "tiny", F::denorm_min()},
        {"largest float", "huge", F::max()},
        {"lowest float", "lowest", F::lowest()},
        {"infinity", "inf", F::infinity()},
        {"minus infinity", "-inf", -F::infinity()},
        {"not a number", "nan", F::quiet_NaN()},
        {"empty string", "sysString", std::string()},
        {"date ticks text", "differnce", std::string("638412345678901234")},
        {"quotes, escapes, newline", "quoted", std::string("say \"hi\"\\\n\ttab")},
        {"embedded NUL", "nul", std::string("a\0b", 3)},
        {"non-ASCII text", "name", std::string("Ünïcødé ✈ 🤖")},
        {"empty key", "", 7},
        {"key with spaces and symbols", "level 3 / best: \"time\"", 1.5f},
        {"non-ASCII key", "ключ", std::string("значение")},
    };
}

// The variant's active type picks the setter. EXPECT rather than ASSERT lets the remaining entries
// run, and the failure is still recorded for the forked child to report.
void setEntry(KeyValueStore& s, const Entry& e) {
    if (auto* i = std::get_if<int>(&e.value)) EXPECT_TRUE(s.setInt(e.key, *i)) << e.name;
    else if (auto* f = std::get_if<float>(&e.value)) EXPECT_TRUE(s.setFloat(e.key, *f)) << e.name;
    else EXPECT_TRUE(s.setString(e.key, std::get<std::string>(e.value))) << e.name;
}

void expectEntry(const KeyValueStore& s, const Entry& e) {
    EXPECT_TRUE(s.hasKey(e.key)) << e.name;
    if (auto* i = std::get_if<int>(&e.value)) {
        // The defaults here and below match no value in the table, so a getter that falls back to
        // its default cannot pass by chance.
        EXPECT_EQ(s.getInt(e.key, 12345), *i) << e.name;
    } else if (auto* f = std::get_if<float>(&e.value)) {
        // Bit for bit, so -0, subnormals and NaN count too.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.getFloat(e.key, 12345.0f)), std::bit_cast<std::uint32_t>(*f)) << e.name;
    } else {
        EXPECT_EQ(s.getString(e.key, "default"), std::get<std::string>(e.value)) << e.name;
    }
}

TEST_F(StoreTest, ValuesSurviveAProcessRestart) {
    // Built before the fork, so parent and child work from the same table.
    const auto entries = edgeValues();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        log::setQuiet(true);
        KeyValueStore s(dir);
        // _exit runs no destructors, so the store is never closed and the set calls alone must
        // have put the values on disk. It also keeps the child from running the rest of the test
        // program. The child's failures live in its own memory, so the exit code is what carries
        // them to the parent.
        for (const auto& e : entries) setEntry(s, e);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has meaning only if the child exited normally, hence the order of the two
    // checks.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing process failed";

    KeyValueStore reopened(dir);
    for (const auto& e : entries) expectEntry(reopened, e);
    EXPECT_FALSE(logged("does not parse"));
}

TEST_F(StoreTest, ValuesSurviveCloseAndReopenInOneProcess) {
    const auto entries = edgeValues();
    {
        KeyValueStore s(dir);
        for (const auto& e : entries) setEntry(s, e);
        for (const auto& e : entries) expectEntry(s, e);
    }
    KeyValueStore reopened(dir);
    for (const auto& e : entries) expectEntry(reopened, e);
}

TEST_F(StoreTest, TypesAreKeptApart) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("anInt", 3));
    ASSERT_TRUE(s.setFloat("aFloat", 0.8f));
    ASSERT_TRUE(s.setString("aString", "12"));

    // An empty optional means that a read as that type must give the caller's default.
    struct Case {
        const char* name;
        const char* key;
        std::optional<int> asInt;
        std::optional<float> asFloat;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {"int reads only as int", "anInt", 3, std::nullopt, std::nullopt},
        {"float reads only as float", "aFloat", std::nullopt, 0.8f, std::nullopt},
        {"numeric text stays text", "aString", std::nullopt, std::nullopt, "12"},
    };
    // Pass 0 reads the store that did the writing, pass 1 one loaded from disk, so both must keep
    // types apart. For "aString", getInt must give -1 and not parse the text into 12.
    for (int pass = 0; pass < 2; ++pass) {
        KeyValueStore reopened(dir);
        const KeyValueStore& r = pass == 0 ? s : reopened;
        for (const auto& c : cases) {
            EXPECT_TRUE(r.hasKey(c.key)) << c.name;
            EXPECT_EQ(r.getInt(c.key, -1), c.asInt.value_or(-1)) << c.name;
            EXPECT_EQ(r.getFloat(c.key, -1.5f), c.asFloat.value_or(-1.5f)) << c.name;
            EXPECT_EQ(r.getString(c.key, "def"), c.asString.value_or("def")) << c.name;
        }
    }
}

TEST_F(StoreTest, AKeySetWithAnotherTypeTakesTheNewType) {
    {
        KeyValueStore s(dir);
        ASSERT_TRUE(s.setInt("fxValue", 1));
        ASSERT_TRUE(s.setFloat("fxValue", 0.25f));
    }
    KeyValueStore r(dir);
    EXPECT_EQ(r.getFloat("fxValue", 0.8f), 0.25f);
    // The earlier int 1 is gone: asking for an int now gives the default, 9.
    EXPECT_EQ(r.getInt("fxValue", 9), 9);
}

TEST_F(StoreTest, AbsentKeysYieldTheDefaultOfEachCall) {
    KeyValueStore s(dir);
    EXPECT_FALSE(s.hasKey("RateIt"));
    EXPECT_EQ(s.getInt("RateIt", 1), 1);
    EXPECT_EQ(s.getInt("RateIt", 5), 5);
    EXPECT_EQ(s.getFloat("musicValue", 0.6f), 0.6f);
    EXPECT_EQ(s.getString("sysString", "never"), "never");
    // Reading must not store the default: a later, different default still wins.
    EXPECT_FALSE(s.hasKey("RateIt"));
    // Opening a store and reading from it leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(mainFile()));
}

TEST_F(StoreTest, DeletedKeysStayDeletedAfterReopen) {
    {
        KeyValueStore s(dir);
        ASSERT_TRUE(s.setInt("robot1", 1));
        ASSERT_TRUE(s.setInt("robot2", 1));
        ASSERT_TRUE(s.deleteKey("robot1"));
        // Deleting a key that was never set counts as success.
        EXPECT_TRUE(s.deleteKey("never-set"));
    }
    KeyValueStore r(dir);
    EXPECT_FALSE(r.hasKey("robot1"));
    EXPECT_EQ(r.getInt("robot2", 0), 1);
}

TEST_F(StoreTest, InvalidUtf8IsRefusedAndNotKept) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("coins", 5));
    // The first entry is a byte that UTF-8 never uses, and the second ends in a lead byte with
    // nothing after it. Each string is tried both as a value and as a key.
    const std::string bad[] = {"\xff", "abc\xc3", "\xc0\xaf" /* overlong '/' */, "\xed\xa0\x80" /* surrogate */,
                               "\xf4\x90\x80\x80" /* above U+10FFFF */};
    for (const auto& b : bad) {
        EXPECT_FALSE(s.setString("name", b));
        EXPECT_FALSE(s.hasKey("name"));
        EXPECT_FALSE(s.setInt(b, 1));
        EXPECT_FALSE(s.hasKey(b));
    }
    EXPECT_TRUE(logged("not valid UTF-8"));
    // The refused values must not block later writes.
    EXPECT_TRUE(s.setInt("coins", 6));
    // A second store reads the folder while s is still open, so the 6 was on disk once setInt
    // returned.
    EXPECT_EQ(KeyValueStore(dir).getInt("coins", 0), 6);
}

TEST_F(StoreTest, FileIsAVersionedObjectOfTypedValues) {
    KeyValueStore s(dir);
    ASSERT_TRUE(s.setInt("coins", 150));
    ASSERT_TRUE(s.setFloat("musicValue", 0.6f));
    ASSERT_TRUE(s.setString("differnce", "00:10:00"));
    EXPECT_EQ(s.file(), mainFile());

    const auto j = nlohmann::json::parse(read(mainFile()));
    EXPECT_EQ(j.at("version"), 1);
    // Each value is stored with its type, which lets a reload tell an int from a float or from
    // numeric text.
    EXPECT_EQ(j.at("values").at("coins"), (nlohmann::json{{"type", "int"}, {"value", 150}}));
    EXPECT_EQ(j.at("values").at("differnce"), (nlohmann::json{{"type", "string"}, {"value", "00:10:00"}}));
    // The shortest text that reads back as the same float, so people can read the file.
    EXPECT_EQ(j.at("values").at("musicValue").at("value").dump(), "0.6");

    // Unlike the file, this dump maps keys straight to plain values, with no version or type
    // wrapper. Widened to double, 0.6f would print as 0.6000000238418579, so "0.6" shows that the
    // short form is used here too.
    const auto dump = s.toJson();
    EXPECT_TRUE(dump.at("coins").is_number_integer());
    EXPECT_EQ(dump.at("coins"), 150);
    EXPECT_TRUE(dump.at("musicValue").is_number_float());
    EXPECT_EQ(dump.at("musicValue").dump(), "0.6");
    EXPECT_EQ(dump.at("differnce"), "00:10:00");
    EXPECT_EQ(dump.size(), 3u);
}

TEST_F(StoreTest, OpenMakesTheGlobalStoreAndReplacesAnEarlierOne) {
    KeyValueStore& first = KeyValueStore::open(dir / "a");
    EXPECT_TRUE(KeyValueStore::hasGlobal());
    EXPECT_EQ(&KeyValueStore::global(), &first);
    ASSERT_TRUE(KeyValueStore::global().setInt("coins", 10));

    // This replaces the global store, so the reference first is not used after this point.
    KeyValueStore& second = KeyValueStore::open(dir / "b");
    EXPECT_EQ(&KeyValueStore::global(), &second);
    EXPECT_EQ(KeyValueStore::global().file(), dir / "b" / "prefs.json");
    EXPECT_FALSE(KeyValueStore::global().hasKey("coins"));

    // Going back to folder "a" finds the 10 again, so each folder keeps its own values across the
    // switch.
    KeyValueStore::open(dir / "a");
    EXPECT_EQ(KeyValueStore::global().getInt("coins", 0), 10);
}

TEST_F(StoreTest, DefaultFolderFollowsXdgThenHome) {
    // Puts both variables back on scope exit, also when an ASSERT returns early. The values are
    // copied into strings because a later setenv may invalidate the pointers from getenv, and an
    // empty optional records that a variable was unset, which differs from being set to an empty
    // string.
    struct SavedEnv {
        std::optional<std::string> xdg, home;
        SavedEnv() {
            if (const char* v = std::getenv("XDG_DATA_HOME")) xdg = v;
            if (const char* v = std::getenv("HOME")) home = v;
        }
        ~SavedEnv() {
            xdg ? ::setenv("XDG_DATA_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
            home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
        }
    } saved;
    // The test only names these folders, so defaultFolder has to create the missing parents too.
    // The last three cases share one folder, so it must also accept one that already exists.
    const std::string home = (dir / "home").string();
    const std::string xdg = (dir / "xdg" / "data").string();
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME wins", xdg, std::filesystem::path(xdg) / "ironwing"},
        {"unset XDG_DATA_HOME falls back to HOME", std::nullopt, std::filesystem::path(home) / ".local/share/ironwing"},
        {"empty XDG_DATA_HOME is ignored", std::string(), std::filesystem::path(home) / ".local/share/ironwing"},
        {"relative XDG_DATA_HOME is ignored", std::string("relative/data"), std::filesystem::path(home) / ".local/share/ironwing"},
    };
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
        const auto folder = KeyValueStore::defaultFolder();
        EXPECT_EQ(folder, c.expected) << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.name << ": the folder was not created";
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
        // The mask keeps just the permission bits: the folder must be open to its owner and to
        // nobody else.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
    }
    // A relative path would have been created under the working directory.
    EXPECT_FALSE(std::filesystem::exists("relative/data"));
}

TEST_F(StoreTest, AFolderThatCannotBeMadeKeepsValuesInMemory) {
    // A plain file stands where a parent folder is needed, so creating the folder below it must
    // fail whatever the user's permissions.
    write(dir / "not-a-folder", "x");
    KeyValueStore s(dir / "not-a-folder" / "ironwing");
    EXPECT_TRUE(logged("cannot create the preferences folder"));
    // Here false means not saved, yet the value can still be read from memory. For invalid UTF-8,
    // false means that the value was not kept at all.
    EXPECT_FALSE(s.setInt("coins", 150));
    EXPECT_EQ(s.getInt("coins", 0), 150);
    EXPECT_TRUE(logged("preferences not saved"));
}

} // namespace
} // namespace iw::test
