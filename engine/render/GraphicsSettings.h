#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace iw {

// What the player picked for picture quality and pacing. The renderer and the frame loop read
// `GraphicsSettings::current()` every frame, so a change applies at once, without a restart.
// The settings screen writes it (and stores it with the saves); `--quality` sets it at start.
struct GraphicsSettings {
    enum class Quality { Low, Medium, High };

    Quality quality = Quality::High;
    float renderScale = 1.0f;      // 0.5–1: the 3D is drawn at this fraction of the window
    bool shadows = true;
    bool ambientOcclusion = true;
    bool bloom = true;
    float particleDensity = 1.0f;  // 0–1: share of particles a system emits
    bool clouds = true;            // the sky's cloud layer (a noise sum on every sky pixel)
    // Metres the 3D reaches, the fog closing in before; small things far off are left out too.
    // 0: as far as the camera sees.
    float viewDistance = 0.0f;
    // Sun and sky light per vertex, without point lights, shadow taps or occlusion: the cheap
    // shader for a software rasteriser.
    bool vertexLighting = false;
    // Metres beyond which meshes that have a coarse version (the city's batches) draw only that.
    // 0: full detail at every distance.
    float detailDistance = 0.0f;
    int frameRateCap = 60;         // 30, 60 or 0 (unlimited)
    bool vsync = true;

    // The switches of a preset; render scale, frame-rate cap and vsync are kept as they are.
    static GraphicsSettings forPreset(Quality q, const GraphicsSettings& keep);
    static GraphicsSettings forPreset(Quality q);
    // Ranges enforced: scale 0.5–1, density 0–1, view distance 0 or 100–10000, detail distance 0
    // or 20–10000, cap one of 0/30/60 (else 60).
    GraphicsSettings clamped() const;

    // The preset a first launch starts at on the renderer GL_RENDERER names: low on a software
    // rasteriser (llvmpipe, softpipe, swrast, SwiftShader), where every pixel costs processor
    // time, high on anything else. A stored choice or --quality is applied over it.
    static Quality presetForRenderer(std::string_view renderer);

    static const char* name(Quality q);        // "low", "medium", "high"
    static bool parse(const std::string& s, Quality& out);

    static const GraphicsSettings& current();
    // Counts every change made through set(), so readers can tell a new setting cheaply.
    static uint64_t changeCount();
    static void set(const GraphicsSettings& s);

    bool operator==(const GraphicsSettings&) const = default;
};

} // namespace iw
