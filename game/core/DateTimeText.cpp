/*
 * Converts between clock moments, 100 ns ticks counted from year 1, and the decimal and time-span
 * texts kept in the store. A moment goes out through ticksFromTimePoint, toBinaryLocal and
 * formatBinary, and comes back through parseBinary, fromBinary and timePointFromTicks; spans have
 * their own pair. The functions share no state, and the readers answer nullopt for text or values
 * they refuse.
 */
#include "game/core/DateTimeText.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace iw::game::datetime {
namespace {
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr uint64_t kLocalFlag = uint64_t{1} << 63;
constexpr uint64_t kUtcFlag = uint64_t{1} << 62;

// Reads exactly n decimal digits, with no sign or space. There is no overflow check, so callers
// keep n small (at most 8 here), and they rule out empty text first because an n of 0 would
// succeed with 0. On failure out may hold a partial value.
bool digits(std::string_view s, size_t n, int64_t& out) {
    if (s.size() != n) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}
} // namespace

// The cast drops whatever is finer than 100 ns; one second after 1970 gives 621355968010000000.
int64_t ticksFromTimePoint(Clock::time_point t) {
    auto since = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>>(t.time_since_epoch());
    return kUnixEpochTicks + since.count();
}

Clock::time_point timePointFromTicks(int64_t ticks) {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;
    // The clock's own range in ticks, so the conversion below cannot overflow.
    const int64_t lo = std::chrono::duration_cast<Ticks>(Clock::duration::min()).count() + 1;
    const int64_t hi = std::chrono::duration_cast<Ticks>(Clock::duration::max()).count() - 1;
    // The bounds are shifted to year 1 for the comparison, because subtracting the epoch from a
    // very negative ticks first could overflow.
    int64_t since = ticks < lo + kUnixEpochTicks ? lo : ticks > hi + kUnixEpochTicks ? hi : ticks - kUnixEpochTicks;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ticks(since)));
}

int64_t toBinaryLocal(Clock::time_point t) {
    uint64_t ticks = static_cast<uint64_t>(ticksFromTimePoint(t)) & kTicksMask;
    return static_cast<int64_t>(ticks | kLocalFlag);
}

std::optional<int64_t> fromBinary(int64_t binary) {
    uint64_t bits = static_cast<uint64_t>(binary);
    if ((bits & kLocalFlag) && (bits & kUtcFlag)) return std::nullopt; // no such kind
    int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    // 62 bits can count past year 9999, so the mask alone does not keep the result in range.
    if (ticks > kMaxTicks) return std::nullopt;
    return ticks;
}

std::string formatBinary(int64_t binary) { return std::to_string(binary); }

std::optional<int64_t> parseBinary(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // end check refuses it.
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    if (text[0] == '+' || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    return v;
}

std::string formatSpan(int64_t ticks) {
    std::string out;
    uint64_t t;
    if (ticks < 0) {
        out = "-";
        t = static_cast<uint64_t>(-(ticks + 1)) + 1; // safe for the minimum value
    } else {
        t = static_cast<uint64_t>(ticks);
    }
    uint64_t days = t / kTicksPerDay;
    uint64_t rest = t % kTicksPerDay;
    uint64_t hours = rest / (3600 * kTicksPerSecond);
    rest %= 3600 * kTicksPerSecond;
    uint64_t minutes = rest / (60 * kTicksPerSecond);
    rest %= 60 * kTicksPerSecond;
    uint64_t seconds = rest / kTicksPerSecond;
    uint64_t fraction = rest % kTicksPerSecond;
    char buf[64];
    // 26 hours give "1.02:00:00"; below one day the prefix is left out.
    if (days) out += std::to_string(days) + ".";
    std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds));
    out += buf;
    if (fraction) {
        std::snprintf(buf, sizeof buf, ".%07llu", static_cast<unsigned long long>(fraction));
        out += buf;
    }
    return out;
}

std::optional<int64_t> parseSpan(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int64_t days = 0;
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    size_t dot = text.find('.');
    // A dot ahead of the first colon ends the day count; a later one starts the fraction.
    if (dot != std::string_view::npos && dot < colon) {
        std::string_view d = text.substr(0, dot);
        if (d.empty() || d.size() > 8) return std::nullopt;
        // The largest span a 64-bit tick count holds is 10675199 days.
        if (!digits(d, d.size(), days) || days > 10'675'198) return std::nullopt;
        text.remove_prefix(dot + 1);
    }
    // hh:mm:ss[.f{1,7}]
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    int64_t h, m, s, frac = 0;
    if (!digits(text.substr(0, 2), 2, h) || !digits(text.substr(3, 2), 2, m) || !digits(text.substr(6, 2), 2, s))
        return std::nullopt;
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    std::string_view tail = text.substr(8);
    if (!tail.empty()) {
        if (tail[0] != '.' || tail.size() < 2 || tail.size() > 8) return std::nullopt;
        std::string_view f = tail.substr(1);
        if (!digits(f, f.size(), frac)) return std::nullopt;
        // Scales a short fraction up to ticks: ".5" reads as 5, and six multiplications make it
        // 5000000.
        for (size_t i = f.size(); i < 7; ++i) frac *= 10;
    }
    // Days stop at 10675198, so even with 23:59:59.9999999 added the sum fits in 64 bits, and so
    // does its negation.
    int64_t total = days * kTicksPerDay + ((h * 60 + m) * 60 + s) * kTicksPerSecond + frac;
    return negative ? -total : total;
}

} // namespace iw::game::datetime
