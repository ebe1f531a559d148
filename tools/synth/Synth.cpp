#include "tools/synth/Render.h"
#include "tools/synth/Synth.h"

namespace iw::synth {
namespace {

const Recipe* findRecipe(const std::string& name) {
    for (const auto* list : {&effectRecipes(), &musicRecipes()})
        for (const Recipe& r : *list)
            if (name == r.name) return &r;
    return nullptr;
}

// Rumble below hearing only eats headroom; loops are filtered around their seam.
void removeDc(Buf& b, bool loops) {
    OnePole lp;
    auto f = [&](double x) { return x - lp.low(x, 18.0); };
    if (loops) {
        b = processLooped(b, f);
    } else {
        for (double& v : b) v = f(v);
    }
}

void fadeTail(Buf& b) {
    const size_t n = std::min<size_t>(b.size(), static_cast<size_t>(frames(0.006)));
    for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

} // namespace

const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : effectRecipes()) out.emplace_back(r.name);
        for (const Recipe& r : musicRecipes()) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

Sound render(const std::string& name) {
    Sound s;
    const Recipe* recipe = findRecipe(name);
    if (!recipe) return s;
    Raw raw = recipe->make();
    removeDc(raw.left, raw.loops);
    if (raw.stereo) removeDc(raw.right, raw.loops);
    if (!raw.loops) {
        fadeTail(raw.left);
        if (raw.stereo) fadeTail(raw.right);
    }
    double peak = 0;
    for (double v : raw.left) peak = std::max(peak, std::abs(v));
    for (double v : raw.right) peak = std::max(peak, std::abs(v));
    const double gain = peak > 0 ? raw.peak / peak : 0.0;

    s.name = name;
    s.loops = raw.loops;
    s.channels = raw.stereo ? 2 : 1;
    s.samples.reserve(raw.left.size() * static_cast<size_t>(s.channels));
    for (size_t i = 0; i < raw.left.size(); ++i) {
        s.samples.push_back(static_cast<float>(raw.left[i] * gain));
        if (raw.stereo) s.samples.push_back(static_cast<float>(raw.right[i] * gain));
    }
    return s;
}

} // namespace iw::synth
