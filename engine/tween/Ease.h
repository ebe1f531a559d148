#pragma once
#include "engine/core/FieldTraits.h"

#include <string_view>

namespace iw {

// Robert Penner's easing curves. Every curve maps 0 to 0 and 1 to 1; Back and Elastic overshoot
// in between.
enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// What a tween uses when the caller names no ease: quick start, soft landing.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float evaluateEase(Ease ease, float t);
std::string_view easeName(Ease ease);
// Accepts the names above ("OutQuad"), case-insensitively; false when unknown.
bool parseEase(std::string_view name, Ease& out);

enum class LoopType : uint8_t {
    Restart, // jump back to the start at each loop
    Yoyo,    // play forwards, then backwards
};

// Designers write eases and loop types by name: "ease": "InOutSine", "loopType": "Yoyo".
template <>
struct FieldTraits<Ease> {
    static constexpr const char* name = "ease";
    static void read(Ease& v, const json& j, FieldContext*);
    static json write(const Ease& v) { return std::string(easeName(v)); }
};

template <>
struct FieldTraits<LoopType> {
    static constexpr const char* name = "loop type";
    static void read(LoopType& v, const json& j, FieldContext*);
    static json write(const LoopType& v) { return v == LoopType::Yoyo ? "Yoyo" : "Restart"; }
};

} // namespace iw
