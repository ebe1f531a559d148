/*
 * Holds the one process-wide settings value and the rules for what may go into it. Presets and the
 * renderer check only work out values; set() makes one current, after clamped() has put it in
 * range, and raises the count that readers compare with the one they last saw.
 */
#include "engine/render/GraphicsSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace iw {

namespace {
GraphicsSettings g_current;
uint64_t g_changes = 0;
} // namespace

GraphicsSettings GraphicsSettings::forPreset(Quality q, const GraphicsSettings& keep) {
    // No case below writes render scale, cap or vsync, so they survive from `keep`. A new field
    // that presets control must be set in all three cases, or it would carry over from the preset
    // before.
    GraphicsSettings s = keep;
    s.quality = q;
    switch (q) {
    case Quality::Low:
        s.shadows = false;
        s.ambientOcclusion = false;
        s.bloom = false;
        s.particleDensity = 0.35f;
        s.clouds = false;
        s.viewDistance = 350.0f;
        s.vertexLighting = true;
        s.detailDistance = 150.0f;
        break;
    case Quality::Medium:
        s.shadows = true;
        s.ambientOcclusion = false;
        s.bloom = true;
        s.particleDensity = 0.7f;
        s.clouds = true;
        s.viewDistance = 0.0f;
        s.vertexLighting = false;
        s.detailDistance = 0.0f;
        break;
    case Quality::High:
        s.shadows = true;
        s.ambientOcclusion = true;
        s.bloom = true;
        s.particleDensity = 1.0f;
        s.clouds = true;
        s.viewDistance = 0.0f;
        s.vertexLighting = false;
        s.detailDistance = 0.0f;
        break;
    }
    return s;
}

GraphicsSettings GraphicsSettings::clamped() const {
    GraphicsSettings s = *this;
    // std::clamp lets NaN through, because every comparison with it is false, so non-finite values
    // are replaced first.
    s.renderScale = std::isfinite(s.renderScale) ? std::clamp(s.renderScale, 0.5f, 1.0f) : 1.0f;
    s.particleDensity = std::isfinite(s.particleDensity) ? std::clamp(s.particleDensity, 0.0f, 1.0f) : 1.0f;
    // Zero and below mean no limit and must not be raised to the minimum: -5 becomes 0, while 40
    // becomes 100.
    if (!std::isfinite(s.viewDistance) || s.viewDistance <= 0.0f) s.viewDistance = 0.0f;
    else s.viewDistance = std::clamp(s.viewDistance, 100.0f, 10000.0f);
    if (!std::isfinite(s.detailDistance) || s.detailDistance <= 0.0f) s.detailDistance = 0.0f;
    else s.detailDistance = std::clamp(s.detailDistance, 20.0f, 10000.0f);
    if (s.frameRateCap != 0 && s.frameRateCap != 30 && s.frameRateCap != 60) s.frameRateCap = 60;
    return s;
}

GraphicsSettings GraphicsSettings::forPreset(Quality q) { return forPreset(q, GraphicsSettings{}); }

GraphicsSettings::Quality GraphicsSettings::presetForRenderer(std::string_view renderer) {
    std::string lower(renderer);
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Whole driver names only: a GPU driver may name LLVM too ("AMD Radeon ..., LLVM 15").
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "swiftshader"})
        if (lower.find(software) != std::string::npos) return Quality::Low;
    return Quality::High;
}

const char* GraphicsSettings::name(Quality q) {
    switch (q) {
    case Quality::Low: return "low";
    case Quality::Medium: return "medium";
    case Quality::High: return "high";
    }
    return "high";
}

bool GraphicsSettings::parse(const std::string& s, Quality& out) {
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
        // The match is exact and case-sensitive; on failure `out` keeps its old value.
        if (s == name(q)) {
            out = q;
            return true;
        }
    }
    return false;
}

const GraphicsSettings& GraphicsSettings::current() { return g_current; }
uint64_t GraphicsSettings::changeCount() { return g_changes; }

void GraphicsSettings::set(const GraphicsSettings& s) {
    GraphicsSettings c = s.clamped();
    // Compared after clamping, so asking for a cap of 144 while 60 is current, all else equal,
    // counts as no change.
    if (c == g_current) return;
    g_current = c;
    ++g_changes;
}

} // namespace iw
