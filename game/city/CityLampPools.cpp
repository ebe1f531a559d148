/*
 * Lays one patch of light under each lamp of the plan and gathers them all into a single mesh, so
 * the scene gets one renderer however many lamps there are. A patch is cut from a 9 m square
 * centred under the lamp head and split at the kerb line into an upper and a lower piece, with the
 * kerb's face between them. Texture coordinates run on across the pieces, so together they read as
 * one round spot.
 */
#include "game/city/CityLampPools.h"
#include "game/city/CityPlan.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace iw::game::lampPools {

namespace {

// a, b, c, d round the quad; its face is turned to `outward`.
void quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const glm::vec2 uv[4], glm::vec3 outward) {
    glm::vec2 ua = uv[0], ub = uv[1], uc = uv[2], ud = uv[3];
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // Swapping b and d reverses the winding and keeps the a-c diagonal, so callers may list the
    // corners in either direction. Their texture coordinates must move with them.
    if (glm::dot(n, outward) < 0.0f) {
        std::swap(b, d);
        std::swap(ub, ud);
        n = -n;
    }
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, ua});
    m.vertices.push_back({b, n, ub});
    m.vertices.push_back({c, n, uc});
    m.vertices.push_back({d, n, ud});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

} // namespace

void addPool(const CityLampPost& lamp, Mesh& m) {
    const glm::vec3 u = lamp.toward, v{u.z, 0, -u.x};
    const glm::vec3 centre = lamp.head() - glm::vec3(0, lamp.head().y, 0);
    // Along u, measured from under the head: the ground behind the foot, the kerb line, the end.
    const float reach = lamp.kerb - 1.5f, back = std::max(-kRadius, -lamp.back - 1.5f);
    auto at = [&](float s, float t, float y) { return centre + u * s + v * t + glm::vec3(0, y, 0); };
    auto uvOf = [](float s, float t) { return glm::vec2(0.5f + s / (2 * kRadius), 0.5f + t / (2 * kRadius)); };
    auto flat = [&](float s0, float s1, float y) {
        // Drops pieces with no width, as when the kerb line lies behind the back edge; quad could
        // not take a normal from them.
        if (s1 - s0 < 0.01f) return;
        const glm::vec2 uv[4] = {uvOf(s0, -kRadius), uvOf(s1, -kRadius), uvOf(s1, kRadius), uvOf(s0, kRadius)};
        quad(m, at(s0, -kRadius, y), at(s1, -kRadius, y), at(s1, kRadius, y), at(s0, kRadius, y), uv, {0, 1, 0});
    };
    const float top = lamp.foot.y + kLift, low = lamp.foot.y - lamp.drop + kLift;
    // With a kerb of 0.75 and a back of 0.6, reach is -0.75 and back -2.1: the upper piece covers
    // -2.1 to -0.75 and the lower one -0.75 to 4.5.
    flat(back, std::min(reach, kRadius), top);
    if (reach < kRadius) {
        flat(reach, kRadius, low);
        // The kerb's face toward the road, a little out from it.
        const float s = reach + 0.02f;
        // The upper and lower corners share one coordinate along u, so the light stays even up the
        // face.
        const glm::vec2 uv[4] = {uvOf(s, -kRadius), uvOf(s, kRadius), uvOf(s, kRadius), uvOf(s, -kRadius)};
        quad(m, at(s, -kRadius, lamp.foot.y - lamp.drop), at(s, kRadius, lamp.foot.y - lamp.drop), at(s, kRadius, lamp.foot.y),
             at(s, -kRadius, lamp.foot.y), uv, u);
    }
}

std::shared_ptr<Mesh> poolMesh(const CityPlan& plan) {
    auto m = std::make_shared<Mesh>();
    m->vertices.reserve(plan.lamps.size() * 12);
    m->indices.reserve(plan.lamps.size() * 18);
    for (const CityLampPost& l : plan.lamps) addPool(l, *m);
    m->coarseIndexCount = 0; // far off, like the lamps themselves, they are left out
    m->recalculateBounds();
    return m;
}

std::shared_ptr<Texture> poolTexture() {
    constexpr int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            // The clamp keeps the square root real in the corners, where alpha becomes 0. Halfway
            // out r2 is 0.25, which gives an alpha of about 0.455, stored as 116.
            const float r2 = std::min(dx * dx + dy * dy, 1.0f);
            // Bright under the head, fading smoothly to nothing at the edge: no rim to see.
            const float a = 0.7f * (1 - r2) * std::sqrt(1 - r2);
            uint8_t* p = &px[static_cast<size_t>(y * n + x) * 4];
            p[0] = 255, p[1] = 196, p[2] = 120;
            p[3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    auto t = std::make_shared<Texture>(n, n, std::move(px));
    t->repeat = false;
    t->name = "lamp_pool";
    return t;
}

} // namespace iw::game::lampPools

namespace iw::game {

GameObject* buildLampPools(const std::shared_ptr<const CityPlan>& plan, GameObject& parent) {
    static std::weak_ptr<const CityPlan> cachedPlan;
    static std::shared_ptr<Mesh> cachedMesh;
    static std::shared_ptr<Texture> texture;
    // The weak pointer does not keep the plan alive. Once the plan is gone lock() gives null, so a
    // new plan at the same address is not mistaken for the old one.
    if (cachedPlan.lock() != plan) {
        cachedMesh = lampPools::poolMesh(*plan);
        cachedPlan = plan;
    }
    if (!texture) texture = lampPools::poolTexture();
    GameObject* o = parent.scene().createObject("Evening lights: lamp pools", &parent);
    auto* r = o->addComponent<MeshRenderer>();
    r->setMesh(cachedMesh);
    r->texture = texture;
    r->unlit = true;
    r->transparent = true;
    r->castShadows = false;
    o->setActive(false); // DuskLight switches it on
    return o;
}

} // namespace iw::game
