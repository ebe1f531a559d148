#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace iw::game {

// The two text encodings of the daily-reward clock in the store.
//
// "sysString": a binary date-time as signed decimal. Bits 0..61 count 100 ns ticks since
// 0001-01-01 00:00:00 UTC; bit 63 marks a local-time value (so stored local times are negative);
// bit 62 marks UTC. The moment itself is always kept as UTC ticks.
//
// "differnce": a time span as [-][d.]hh:mm:ss[.fffffff].
namespace datetime {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// 0001-01-01 to 1970-01-01 in ticks.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// Ticks of 9999-12-31 23:59:59.9999999, the last representable moment.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

using Clock = std::chrono::system_clock;

// Moments are UTC ticks everywhere; the system clock (about 1677-2262 in nanoseconds) is only
// read from, and converted back to with clamping, so no stored date can overflow it.
int64_t ticksFromTimePoint(Clock::time_point t);
// The clock's moment nearest to `ticks`.
Clock::time_point timePointFromTicks(int64_t ticks);

// Binary date-time of a moment, marked local as the game stores it.
int64_t toBinaryLocal(Clock::time_point t);
// The moment of a binary date-time as ticks (0..kMaxTicks: years 1-9999); nullopt for values no
// date-time encodes.
std::optional<int64_t> fromBinary(int64_t binary);

// Decimal text of a 64-bit value and its strict reverse (optional '-', digits, in range).
std::string formatBinary(int64_t binary);
std::optional<int64_t> parseBinary(std::string_view text);

// Time span text and its strict reverse (two-digit hours 0..23, minutes and seconds 0..59, an
// optional fraction of 1 to 7 digits; days any count).
std::string formatSpan(int64_t ticks);
std::optional<int64_t> parseSpan(std::string_view text);

} // namespace datetime
} // namespace iw::game
