/*
 * Pins down what the game keeps between sessions and how it reads it back: defaults, the level
 * unlock rule, limits on volumes, coins and counters, and the text forms of dates and time spans.
 * The first group writes raw values into the global store and calls the reading helpers, so bad
 * contents are met just as the game would meet them. The second group needs no store contents: it
 * converts between clock times, ticks, binary values and text, mostly in both directions, and
 * lists the texts that the parsers must refuse.
 */
#include "game/core/DateTimeText.h"
#include "game/core/GameConstants.h"
#include "game/core/StoredKeys.h"
#include "game/core/StoredValues.h"
#include "tests/game/GameTest.h"

#include "engine/store/KeyValueStore.h"

#include <filesystem>
#include <limits>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class StoredProgress : public GameTest {
protected:
    // Asks for the global store on every call and holds no reference, because UnlockRule opens the
    // store anew for each case.
    KeyValueStore& store() { return KeyValueStore::global(); }
};

TEST_F(StoredProgress, FirstLaunchReadsTheDefaults) {
    // The second argument is what a read gives when the key is absent, which is the case for all
    // keys here.
    EXPECT_EQ(store().getInt(StoredKeys::LevelsUnlocked, StoredDefaults::LevelsUnlocked), 0);
    EXPECT_EQ(store().getInt(StoredKeys::coins, StoredDefaults::coins), 0);
    EXPECT_EQ(store().getInt(StoredKeys::robot1, 0), 0);
    EXPECT_FLOAT_EQ(store().getFloat(StoredKeys::musicValue, StoredDefaults::musicValue), 0.6f);
    EXPECT_FLOAT_EQ(store().getFloat(StoredKeys::fxValue, StoredDefaults::fxValue), 0.8f);
    EXPECT_EQ(store().getInt("RateIt", StoredDefaults::RateIt), 1);
    EXPECT_EQ(StoredKeys::RobotSelectionFirstTime, "RobotSelectionFirstTime");
}

// A level opens the next one only when it is the newest open level and lies below 9. Completing 3
// with 3 stored gives 4; completing 2 with 4 stored changes nothing; 9 is the ceiling. The return
// value tells whether the store was written.
TEST_F(StoredProgress, UnlockRule) {
    struct Case {
        const char* what;
        int storedBefore; // -1: key absent
        int completed;
        int expectedAfter;
        bool wrote;
    };
    const std::vector<Case> cases = {
        {"first level on a first launch", -1, 0, 1, true},
        {"the newest open level unlocks the next", 3, 3, 4, true},
        {"replaying an earlier level unlocks nothing", 4, 2, 4, false},
        {"the last regular level stays at 9", 9, 9, 9, false},
        {"a special level unlocks nothing", 9, 12, 9, false},
        {"a special level equal to nothing open", 3, 12, 3, false},
        {"level 8 opens the last regular level", 8, 8, 9, true},
    };
    for (const Case& c : cases) {
        // The files go first and the store is opened afterwards, so each case starts empty and the
        // value from the case before cannot leak in. An absent key then counts as 0, which is why
        // completing level 0 on a first launch opens level 1.
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        if (c.storedBefore >= 0) store().setInt(StoredKeys::LevelsUnlocked, c.storedBefore);
        EXPECT_EQ(applyUnlockRule(c.completed), c.wrote) << c.what;
        EXPECT_EQ(store().getInt(StoredKeys::LevelsUnlocked, 0), c.expectedAfter) << c.what;
    }
}

// The store is the player's file: what it holds is checked where the game reads it.
TEST_F(StoredProgress, StoredValuesAreCheckedWhereRead) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stored volumes are clamped to 0 to 1, so 7 reads as 1 and -1 as 0. NaN falls back to the
    // default: it compares false with every number, so range comparisons alone would not catch it.
    struct Volume {
        float stored, read;
    } volumes[] = {{0.3f, 0.3f}, {nan, StoredDefaults::musicValue}, {-1, 0}, {7, 1}, {std::numeric_limits<float>::infinity(), 1}};
    for (const Volume& v : volumes) {
        store().setFloat(StoredKeys::musicValue, v.stored);
        EXPECT_FLOAT_EQ(storedVolume(StoredKeys::musicValue, StoredDefaults::musicValue), v.read) << v.stored;
    }
    const int max = std::numeric_limits<int>::max();
    // A negative stored balance counts as 0 before the sum, so -40 plus 10 gives 10 and not -30.
    // The result is held between 0 and the largest int: 30 minus 50 gives 0, and max - 10 plus 100
    // gives max.
    struct Coins {
        int stored, add, after;
    } coins[] = {{100, 50, 150}, {max - 10, 100, max}, {max, max, max}, {-40, 10, 10}, {30, -50, 0}, {5, -5, 0}};
    for (const Coins& c : coins) {
        store().setInt(StoredKeys::coins, c.stored);
        EXPECT_EQ(addCoins(c.add), c.after) << c.stored << " + " << c.add;
        EXPECT_EQ(storedCoins(), c.after);
    }
    // A counter already at the largest int stays there, since one more step would overflow a
    // signed int, which is undefined behaviour.
    store().setInt("RateIt", max);
    EXPECT_EQ(bumpCounter("RateIt", StoredDefaults::RateIt), max);
    EXPECT_EQ(store().getInt("RateIt", 0), max);
    EXPECT_EQ(saturatingAdd<int64_t>(std::numeric_limits<int64_t>::min(), -1), std::numeric_limits<int64_t>::min());
}

TEST_F(StoredProgress, GameConstantsStartValuesAndLevelKinds) {
    nlohmann::json j = GameConstants::toJson();
    EXPECT_EQ(j["currentLevel"], 0);
    EXPECT_EQ(j["TotalLevels"], 9);
    EXPECT_EQ(j["gameJustStarted"], false);
    // The count makes this test fail when a constant is added to or dropped from the JSON, even if
    // the values checked above stay right.
    EXPECT_EQ(j.size(), 15u);
    EXPECT_FALSE(isSpecialLevel(9));
    EXPECT_TRUE(isSpecialLevel(10));
}

using namespace datetime;

class DailyRewardText : public GameTest {};

// A local time has the top bit set as its mark, which makes the signed 64-bit value negative and
// its text start with a minus.
TEST_F(DailyRewardText, BinaryDateTimeIsLocalMarkedAndRoundTrips) {
    auto now = Clock::now();
    int64_t bin = toBinaryLocal(now);
    EXPECT_LT(bin, 0) << "stored local times are negative";
    std::string text = formatBinary(bin);
    EXPECT_EQ(text[0], '-');
    auto parsed = parseBinary(text);
    ASSERT_TRUE(parsed);
    auto back = fromBinary(*parsed);
    ASSERT_TRUE(back);
    // A tick is 100 ns, so the round trip may lose what the clock holds below that; one
    // microsecond leaves room for it.
    EXPECT_LE(std::chrono::abs(timePointFromTicks(*back) - now), std::chrono::microseconds(1));
    // 2026-01-01 00:00:00 UTC as ticks.
    EXPECT_EQ(ticksFromTimePoint(Clock::time_point(std::chrono::seconds(1767225600))), 639'028'224'000'000'000);
}

TEST_F(DailyRewardText, BinaryTextParserRejectsBadText) {
    // Only the plain decimal form is accepted: no spaces, plus sign, leading zeros, fraction or
    // hex. The row of twenty nines does not fit into 64 bits and must fail, not wrap round.
    for (const char* bad : {"", "-", "12a", " 12", "12 ", "+5", "007", "99999999999999999999", "1.5", "0x10"})
        EXPECT_FALSE(parseBinary(bad)) << "'" << bad << "'";
    EXPECT_EQ(parseBinary("0"), 0);
    EXPECT_EQ(parseBinary("-8584672853817392240"), -8584672853817392240LL);
    // Both kind bits set, or ticks past year 9999: no date-time encodes these.
    EXPECT_FALSE(fromBinary(static_cast<int64_t>(uint64_t{3} << 62)));
    EXPECT_FALSE(fromBinary(kMaxTicks + 1));
    EXPECT_TRUE(fromBinary(kMaxTicks));
}

// Every date the decoder accepts (years 1-9999) converts without overflow: the clock itself
// spans only about 1677-2262, so conversions clamp to its ends.
TEST_F(DailyRewardText, DatesAcrossTheWholeRangeConvertSafely) {
    for (int64_t t : {int64_t{0}, int64_t{1}, kUnixEpochTicks, kMaxTicks / 2, kMaxTicks}) {
        SCOPED_TRACE(t);
        // Sets the local mark on the raw ticks; decoding has to strip it and give back t
        // unchanged, with no time zone shift.
        auto ticks = fromBinary(static_cast<int64_t>(static_cast<uint64_t>(t) | (uint64_t{1} << 63)));
        ASSERT_TRUE(ticks);
        EXPECT_EQ(*ticks, t);
        // Dates far from 1970 end up at the limits of the clock, so only the side of the epoch on
        // which they fall can be checked.
        const auto p = timePointFromTicks(*ticks);
        if (t == kUnixEpochTicks) EXPECT_EQ(p.time_since_epoch().count(), 0);
        else if (t < kUnixEpochTicks) EXPECT_LT(p, Clock::time_point());
        else EXPECT_GT(p, Clock::time_point());
    }
}

// Days appear only when there are any, and a fraction only when it is not zero, then with seven
// digits, one per tick place. The sign covers the whole span: minus two days and one tick becomes
// "-2.00:00:00.0000001".
TEST_F(DailyRewardText, SpanTextFormsAndRoundTrips) {
    struct Case {
        int64_t ticks;
        const char* text;
    };
    const int64_t s = kTicksPerSecond;
    const std::vector<Case> cases = {
        {0, "00:00:00"},
        {(3600 + 2 * 60 + 3) * s, "01:02:03"},
        {kTicksPerDay + 5 * s + 1234567, "1.00:00:05.1234567"},
        {-(23 * 3600 * s + 59 * 60 * s + 59 * s), "-23:59:59"},
        {-(2 * kTicksPerDay + 1), "-2.00:00:00.0000001"},
        {400 * kTicksPerDay, "400.00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatSpan(c.ticks), c.text);
        EXPECT_EQ(parseSpan(c.text), c.ticks) << c.text;
    }
    // Missing digits count as zeros on the right: ".5" is read as 5000000 of the 10000000 ticks in
    // a second.
    EXPECT_EQ(parseSpan("00:00:00.5"), 5'000'000) << "a short fraction is tenths, not ticks";
}

TEST_F(DailyRewardText, SpanParserRejectsBadText) {
    // Every field needs two digits, with hours below 24 and minutes and seconds below 60; a
    // fraction has one to seven digits. The entry with 99999999 days has valid fields but comes to
    // about 8.6e19 ticks, beyond the 9.2e18 that a signed 64-bit value can hold.
    for (const char* bad : {"", "1:02:03", "01:02", "24:00:00", "00:60:00", "00:00:60", "01:02:03.", "01:02:03.12345678",
                            "x.01:02:03", "1.2.01:02:03", "--01:02:03", "01:02:03 ", "01-02-03", "99999999.00:00:00",
                            ".01:02:03", "01:02:03.abc"})
        EXPECT_FALSE(parseSpan(bad)) << "'" << bad << "'";
}

} // namespace
} // namespace iw::game
