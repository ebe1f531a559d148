/*
 * Fills a scene with a fixed stretch of city made from simple meshes: streets, buildings, trees, a
 * river with a bridge, cars, a robot, smoke and fire, plus the sun, camera and fog to view it. Two
 * helpers do the basic work: one creates a placed object, the other adds a mesh renderer to it and
 * hands that back for texture, tiling or glow. Each group hangs its objects under a parent node,
 * so their positions are relative to that parent. Groups don't look each other up; they fit
 * together only through matching literal coordinates, so moving a street or a roof means adjusting
 * whatever stands on it.
 */
#include "CityBlock.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Fog.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialDefinition.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessProfile.h"

#include <cmath>

namespace iw {
namespace {

// One palette for the whole city: warm facades, teal and terracotta accents, soft greens.
namespace palette {
constexpr Color sand{0.90f, 0.80f, 0.62f};
constexpr Color terracotta{0.82f, 0.48f, 0.36f};
constexpr Color cream{0.95f, 0.92f, 0.84f};
constexpr Color teal{0.38f, 0.66f, 0.68f};
constexpr Color slate{0.60f, 0.66f, 0.74f};
constexpr Color rose{0.88f, 0.62f, 0.58f};
constexpr Color roof{0.42f, 0.42f, 0.46f};
constexpr Color grass{0.50f, 0.70f, 0.38f};
constexpr Color leaf{0.36f, 0.62f, 0.32f};
constexpr Color leafDark{0.26f, 0.50f, 0.30f};
constexpr Color trunk{0.48f, 0.34f, 0.24f};
constexpr Color kerb{0.78f, 0.76f, 0.72f};
constexpr Color robotRed{0.86f, 0.22f, 0.18f};
constexpr Color robotWhite{0.92f, 0.92f, 0.94f};
constexpr Color robotDark{0.22f, 0.24f, 0.28f};
} // namespace palette

// Scales red, green and blue but keeps alpha. Nothing is clamped: a factor above 1 brightens, as
// with the car cabin, where 0.22 * 1.4 gives 0.308.
constexpr Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

class Builder {
public:
    explicit Builder(Scene& s) : scene(s) {}

    // Position and angles (in degrees) are local to the parent; without a parent they place the
    // object directly in the scene.
    GameObject* node(const char* name, glm::vec3 pos, GameObject* parent = nullptr, glm::vec3 euler = glm::vec3(0.0f)) {
        GameObject* o = scene.createObject(name, parent);
        o->transform().setLocalPosition(pos);
        o->transform().setLocalEulerAngles(euler);
        return o;
    }
    // The dimensions go into the renderer's size, not the transform's scale, so objects parented
    // to the same node keep plain, unscaled offsets. The returned renderer lets the caller
    // override the defaults after creation.
    MeshRenderer* shape(const char* name, const char* mesh, glm::vec3 pos, glm::vec3 size, Color c,
                        GameObject* parent = nullptr, glm::vec3 euler = glm::vec3(0.0f)) {
        auto* r = node(name, pos, parent, euler)->addComponent<MeshRenderer>();
        r->mesh = mesh;
        r->size = size;
        r->color = c;
        return r;
    }

    void ground() {
        GameObject* g = node("Ground", {0, 0, 0});
        // Flat planes that overlap are kept at different heights so they don't flicker against
        // each other: grass at -0.02, streets at 0.02, the crossing at 0.03.
        auto* grass = shape("Grass", "plane", {0, -0.02f, 0}, {600, 1, 600}, palette::grass, g);
        grass->texture = Texture::find("grass");
        grass->worldUvScale = 6.0f;
        grass->castShadows = false;
    }

    // A street of `length` from `from` along +Z (or +X), with kerbed sidewalks that stop short
    // of the crossing at the origin.
    void road(GameObject* parent, const char* name, float from, float length, bool alongX) {
        // The mesh is laid out with its length along Z, so a street along X is the same mesh
        // turned by 90 degrees, while its position is worked out separately from dir and side.
        glm::vec3 dir = alongX ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
        glm::vec3 side = alongX ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        glm::vec3 euler = alongX ? glm::vec3(0, 90, 0) : glm::vec3(0);
        // The mesh is placed by its middle: from 5 with length 300 gives 155 and covers 5 to 305;
        // from -305 gives -155 and covers -305 to -5.
        glm::vec3 mid = dir * (from + length * 0.5f);
        auto* r = shape(name, "plane", mid + glm::vec3(0, 0.02f, 0), {10, 1, length}, Color::white(), parent, euler);
        r->texture = Texture::find("road");
        // One repeat per 10 units of length matches the 10-unit width, so the texture keeps its
        // proportions; 300 units give 30 repeats.
        r->tiling = {1.0f, length / 10.0f};
        r->castShadows = false;
        // Sidewalks lose 4 units at the end nearest the origin. A street from 5 gets them from 9
        // to 305. One on the negative side keeps its far start and only becomes shorter, from -305
        // to -9. This assumes that a negative street ends near the origin.
        float walkFrom = from + 4.0f, walkLength = length - 4.0f;
        if (from < 0.0f) walkFrom = from;
        glm::vec3 walkMid = dir * (walkFrom + walkLength * 0.5f);
        for (float s : {-1.0f, 1.0f}) {
            // Centred 7 units out and 4 wide, a sidewalk covers 5 to 9 and so begins at the road's
            // edge. Its top is at 0.2, the height at which the lamps stand.
            auto* walk = shape("Sidewalk", "box", walkMid + side * (s * 7.0f) + glm::vec3(0, 0.1f, 0), {4, 0.2f, walkLength},
                               palette::kerb, parent, euler);
            walk->texture = Texture::find("sidewalk");
            walk->worldUvScale = 2.0f;
        }
    }

    void streets() {
        GameObject* s = node("Streets", {0, 0, 0});
        road(s, "MainStreetNorth", 5, 300, false);
        road(s, "MainStreetSouth", -305, 300, false);
        road(s, "CrossStreetEast", 5, 300, true);
        road(s, "CrossStreetWest", -305, 300, true);
        // Fills the 10 by 10 square that the four streets leave open by starting 5 units from the
        // origin.
        shape("Junction", "plane", {0, 0.02f, 0}, {10, 1, 10}, {0.33f, 0.34f, 0.37f, 1}, s)->castShadows = false;
        auto* crossing = shape("Crossing", "plane", {0, 0.03f, 9.5f}, {10, 1, 3}, Color::white(), s);
        crossing->texture = Texture::find("road_cross");
        // The stripes are 3 units deep on a 10-unit road, hence 0.3 of a repeat.
        crossing->tiling = {1.0f, 0.3f};
        crossing->castShadows = false;
        for (float z : {-40.0f, -20.0f, 20.0f, 40.0f, 60.0f})
            for (float side : {-1.0f, 1.0f}) {
                GameObject* lamp = node("StreetLamp", {side * 8.2f, 0.2f, z}, s);
                shape("Pole", "cylinder", {0, 2.5f, 0}, {0.18f, 5, 0.18f}, palette::robotDark, lamp, {0, 0, 0});
                // Multiplying by -side makes the arm and bulb reach towards the road from either
                // sidewalk.
                shape("Arm", "box", {-side * 0.7f, 5, 0}, {1.5f, 0.14f, 0.14f}, palette::robotDark, lamp);
                auto* bulb = shape("Bulb", "box", {-side * 1.3f, 4.9f, 0}, {0.5f, 0.12f, 0.3f}, palette::cream, lamp);
                bulb->emission = {0.5f, 0.45f, 0.3f};
            }
    }

    // A block of offices: a facade box with window texture in metres and a roof slab.
    void building(GameObject* parent, glm::vec3 pos, glm::vec3 size, Color c, float yaw = 0.0f) {
        // The position is the centre of the footprint at ground level, so each box is raised by
        // half its height. The roof slab, 0.5 thick, is centred 0.25 above the walls: a 15-unit
        // building ends at 15.5.
        GameObject* b = node("Building", pos, parent, {0, yaw, 0});
        auto* body = shape("Body", "box", {0, size.y * 0.5f, 0}, size, c, b);
        body->texture = Texture::find("windows");
        body->worldUvScale = 12.0f;
        shape("Roof", "box", {0, size.y + 0.25f, 0}, {size.x + 0.6f, 0.5f, size.z + 0.6f}, palette::roof, b);
        // Slightly wider than the body, by 0.15 on each side, so its faces stand clear of the
        // facade instead of coinciding with it.
        shape("Plinth", "box", {0, 0.6f, 0}, {size.x + 0.3f, 1.2f, size.z + 0.3f}, shade(c, 0.8f), b);
        if (size.x > 8) {
            // Rooftop units are offset by a share of the footprint to stay on the roof, and sunk
            // 0.1 into the slab so no gap shows beneath them.
            shape("AirCon", "box", {size.x * 0.2f, size.y + 1.0f, -size.z * 0.15f}, {2.0f, 1.2f, 1.6f}, palette::slate, b);
            shape("Tank", "cylinder", {-size.x * 0.22f, size.y + 1.4f, size.z * 0.2f}, {1.8f, 2.0f, 1.8f}, palette::cream, b);
        }
    }

    void buildings() {
        GameObject* city = node("Buildings", {0, 0, 0});
        // Each row is footprint centre, then width, height and depth. The smoke and fire use fixed
        // positions on two of these roofs, the teal block at -18, 18 and the slate tower at -17,
        // 60, so a change to either row must be carried over there.
        struct Spec {
            glm::vec3 pos, size;
            Color c;
        } specs[] = {
            {{17, 0, 17}, {12, 21, 12}, palette::sand},      {{32, 0, 18}, {14, 33, 12}, palette::slate},
            {{17, 0, 34}, {12, 12, 14}, palette::terracotta}, {{34, 0, 38}, {16, 45, 16}, palette::cream},
            {{-18, 0, 18}, {14, 15, 14}, palette::teal},      {{-34, 0, 17}, {12, 27, 12}, palette::rose},
            {{-19, 0, 38}, {16, 36, 14}, palette::cream},     {{17, 0, -19}, {12, 9, 14}, palette::rose},
            {{33, 0, -18}, {14, 18, 12}, palette::terracotta}, {{18, 0, -36}, {14, 24, 12}, palette::slate},
            {{-17, 0, 60}, {12, 54, 12}, palette::slate},     {{20, 0, 62}, {14, 30, 14}, palette::sand},
            {{52, 0, 20}, {12, 24, 14}, palette::teal},       {{55, 0, 42}, {14, 60, 14}, palette::slate},
            {{-52, 0, 40}, {14, 42, 14}, palette::sand},      {{0, 0, 110}, {30, 70, 18}, palette::slate},
            {{-40, 0, 90}, {18, 50, 16}, palette::cream},     {{45, 0, 95}, {20, 80, 18}, palette::rose},
        };
        for (const Spec& s : specs) building(city, s.pos, s.size, s.c);
        // An L-shaped corner block from an outline, the way level designers draw lots.
        GameObject* corner = node("CornerBlock", {-40, 0, -20}, city);
        auto* l = corner->addComponent<MeshRenderer>();
        l->mesh = "extrude";
        l->outline = {{0, 0}, {26, 0}, {26, 10}, {10, 10}, {10, 24}, {0, 24}};
        l->height = 18;
        l->color = palette::sand;
        l->texture = Texture::find("windows");
        l->worldUvScale = 12.0f;
        // The cap reuses the outline and starts at 18, which has to equal the height of the block
        // below.
        auto* cap = node("Cap", {0, 18, 0}, corner)->addComponent<MeshRenderer>();
        cap->mesh = "extrude";
        cap->outline = l->outline;
        cap->height = 0.5f;
        cap->color = palette::roof;
    }

    void tree(GameObject* parent, glm::vec3 pos, float scale, bool round) {
        // The yaw is derived from x, which varies the facing of the coarse crowns without random
        // numbers, so the scene comes out the same on every run.
        GameObject* t = node("Tree", pos, parent, {0, pos.x * 37.0f, 0});
        shape("Trunk", "cylinder", {0, 1.0f * scale, 0}, glm::vec3(0.35f, 2.0f, 0.35f) * scale, palette::trunk, t)->segments = 6;
        if (round) {
            auto* crown = shape("Crown", "sphere", {0, 3.2f * scale, 0}, glm::vec3(2.8f) * scale, palette::leaf, t);
            crown->segments = 7;
        } else {
            shape("Crown", "cone", {0, 3.4f * scale, 0}, glm::vec3(2.6f, 3.6f, 2.6f) * scale, palette::leafDark, t)->segments = 7;
            shape("Top", "cone", {0, 4.8f * scale, 0}, glm::vec3(1.8f, 2.4f, 1.8f) * scale, palette::leafDark, t)->segments = 7;
        }
    }

    void trees() {
        GameObject* park = node("Trees", {0, 0, 0});
        for (int i = 0; i < 9; ++i) {
            float z = -60.0f + i * 11.0f;
            // Keeps the junction clear: z runs from -60 in steps of 11, and -5 and 6 are skipped,
            // leaving seven pairs. Opposite parities make one tree of a pair round and the other
            // conical.
            if (std::abs(z) < 12) continue;
            tree(park, {-10.6f, 0.2f, z + 3}, 0.9f + 0.1f * (i % 3), i % 2 == 0);
            tree(park, {10.6f, 0.2f, z - 2}, 0.85f + 0.1f * (i % 2), i % 2 == 1);
        }
        // A staggered row with z alternating between -52 and -48; every third tree, starting with
        // the first, is conical.
        for (int i = 0; i < 7; ++i) tree(park, {-20.0f - i * 7.0f, 0, -52.0f + (i % 2) * 4.0f}, 1.2f, i % 3 != 0);
    }

    void river() {
        // Everything below is relative to z = -75, the bridge included, so the river and its
        // crossing move together.
        GameObject* r = node("River", {0, 0, -75});
        auto* water = shape("Water", "plane", {0, -0.6f, 0}, {600, 1, 22}, Color::white(), r);
        water->texture = Texture::find("water");
        water->worldUvScale = 14.0f;
        water->castShadows = false;
        // The water's edges lie 11 units from the centre line; the banks cover 10.75 to 13.25 and
        // so overlap them.
        for (float side : {-1.0f, 1.0f})
            shape("Bank", "box", {0, -0.3f, side * 12.0f}, {600, 0.8f, 2.5f}, shade(palette::kerb, 0.9f), r);
        GameObject* bridge = node("Bridge", {0, 0, 0}, r);
        shape("Deck", "box", {0, 0.1f, 0}, {14, 0.6f, 26}, palette::kerb, bridge);
        // The deck's top is at 0.1 + 0.3 = 0.4, so the road surface sits just above it at 0.42.
        // Its 26 units take 2.6 repeats, the same texture scale as the streets.
        auto* deck = shape("Road", "plane", {0, 0.42f, 0}, {10, 1, 26}, Color::white(), bridge);
        deck->texture = Texture::find("road");
        deck->tiling = {1, 2.6f};
        for (float side : {-1.0f, 1.0f}) {
            shape("Rail", "box", {side * 6.6f, 1.0f, 0}, {0.3f, 1.2f, 26}, palette::terracotta, bridge);
            shape("Pier", "box", {side * 4.0f, -1.5f, 0}, {2, 3, 3}, shade(palette::kerb, 0.8f), bridge);
        }
    }

    void car(GameObject* parent, glm::vec3 pos, float yaw, Color c) {
        GameObject* o = node("Car", pos, parent, {0, yaw, 0});
        shape("Body", "box", {0, 0.65f, 0}, {1.9f, 0.8f, 4.2f}, c, o);
        shape("Cabin", "box", {0, 1.35f, -0.2f}, {1.7f, 0.7f, 2.2f}, shade(palette::robotDark, 1.4f), o);
        for (float x : {-0.85f, 0.85f})
            for (float z : {-1.3f, 1.3f})
                shape("Wheel", "cylinder", {x, 0.38f, z}, {0.76f, 0.3f, 0.76f}, palette::robotDark, o, {0, 0, 90})->segments = 8;
    }

    void traffic() {
        GameObject* t = node("Traffic", {0, 0, 0});
        // Yaw and lane go together: cars at x = 2.5 face +Z and the one at -2.5 faces -Z, and the
        // cross street follows the same rule, so each car keeps to the same side of its own
        // heading.
        car(t, {2.5f, 0, 22}, 0, palette::teal);
        car(t, {-2.5f, 0, -26}, 180, palette::sand);
        car(t, {24, 0, -2.5f}, 90, palette::robotWhite);
        car(t, {-30, 0, 2.5f}, -90, palette::terracotta);
        car(t, {2.5f, 0, 48}, 0, palette::rose);
    }

    // A robot of boxes with panel-lined plating, as the chosen robot's material would show it.
    void robot() {
        GameObject* r = node("Robot", {-3.5f, 0.2f, -6}, nullptr, {0, 25, 0});
        GameObject* looks = node("Materials", {0, 0, 0}, r);
        for (auto [name, c] : {std::pair{"RobotBody", palette::robotRed}, std::pair{"RobotTrim", palette::robotWhite}}) {
            auto* def = looks->addComponent<MaterialDefinition>();
            def->materialName = name;
            def->color = c;
            def->texture = Texture::find("panels");
            // Name, colour and texture are set before the definition is applied, and both
            // definitions are applied before the lookups below. Those use the same name strings,
            // so a rename has to be made in both places.
            def->apply();
        }
        auto body = Material::shared("RobotBody");
        auto trim = Material::shared("RobotTrim");
        auto part = [&](const char* name, glm::vec3 pos, glm::vec3 size, const std::shared_ptr<Material>& m,
                        glm::vec3 euler = glm::vec3(0.0f)) {
            auto* p = shape(name, "box", pos, size, Color::white(), r, euler);
            p->setSharedMaterial(m);
            return p;
        };
        part("Pelvis", {0, 2.3f, 0}, {1.3f, 0.5f, 0.8f}, trim);
        // Multiplying x offsets and roll angles by side mirrors the limbs; without it on the
        // angles, both arms would lean the same way.
        for (float side : {-1.0f, 1.0f}) {
            part("Thigh", {side * 0.42f, 1.75f, 0}, {0.5f, 0.9f, 0.6f}, body);
            part("Shin", {side * 0.42f, 0.85f, 0.05f}, {0.55f, 1.0f, 0.7f}, trim);
            part("Foot", {side * 0.42f, 0.18f, 0.2f}, {0.6f, 0.36f, 1.0f}, body);
            part("Shoulder", {side * 1.15f, 3.75f, 0}, {0.7f, 0.6f, 0.8f}, body);
            part("UpperArm", {side * 1.2f, 3.15f, 0}, {0.42f, 0.8f, 0.5f}, trim, {0, 0, side * 8.0f});
            part("Forearm", {side * 1.3f, 2.35f, 0.15f}, {0.5f, 0.85f, 0.6f}, body, {-12, 0, side * 8.0f});
        }
        part("Chest", {0, 3.25f, 0}, {1.7f, 1.2f, 1.0f}, body);
        part("Belly", {0, 2.7f, 0}, {1.2f, 0.5f, 0.8f}, trim);
        part("Head", {0, 4.25f, 0}, {0.7f, 0.6f, 0.7f}, trim);
        // The visor and core are children of the robot, not of the head or chest, so they must be
        // moved by hand with them. Each pokes out slightly: the head's face is at -0.35 and the
        // visor reaches -0.37.
        auto* visor = shape("Visor", "box", {0, 4.3f, -0.34f}, {0.55f, 0.16f, 0.06f}, {0.3f, 0.9f, 1.0f}, r);
        visor->emission = {0.25f, 0.75f, 0.9f};
        auto* core = shape("Core", "box", {0, 3.35f, -0.51f}, {0.3f, 0.3f, 0.04f}, {0.4f, 0.9f, 1.0f}, r);
        core->emission = {0.3f, 0.8f, 1.0f};
        shape("Antenna", "cylinder", {0.2f, 4.75f, 0}, {0.06f, 0.5f, 0.06f}, palette::robotDark, r)->segments = 6;
    }

    void effects() {
        GameObject* chimney = node("ChimneySmoke", {-17, 54.5f, 60});
        chimney->addComponent<ParticleSystem>()->applyPreset("smoke");
        GameObject* fire = node("RooftopFire", {-20, 15.6f, 16});
        auto* flames = fire->addComponent<ParticleSystem>();
        // The preset is applied first so that the values set afterwards stay in force; the smoke
        // below follows the same order.
        flames->applyPreset("fire");
        flames->size = {2.5f, 4.0f};
        flames->shapeRadius = 2.5f;
        flames->rateOverTime = 70;
        flames->speed = {2.0f, 4.0f};
        GameObject* smoke = node("FireSmoke", {-20, 17.0f, 16});
        auto* s = smoke->addComponent<ParticleSystem>();
        s->applyPreset("smoke");
        s->rateOverTime = 14;
        s->size = {3.0f, 5.0f};
        s->speed = {2.0f, 3.5f};
        s->shapeRadius = 2.0f;
    }

    void viewAndLight() {
        GameObject* sun = node("Sun", {0, 50, 0}, nullptr, {40, 120, 0});
        auto* light = sun->addComponent<Light>();
        light->shadowDistance = 110.0f;
        light->ambientIntensity = 0.68f;
        GameObject* cam = node("MainCamera", {-5, 11, -33});
        cam->setTag("MainCamera");
        // Aiming comes after placement, since the direction depends on where the camera stands.
        cam->transform().lookAt({3, 4, 10});
        auto* c = cam->addComponent<Camera>();
        c->fieldOfView = 55;
        c->farClipPlane = 800;
        cam->addComponent<PostProcessProfile>()->vignette = 0.25f;
        auto* fog = node("Fog", {0, 0, 0})->addComponent<Fog>();
        // Taking the camera's horizon colour lets distant buildings fade into the sky without a
        // visible edge. It is read once here, so a horizon colour changed later needs the fog
        // updated too.
        fog->color = c->skyHorizon;
        fog->start = 40;
        fog->end = 360;
    }

    // Held by reference, so the scene must outlive the builder.
    Scene& scene;
};

} // namespace

// Nothing is cleared beforehand, so a second call on the same scene adds another set of objects on
// top of the first.
void buildCityBlock(Scene& scene) {
    Builder b(scene);
    b.viewAndLight();
    b.ground();
    b.streets();
    b.buildings();
    b.trees();
    b.river();
    b.traffic();
    b.robot();
    b.effects();
}

} // namespace iw
