/*
 * Turns a progress value into an eased one, and reads ease and loop type settings from JSON. Most
 * curve families are written once as an `in` form, from which `out` and `inOut` derive the other
 * two by mirroring; bounce starts from its out form instead, and in-out back has its own formula.
 * `evaluateEase` picks the combination and pins both ends. The name table links enum values and
 * text in both directions, so JSON can hold a name in any letter case or a number.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace iw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness, each shifted to its own centre and raised so that they meet.
// At t = 0.5 the second applies: 0.5 - 1.5 / 2.75 is about -0.0455, and 7.5625 times its square
// plus 0.75 gives about 0.766.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Plays the curve at double speed and half height, then its mirror image, meeting at 0.5. With
// inQuad, t = 0.25 gives 0.25 * 0.5 = 0.125, and t = 0.75 gives 1 - 0.125 = 0.875.
float inOut(float t, float (*in)(float)) {
    return t < 0.5f ? in(2 * t) * 0.5f : 1.0f - in(2 - 2 * t) * 0.5f;
}

float inQuad(float t) { return t * t; }
float inCubic(float t) { return t * t * t; }
float inQuart(float t) { return t * t * t * t; }
float inQuint(float t) { return t * t * t * t * t; }
float inSine(float t) { return 1.0f - std::cos(t * kPi / 2); }
float inExpo(float t) { return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)); }
float inCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
// Negative until t reaches kBack / (kBack + 1), about 0.63, so users of the result must accept
// values outside 0 to 1; t = 0.5 gives about -0.088.
float inBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float inElastic(float t) {
    // The formula does not give exactly 0 at the start, so both ends are returned directly.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    return -std::pow(2.0f, 10.0f * (t - 1.0f)) * std::sin((t - 1.075f) * (2 * kPi) / 0.3f);
}
float inBounce(float t) { return 1.0f - outBounce(1.0f - t); }

float out(float t, float (*in)(float)) { return 1.0f - in(1.0f - t); }

// The order must follow the enum: easeName indexes with the enum value and parseEase casts the
// index back. A name too few would still compile and leave an empty last entry.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace

float evaluateEase(Ease ease, float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return inSine(t);
    case Ease::OutSine: return out(t, inSine);
    case Ease::InOutSine: return inOut(t, inSine);
    case Ease::InQuad: return inQuad(t);
    case Ease::OutQuad: return out(t, inQuad);
    case Ease::InOutQuad: return inOut(t, inQuad);
    case Ease::InCubic: return inCubic(t);
    case Ease::OutCubic: return out(t, inCubic);
    case Ease::InOutCubic: return inOut(t, inCubic);
    case Ease::InQuart: return inQuart(t);
    case Ease::OutQuart: return out(t, inQuart);
    case Ease::InOutQuart: return inOut(t, inQuart);
    case Ease::InQuint: return inQuint(t);
    case Ease::OutQuint: return out(t, inQuint);
    case Ease::InOutQuint: return inOut(t, inQuint);
    case Ease::InExpo: return inExpo(t);
    case Ease::OutExpo: return out(t, inExpo);
    case Ease::InOutExpo: return inOut(t, inExpo);
    case Ease::InCirc: return inCirc(t);
    case Ease::OutCirc: return out(t, inCirc);
    case Ease::InOutCirc: return inOut(t, inCirc);
    case Ease::InBack: return inBack(t);
    case Ease::OutBack: return out(t, inBack);
    case Ease::InOutBack:
        // The in-out Back overshoots more than the plain one, as in Penner's original.
        return t < 0.5f ? (2 * t) * (2 * t) * ((kBackInOut + 1) * 2 * t - kBackInOut) * 0.5f
                        : 1.0f - (2 - 2 * t) * (2 - 2 * t) * ((kBackInOut + 1) * (2 - 2 * t) - kBackInOut) * 0.5f;
    case Ease::InElastic: return inElastic(t);
    case Ease::OutElastic: return out(t, inElastic);
    case Ease::InOutElastic: return inOut(t, inElastic);
    case Ease::InBounce: return inBounce(t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return inOut(t, inBounce);
    }
    // A value outside the enum eases linearly, in line with the name easeName gives it.
    return t;
}

std::string_view easeName(Ease ease) {
    auto i = static_cast<size_t>(ease);
    return i < kNames.size() ? kNames[i] : "Linear";
}

// `out` is written only on a match, so a failed parse leaves the caller's value as it was.
bool parseEase(std::string_view name, Ease& out) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (equalsNoCase(name, kNames[i])) {
            out = static_cast<Ease>(i);
            return true;
        }
    return false;
}

void FieldTraits<Ease>::read(Ease& v, const json& j, FieldContext*) {
    if (j.is_string()) {
        if (!parseEase(j.get<std::string>(), v)) throw FieldError("unknown ease '" + j.get<std::string>() + "'");
        return;
    }
    // The range is checked before the cast, so a number can only become an ease that has a name. A
    // float such as 2.0 does not count as an integer and ends in the error below.
    if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() < kEaseCount) {
        v = static_cast<Ease>(j.get<int64_t>());
        return;
    }
    throw FieldError("expected an ease name such as \"OutQuad\", got " + jsonKind(j));
}

void FieldTraits<LoopType>::read(LoopType& v, const json& j, FieldContext*) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (equalsNoCase(s, "Restart")) { v = LoopType::Restart; return; }
        if (equalsNoCase(s, "Yoyo")) { v = LoopType::Yoyo; return; }
        throw FieldError("unknown loop type '" + s + "' (Restart or Yoyo)");
    }
    // The number is cast as it stands, so renumbering the enum would change what existing JSON
    // means.
    if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1)) {
        v = static_cast<LoopType>(j.get<int64_t>());
        return;
    }
    throw FieldError("expected \"Restart\" or \"Yoyo\", got " + jsonKind(j));
}

} // namespace iw
