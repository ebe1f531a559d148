#include "game/city/CityMeshes.h"
#include "game/city/CityFarMeshes.h"
#include "game/city/CityPlan.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <tuple>
#include <unordered_map>

namespace iw::game {
namespace {

constexpr float kChunk = 240.0f;
constexpr float kWideChunk = 2400.0f; // water and grass: cheap to draw, not worth many calls
constexpr float kFarOut = 750.0f;   // metres from the centre where the city's outskirts end
constexpr int kTile = 128;           // facade atlas tile, one 12 m repeat of four floors
constexpr float kFacadeRepeat = 12.0f;
// Added to the lights' own colours: above white, so bloom takes them and dusk does not dim them.
constexpr Color kGlowEmission{0.35f, 0.30f, 0.20f};

// Up to 256 flat colours as 4-pixel swatches of a 64 x 64 texture, sampled at their centres.
class Palette {
public:
    glm::vec2 uv(const Color& c) {
        uint32_t key = pack(c);
        auto it = index_.find(key);
        int i;
        if (it != index_.end()) {
            i = it->second;
        } else if (colors_.size() < 256) {
            i = static_cast<int>(colors_.size());
            colors_.push_back(c);
            index_.emplace(key, i);
        } else {
            i = nearest(c);
        }
        return {(static_cast<float>(i % 16) * 4 + 2) / 64.0f, (static_cast<float>(i / 16) * 4 + 2) / 64.0f};
    }
    std::shared_ptr<Texture> texture() const {
        std::vector<uint8_t> px(64 * 64 * 4, 255);
        for (size_t i = 0; i < colors_.size(); ++i) {
            int sx = static_cast<int>(i % 16) * 4, sy = static_cast<int>(i / 16) * 4;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    size_t o = (static_cast<size_t>(sy + y) * 64 + static_cast<size_t>(sx + x)) * 4;
                    px[o] = byte(colors_[i].r);
                    px[o + 1] = byte(colors_[i].g);
                    px[o + 2] = byte(colors_[i].b);
                }
        }
        auto t = std::make_shared<Texture>(64, 64, std::move(px));
        t->smooth = false;
        t->repeat = false;
        t->name = "city_palette";
        return t;
    }

private:
    static uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
    static uint32_t pack(const Color& c) { return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b); }
    int nearest(const Color& c) const {
        int best = 0;
        float bd = 1e9f;
        for (size_t i = 0; i < colors_.size(); ++i) {
            float d = glm::length(glm::vec3(colors_[i].r - c.r, colors_[i].g - c.g, colors_[i].b - c.b));
            if (d < bd) bd = d, best = static_cast<int>(i);
        }
        return best;
    }
    std::vector<Color> colors_;
    std::unordered_map<uint32_t, int> index_;
};

uint32_t hash2(int a, int b, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}
float hashUnit(int a, int b, uint32_t salt) { return static_cast<float>(hash2(a, b, salt) & 0xffff) / 65535.0f; }

// One 12 m tile (four 3 m floors of four 3 m bays) of a facade colour and window style: the
// wall takes the colour, with the style's own detail (brick courses, cornices, spandrels); the
// glass keeps its own blue-grey with a sky reflection toward the top of each pane.
void drawFacadeTile(uint8_t* out, Color tint, WindowStyle style) {
    const WindowCell w = windowCell(style);
    const float m = kFacadeRepeat / static_cast<float>(kTile);
    const glm::vec3 wall(tint.r, tint.g, tint.b);
    for (int py = 0; py < kTile; ++py)
        for (int px = 0; px < kTile; ++px) {
            const float u = (static_cast<float>(px) + 0.5f) * m, h = (static_cast<float>(py) + 0.5f) * m;
            const int bay = static_cast<int>(u / 3.0f), floor = static_cast<int>(h / 3.0f);
            const float bx = u - static_cast<float>(bay) * 3.0f, fy = h - static_cast<float>(floor) * 3.0f;
            bool glass = bx >= w.x0 && bx <= w.x1 && fy >= w.y0 && fy <= w.y1;
            if (glass && style == WindowStyle::Tall) {
                // Round-headed windows: the top corners are wall.
                const float r = (w.x1 - w.x0) / 2, cx = (w.x0 + w.x1) / 2, cy = w.y1 - r;
                if (fy > cy && (bx - cx) * (bx - cx) + (fy - cy) * (fy - cy) > r * r) glass = false;
            }
            glm::vec3 c;
            if (glass) {
                const float t = (fy - w.y0) / (w.y1 - w.y0);
                const float tone = hashUnit(bay, floor, static_cast<uint32_t>(style) + 3) * 0.06f;
                glm::vec3 pane = style == WindowStyle::Curtain ? glm::vec3(0.27f, 0.37f, 0.44f) : glm::vec3(0.19f, 0.25f, 0.33f);
                c = pane + glm::vec3(0.10f, 0.12f, 0.14f) * t * t + tone;
                // Frames and the styles' mullions.
                const float edge = std::min({bx - w.x0, w.x1 - bx, fy - w.y0, w.y1 - fy});
                bool frame = edge < 0.09f;
                if (style == WindowStyle::Ribbon) frame = std::abs(bx - 1.5f) < 0.05f || bx < 0.05f || fy - w.y0 < 0.09f || w.y1 - fy < 0.09f;
                if (style == WindowStyle::Cottage) frame = frame || std::abs(bx - (w.x0 + w.x1) / 2) < 0.05f || std::abs(fy - (w.y0 + w.y1) / 2) < 0.05f;
                if (style == WindowStyle::Curtain) frame = frame || std::abs(bx - 1.5f) < 0.04f;
                if (frame) c = style == WindowStyle::Tall || style == WindowStyle::Cottage ? glm::vec3(0.92f, 0.90f, 0.86f) : wall * 0.55f;
            } else {
                float k = 0.95f + 0.05f * hashUnit(px / 3, py / 3, 11);
                switch (style) {
                case WindowStyle::Punched:
                    if (fy < 0.18f) k *= 0.82f; // floor band
                    if (fy > w.y0 - 0.14f && fy < w.y0 && bx > w.x0 - 0.1f && bx < w.x1 + 0.1f) k *= 1.15f; // sill
                    break;
                case WindowStyle::Ribbon:
                    k *= fy < w.y0 || fy > w.y1 ? 0.92f : 1.0f;
                    if (std::abs(fy - 0.5f) < 0.04f) k *= 0.8f; // spandrel joint
                    break;
                case WindowStyle::Curtain: k *= 0.75f; break;
                case WindowStyle::Tall: {
                    // Brick courses, staggered, under a cornice at each floor.
                    const int course = static_cast<int>(fy / 0.25f);
                    const float along = bx + (course % 2) * 0.3f;
                    if (std::fmod(fy, 0.25f) < 0.04f || std::fmod(along, 0.6f) < 0.04f) k *= 0.8f;
                    if (fy > 2.82f) k *= 1.18f;
                    if ((bx > w.x0 - 0.35f && bx < w.x0 - 0.05f) || (bx < w.x1 + 0.35f && bx > w.x1 + 0.05f))
                        if (fy > w.y0 && fy < w.y1 - 0.3f) k *= 0.62f; // shutters
                    break;
                }
                case WindowStyle::Cottage:
                    if (std::fmod(fy, 0.3f) < 0.035f) k *= 0.88f; // siding
                    break;
                }
                c = wall * k;
            }
            uint8_t* o = out + (static_cast<size_t>(py) * kTile + static_cast<size_t>(px)) * 4;
            for (int i = 0; i < 3; ++i) o[i] = static_cast<uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            o[3] = 255;
        }
}

// The facade tiles stacked, so each repeats along its walls.
std::shared_ptr<Texture> facadeAtlas(const std::vector<std::pair<Color, WindowStyle>>& facades) {
    size_t n = std::max<size_t>(facades.size(), 1);
    std::vector<uint8_t> px(static_cast<size_t>(kTile) * kTile * n * 4, 255);
    for (size_t t = 0; t < n; ++t) {
        auto [tint, style] = t < facades.size() ? facades[t] : std::pair{Color::white(), WindowStyle::Punched};
        drawFacadeTile(px.data() + t * kTile * kTile * 4, tint, style);
    }
    auto tex = std::make_shared<Texture>(kTile, static_cast<int>(kTile * n), std::move(px));
    tex->name = "city_facades";
    return tex;
}

struct Key {
    int look, cx, cz;
    bool shadows;
    auto operator<=>(const Key&) const = default;
};

class MeshWriter {
public:
    MeshWriter(const CityPlan& plan) : facadeTiles_(std::max<size_t>(plan.facades.size(), 1)) {}

    void add(const CityPart& p, Mesh& m, CityPlan& planForFacades) {
        mesh_ = &m;
        part_ = &p;
        matrix_ = glm::translate(glm::mat4(1.0f), p.center) * glm::mat4_cast(Transform::quatFromEuler(p.euler)) *
                  glm::scale(glm::mat4(1.0f), p.size);
        // Cofactors rather than the inverse transpose: quads have no height, and their normal
        // must still come out right.
        glm::mat3 a(matrix_);
        normals_ = glm::mat3(glm::cross(a[1], a[2]), glm::cross(a[2], a[0]), glm::cross(a[0], a[1]));
        if (p.look == CityLook::Flat || p.look == CityLook::Glow || p.look == CityLook::EveningGlow) flatUv_ = palette.uv(p.color);
        if (p.look == CityLook::Facade) facade_ = planForFacades.facadeIndex(p.color, p.style);
        switch (p.shape) {
        case CityShape::Box: box(true); break;
        case CityShape::Walls: box(false); break;
        case CityShape::Quad: face<4>({{{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}}}, {0, 1, 0}); break;
        case CityShape::Gable: gable(); break;
        case CityShape::Wedge: wedge(); break;
        case CityShape::Cylinder: lathe("cylinder"); break;
        case CityShape::Cone: lathe("cone"); break;
        case CityShape::Sphere: lathe("sphere"); break;
        }
    }

    Palette palette;

private:
    glm::vec3 world(glm::vec3 l) const { return glm::vec3(matrix_ * glm::vec4(l, 1.0f)); }

    glm::vec2 uvOf(glm::vec3 local, glm::vec3 w) const {
        switch (part_->look) {
        case CityLook::Flat:
        case CityLook::Glow:
        case CityLook::EveningGlow: return flatUv_;
        case CityLook::Road: return {local.x + 0.5f, local.z * part_->size.z / 10.0f};
        case CityLook::Pavement: return glm::vec2(w.x, w.z) / 2.0f;
        case CityLook::Grass: return glm::vec2(w.x, w.z) / 6.0f;
        case CityLook::Water: return glm::vec2(w.x, w.z) / 14.0f;
        case CityLook::Facade: return glm::vec2(w.x + w.z, w.y) / kFacadeRepeat; // roofs and odd shapes
        }
        return {0, 0};
    }

    // A planar polygon (3 or 4 corners in local space), wound to face `outward`.
    template <size_t N> void face(const std::array<glm::vec3, N>& local, glm::vec3 outwardLocal) {
        std::array<glm::vec3, N> w;
        std::array<glm::vec2, N> uv;
        for (size_t i = 0; i < N; ++i) {
            w[i] = world(local[i]);
            uv[i] = uvOf(local[i], w[i]);
        }
        emit(w, uv, normals_ * outwardLocal);
    }

    template <size_t N> void emit(std::array<glm::vec3, N> w, std::array<glm::vec2, N> uv, glm::vec3 outward) {
        glm::vec3 n = glm::cross(w[1] - w[0], w[2] - w[0]);
        if (glm::length(n) < 1e-9f) return;
        n = glm::normalize(n);
        if (glm::dot(n, outward) < 0) {
            std::reverse(w.begin(), w.end());
            std::reverse(uv.begin(), uv.end());
            n = -n;
        }
        uint32_t base = static_cast<uint32_t>(mesh_->vertices.size());
        for (size_t i = 0; i < N; ++i) mesh_->vertices.push_back({w[i], n, uv[i]});
        mesh_->indices.insert(mesh_->indices.end(), {base, base + 1, base + 2});
        if constexpr (N == 4) mesh_->indices.insert(mesh_->indices.end(), {base, base + 2, base + 3});
    }

    void box(bool caps) {
        const float h = 0.5f;
        struct Side {
            glm::vec3 a, b, n; // bottom edge of the wall, outward normal
        };
        Side sides[] = {{{-h, -h, -h}, {h, -h, -h}, {0, 0, -1}},
                        {{h, -h, h}, {-h, -h, h}, {0, 0, 1}},
                        {{-h, -h, h}, {-h, -h, -h}, {-1, 0, 0}},
                        {{h, -h, -h}, {h, -h, h}, {1, 0, 0}}};
        for (const Side& s : sides) {
            if (part_->look == CityLook::Facade) facadeWall(s.a, s.b, s.n);
            else face<4>({s.a, s.b, s.b + glm::vec3(0, 1, 0), s.a + glm::vec3(0, 1, 0)}, s.n);
        }
        if (!caps) return;
        face<4>({glm::vec3{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}, {0, 1, 0});
        // Bottoms only where something can see them: raised or turned parts.
        bool onGround = part_->center.y - part_->size.y * 0.5f < 0.2f && part_->euler == glm::vec3(0.0f);
        if (!onGround) face<4>({glm::vec3{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {0, -1, 0});
    }

    // A wall cut into bands at every 12 m of world height, each band mapped onto this colour's
    // atlas tile, so floors line up across stacked parts.
    void facadeWall(glm::vec3 la, glm::vec3 lb, glm::vec3 n) {
        glm::vec3 a = world(la), b = world(lb);
        glm::vec3 top = world(la + glm::vec3(0, 1, 0));
        float y0 = a.y, y1 = top.y;
        float along = glm::length(glm::vec2(b.x - a.x, b.z - a.z)) / kFacadeRepeat;
        glm::vec3 outward = normals_ * n;
        const float tiles = static_cast<float>(facadeTiles_);
        auto v = [&](float frac) {
            return (static_cast<float>(facade_) * kTile + 0.5f + frac * (kTile - 1.0f)) / (kTile * tiles);
        };
        for (float band = std::floor(y0 / kFacadeRepeat) * kFacadeRepeat; band < y1 - 1e-3f; band += kFacadeRepeat) {
            float lo = std::max(y0, band), hi = std::min(y1, band + kFacadeRepeat);
            if (hi - lo < 1e-3f) continue;
            float f0 = (lo - band) / kFacadeRepeat, f1 = (hi - band) / kFacadeRepeat;
            std::array<glm::vec3, 4> w{glm::vec3(a.x, lo, a.z), glm::vec3(b.x, lo, b.z), glm::vec3(b.x, hi, b.z), glm::vec3(a.x, hi, a.z)};
            std::array<glm::vec2, 4> uv{glm::vec2(0, v(f0)), glm::vec2(along, v(f0)), glm::vec2(along, v(f1)), glm::vec2(0, v(f1))};
            emit(w, uv, outward);
        }
    }

    void gable() {
        const float h = 0.5f;
        glm::vec3 l0{-h, -h, -h}, r0{h, -h, -h}, t0{0, h, -h}, l1{-h, -h, h}, r1{h, -h, h}, t1{0, h, h};
        face<4>({l0, t0, t1, l1}, {-1, 1, 0});
        face<4>({r0, r1, t1, t0}, {1, 1, 0});
        face<3>({l0, r0, t0}, {0, 0, -1});
        face<3>({l1, t1, r1}, {0, 0, 1});
    }

    void wedge() {
        const float h = 0.5f;
        glm::vec3 a{-h, -h, -h}, b{h, -h, -h}, c{h, h, h}, d{-h, h, h}, e{-h, -h, h}, f{h, -h, h};
        face<4>({a, b, c, d}, {0, 1, -1});
        face<4>({e, f, c, d}, {0, 0, 1});
        face<3>({a, d, e}, {-1, 0, 0});
        face<3>({b, f, c}, {1, 0, 0});
    }

    void lathe(const char* name) {
        auto unit = meshes::shape(name, std::max(part_->segments, 3));
        const glm::mat3& normals = normals_;
        uint32_t base = static_cast<uint32_t>(mesh_->vertices.size());
        for (const Vertex& v : unit->vertices) {
            glm::vec3 w = world(v.position);
            mesh_->vertices.push_back({w, glm::normalize(normals * v.normal), uvOf(v.position, w)});
        }
        for (uint32_t i : unit->indices) mesh_->indices.push_back(base + i);
    }

    size_t facadeTiles_;
    Mesh* mesh_ = nullptr;
    const CityPart* part_ = nullptr;
    glm::mat4 matrix_{1.0f};
    glm::mat3 normals_{1.0f};
    glm::vec2 flatUv_{0.0f};
    int facade_ = 0;
};

const char* lookName(CityLook l) {
    switch (l) {
    case CityLook::Flat: return "Solids";
    case CityLook::Facade: return "Facades";
    case CityLook::Road: return "Roads";
    case CityLook::Pavement: return "Pavements";
    case CityLook::Grass: return "Grass";
    case CityLook::Water: return "Water";
    case CityLook::Glow: return "Lights";
    case CityLook::EveningGlow: return "Evening lights";
    }
    return "Parts";
}

} // namespace

namespace {
struct CityMeshSet {
    std::map<Key, std::shared_ptr<Mesh>> batches;
    std::array<std::shared_ptr<Texture>, kCityLookCount> textures;
    std::shared_ptr<const CityProps> props;
};

CityMeshSet makeCityMeshes(const CityPlan& plan) {
    CityMeshSet set;
    // The textures follow from the plan's facade list alone: they are drawn on a thread of their
    // own while the meshes are written and baked (nothing else makes textures meanwhile).
    auto drawn = std::async(std::launch::async, [&plan] {
        return std::array{facadeAtlas(plan.facades), Texture::find("road"), Texture::find("sidewalk"), Texture::find("grass"),
                          Texture::find("water")};
    });
    CityPlan facades; // facade tiles in the plan's order; parts may only use listed ones
    facades.facades = plan.facades;
    MeshWriter writer(plan);
    std::map<Key, std::shared_ptr<Mesh>>& batches = set.batches;
    struct Run {
        Key batch;
        uint32_t first, count;
    };
    std::vector<std::vector<Run>> propRuns(static_cast<size_t>(std::max(plan.propIds, 0)));
    auto props = std::make_shared<CityProps>(propRuns.size());
    // What reads from far off goes first in every batch: those leading triangles are the
    // batch's coarse version; what shows on the minimap next, the map part (CityFarMeshes.h).
    auto tierOf = [](const CityPart& p) { return seenFromFar(p) ? 0 : seenOnMap(p) ? 1 : 2; };
    for (int tier : {0, 1, 2}) {
        for (const CityPart& p : plan.parts) {
            if (tierOf(p) != tier) continue;
            // Water, grass and whatever stands out past the city (hills) are cheap to draw and always
            // in view: a few large batches rather than many calls.
            bool wide = p.look == CityLook::Water || p.look == CityLook::Grass || glm::length(glm::vec2(p.center.x, p.center.z)) > kFarOut;
            float size = wide ? kWideChunk : kChunk;
            // Flat road pieces share the solids' batch: one more caster in the shadow pass costs less
            // than another draw call.
            bool shadows = p.castShadows || p.look == CityLook::Flat;
            Key k{static_cast<int>(p.look), static_cast<int>(std::floor(p.center.x / size)), static_cast<int>(std::floor(p.center.z / size)),
                  shadows};
            auto& m = batches[k];
            if (!m) m = std::make_shared<Mesh>();
            const auto first = static_cast<uint32_t>(m->indices.size());
            const size_t firstVertex = m->vertices.size();
            writer.add(p, *m, facades);
            // A prop's parts are written one after another, so its run in a batch is unbroken (a
            // prop with parts in more than one of the leading parts has a run in each).
            if (p.prop >= 0 && p.prop < plan.propIds) {
                const auto count = static_cast<uint32_t>(m->indices.size()) - first;
                for (size_t v = firstVertex; v < m->vertices.size(); ++v) (*props)[static_cast<size_t>(p.prop)].bounds.add(m->vertices[v].position);
                auto& runs = propRuns[static_cast<size_t>(p.prop)];
                if (!runs.empty() && runs.back().batch == k && runs.back().first + runs.back().count == first)
                    runs.back().count += count;
                else if (count > 0)
                    runs.push_back({k, first, count});
            }
        }
        for (auto& [k, mesh] : batches) {
            const auto n = static_cast<uint32_t>(mesh->indices.size());
            if (!mesh->coarseIndexCount) mesh->coarseIndexCount = tier == 0 ? n : 0u;
            if (!mesh->mapIndexCount && tier >= 1) mesh->mapIndexCount = tier == 1 ? n : 0u;
        }
    }
    std::map<Key, int> order;
    for (auto& [k, mesh] : batches) order.emplace(k, static_cast<int>(order.size()));
    for (size_t i = 0; i < propRuns.size(); ++i)
        for (const Run& r : propRuns[i]) (*props)[i].pieces.push_back({order.at(r.batch), r.first, r.count});
    set.props = std::move(props);

    // Ambient occlusion baked once per chunk, over all the looks that stand together there, so
    // wall feet darken the pavement and the pavement darkens wall feet. Props (trees, lamps,
    // cars, in the solids) shade their neighbours but are not shaded: too many small faces.
    struct Chunk {
        std::vector<Mesh*> receive;
        std::vector<const Mesh*> block;
        std::vector<Mesh*> own; // the same as block, to finish
    };
    std::map<std::pair<int, int>, Chunk> chunks;
    for (auto& [k, mesh] : batches) {
        const auto look = static_cast<CityLook>(k.look);
        // The evening's lights are off by day: they must not shade what stands near them then.
        if (look == CityLook::Water || look == CityLook::Grass || look == CityLook::EveningGlow) {
            mesh->recalculateBounds(); // the other meshes get theirs where their chunk bakes
            continue;
        }
        Chunk& c = chunks[{k.cx, k.cz}];
        c.block.push_back(mesh.get());
        c.own.push_back(mesh.get());
        // The lights are drawn unshaded: occlusion on them would never show.
        if (look != CityLook::Flat && look != CityLook::Glow) c.receive.push_back(mesh.get());
    }
    meshes::OcclusionBake bake;
    bake.upTo = bake.reach;
    // Chunks share no mesh, so they bake side by side (a few threads: the machine is shared).
    // Biggest first, so no thread is left with a large chunk at the end.
    std::vector<std::pair<size_t, const Chunk*>> work;
    for (auto& [where, c] : chunks) {
        size_t n = 0;
        for (const Mesh* m : c.receive) n += m->vertices.size();
        work.emplace_back(n, &c);
    }
    std::stable_sort(work.begin(), work.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < work.size();) {
            const Chunk& c = *work[i].second;
            for (Mesh* m : c.own) m->recalculateBounds();
            meshes::bakeOcclusion(c.receive, c.block, bake);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    auto textures = drawn.get();
    // A part that asked for a tile the plan did not list grew the list: draw the atlas again.
    if (facades.facades.size() != plan.facades.size()) textures[0] = facadeAtlas(facades.facades);
    auto palette = writer.palette.texture();
    set.textures = {palette, textures[0], textures[1], textures[2], textures[3], textures[4], palette, palette};
    return set;
}

CityMeshStats placeCityMeshes(const CityMeshSet& set, GameObject& parent) {
    const auto& textures = set.textures;
    CityMeshStats stats;
    Scene& scene = parent.scene();
    for (auto& [k, mesh] : set.batches) {
        GameObject* o = scene.createObject(fmt::format("{} {} {}", lookName(static_cast<CityLook>(k.look)), k.cx, k.cz), &parent);
        auto* r = o->addComponent<MeshRenderer>();
        r->setMesh(mesh);
        r->texture = textures[k.look];
        r->castShadows = k.shadows;
        // The paving texture is near white; under the sun it would outshine the facades.
        if (k.look == static_cast<int>(CityLook::Pavement)) r->color = {0.84f, 0.83f, 0.81f};
        if (k.look == static_cast<int>(CityLook::Glow) || k.look == static_cast<int>(CityLook::EveningGlow)) {
            r->unlit = true;
            r->emission = kGlowEmission;
        }
        if (k.look == static_cast<int>(CityLook::EveningGlow)) o->setActive(false); // DuskLight switches them on
        stats.triangles += mesh->triangleCount();
        ++stats.renderers;
        stats.batches.push_back(r);
    }
    stats.props = set.props;
    return stats;
}
} // namespace

CityMeshStats buildCityMeshes(const CityPlan& plan, GameObject& parent) { return placeCityMeshes(makeCityMeshes(plan), parent); }

CityMeshStats buildCityMeshes(const std::shared_ptr<const CityPlan>& plan, GameObject& parent) {
    // The meshes follow from the plan alone; while the same plan lives (a restart), they are shared.
    static std::weak_ptr<const CityPlan> cachedPlan;
    static CityMeshSet cached;
    if (cachedPlan.lock() != plan) {
        cached = makeCityMeshes(*plan);
        cachedPlan = plan;
    }
    return placeCityMeshes(cached, parent);
}

} // namespace iw::game
