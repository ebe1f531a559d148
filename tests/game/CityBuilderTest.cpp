/*
 * Tests the city in three stages: parsing the layout, planning from it, and building the scene.
 * The JSON becomes a CityLayout, planCity turns that into a CityPlan of parts, colliders, roads
 * and footprints, and CityBuilder makes scene objects from the plan. Parser tests damage a tiny
 * layout one value at a time, while plan tests share one layout and plan computed from the shipped
 * file and must leave both unchanged. The built-city tests load the real scene for each test, and
 * those that cast rays sync the physics transforms first.
 */
#include "game/city/CityBuilder.h"
#include "game/city/CityLayout.h"
#include "game/city/CityPlan.h"
#include "tests/game/GameTest.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

using json = nlohmann::json;

// The smallest layout the parser accepts; cases edit one field of it.
json minimalLayout() {
    // The numbers have to agree with each other, or a case would fail for the wrong reason. The
    // grid runs from -80 to 80 in steps of 80, which is two blocks each way; the ring road at 120
    // lies outside it, and the coast at -200 lies west of the ring.
    return json::parse(R"({
      "grid": {"min": -80, "max": 80, "spacing": 80},
      "ringRoad": {"distance": 120},
      "river": {"south": -60, "north": -40},
      "sea": {"coast": -200},
      "districts": [{"name": "Centre", "area": [-120, -120, 120, 120], "style": "offices", "palette": ["#c3ccd6"]}],
      "landmarks": [{"name": "Bank", "kind": "bank", "position": [40, 0, 40], "size": [40, 18, 40]}]
    })");
}

// One damaged layout and the error it must produce. The name becomes part of the generated test's
// name, so it has to be unique and made of letters, digits and underscores.
struct LayoutErrorCase {
    const char* name;
    const char* pointer; // JSON pointer of the value to replace
    json value;
    // Compared in full, including array indices, as in districts[0].palette[0].
    const char* field;   // the field the message must name
    // Only a fragment of the explanation; it is searched for, so the rest of the wording may
    // change.
    const char* detail;
};

class LayoutErrors : public GameTest, public ::testing::WithParamInterface<LayoutErrorCase> {};

TEST_P(LayoutErrors, NameTheFileAndTheField) {
    const LayoutErrorCase& c = GetParam();
    json j = minimalLayout();
    // Indexing with a JSON pointer creates what is absent. "/seeed" therefore adds a new key, and
    // "/clearways/0" turns a section the minimal layout lacks into an array with one element.
    j[json::json_pointer(c.pointer)] = c.value;
    try {
        CityLayout::parse(j, "assets/city/test.json");
        // FAIL returns from the test, so a layout that is accepted does not fall through to the
        // checks in the handler. An exception of another type is not caught here and fails the
        // test as well.
        FAIL() << "accepted";
    } catch (const CityLayoutError& e) {
        EXPECT_EQ(e.file(), "assets/city/test.json");
        EXPECT_EQ(e.field(), c.field);
        EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::string("field \"") + c.field + "\""), std::string::npos) << e.what();
    }
}

// Each row breaks one rule and leaves the others satisfied as far as it can. Spacing 70 does not
// divide the grid's 160 (about 2.3 blocks), and a river north of -70 lies below its south of -60.
// The grid of thousands replaces the whole section: 16000 / 80 is 200 blocks, over the limit of
// 64. Values such as 1e300 and 1e20 are valid JSON numbers but fit neither a float nor an int, so
// they must be refused by range before any conversion.
INSTANTIATE_TEST_SUITE_P(
    City, LayoutErrors,
    ::testing::Values(
        LayoutErrorCase{"unknown_top_field", "/seeed", 3, "seeed", "unknown field"},
        LayoutErrorCase{"unknown_district_field", "/districts/0/hieght", json::array({3, 9}), "districts[0].hieght", "unknown field"},
        LayoutErrorCase{"unknown_landmark_field", "/landmarks/0/colour", "#ffffff", "landmarks[0].colour", "unknown field"},
        LayoutErrorCase{"spacing_as_text", "/grid/spacing", "80", "grid.spacing", "expected a number"},
        LayoutErrorCase{"blocks_too_small", "/grid/spacing", 20, "grid.spacing", "under 12 m"},
        LayoutErrorCase{"spacing_not_dividing", "/grid/spacing", 70, "grid.spacing", "whole blocks"},
        LayoutErrorCase{"ring_inside_grid", "/ringRoad/distance", 85, "ringRoad.distance", "outside the grid"},
        LayoutErrorCase{"river_upside_down", "/river/north", -70, "river.north", "north of south"},
        LayoutErrorCase{"sea_inside_city", "/sea/coast", 0, "sea.coast", "west of the ring road"},
        LayoutErrorCase{"density_above_one", "/districts/0/density", 1.5, "districts[0].density", "between 0 and 1"},
        LayoutErrorCase{"heights_reversed", "/districts/0/height", json::array({30, 9}), "districts[0].height", "min <= max"},
        LayoutErrorCase{"bad_colour", "/districts/0/palette/0", "#c3ccdz", "districts[0].palette[0]", "#rrggbb"},
        LayoutErrorCase{"unknown_style", "/districts/0/style", "skyscrapers", "districts[0].style", "unknown style"},
        LayoutErrorCase{"area_reversed", "/districts/0/area", json::array({10, 10, -10, -10}), "districts[0].area", "min below max"},
        LayoutErrorCase{"unknown_kind", "/landmarks/0/kind", "casino", "landmarks[0].kind", "unknown kind"},
        LayoutErrorCase{"odd_facing", "/landmarks/0/facing", 45, "landmarks[0].facing", "0, 90, 180 or 270"},
        LayoutErrorCase{"short_position", "/landmarks/0/position", json::array({1, 2}), "landmarks[0].position", "3 numbers"},
        LayoutErrorCase{"missing_name", "/landmarks/0/name", nullptr, "landmarks[0].name", "expected a string"},
        LayoutErrorCase{"negative_seed", "/seed", -4, "seed", "whole number"},
        // Spacings and sizes drive loops: a tiny one never ends, a huge one fills the memory.
        LayoutErrorCase{"lamps_a_hair_apart", "/streets", json{{"lightSpacing", 1e-7}}, "streets.lightSpacing", "between 5 and 1000"},
        LayoutErrorCase{"lamps_a_centimetre_apart", "/streets", json{{"lightSpacing", 0.01}}, "streets.lightSpacing", "between 5 and 1000"},
        LayoutErrorCase{"trees_a_hair_apart", "/streets", json{{"treeSpacing", 1e-30}}, "streets.treeSpacing", "between 4 and 1000"},
        LayoutErrorCase{"a_grid_of_thousands", "/grid", json{{"min", -8000}, {"max", 8000}, {"spacing", 80}}, "grid.spacing", "more than 64 blocks"},
        LayoutErrorCase{"coordinate_far_away", "/ground", json{{"extent", 1e30}}, "ground.extent", "between -10000 and 10000"},
        LayoutErrorCase{"position_beyond_a_float", "/landmarks/0/position", json::array({1e300, 0, 0}), "landmarks[0].position", "between -10000 and 10000"},
        LayoutErrorCase{"facing_beyond_an_int", "/landmarks/0/facing", 1e20, "landmarks[0].facing", "between -10000 and 10000"},
        LayoutErrorCase{"clearway_reversed", "/clearways/0", json::array({10, 10, -10, -10}), "clearways[0]", "min below max"},
        LayoutErrorCase{"clearway_short", "/clearways/0", json::array({1, 2, 3}), "clearways[0]", "4 numbers"},
        LayoutErrorCase{"old_town_misspelt", "/districts/0/style", "old town", "districts[0].style", "oldtown"}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the errors that replacing a single value cannot express: a removed section, a repeated
// entry and text that is not JSON.
class CityLayoutFile : public GameTest {};

TEST_F(CityLayoutFile, MissingSectionsAndDuplicateLandmarksAreErrors) {
    json j = minimalLayout();
    j.erase("river");
    // The inner handler checks the field and detail, then rethrows so that EXPECT_THROW still sees
    // the exception and confirms its type. Without the rethrow the macro would report that nothing
    // was thrown.
    EXPECT_THROW(
        {
            try {
                CityLayout::parse(j, "f.json");
            } catch (const CityLayoutError& e) {
                EXPECT_EQ(e.field(), "river");
                EXPECT_EQ(e.detail(), "missing");
                throw;
            }
        },
        CityLayoutError);
    j = minimalLayout();
    // The copy is appended at index 1, and the error has to point at this second entry, not at the
    // first one that already holds the name.
    j["landmarks"].push_back(j["landmarks"][0]);
    try {
        CityLayout::parse(j, "f.json");
        FAIL() << "accepted";
    } catch (const CityLayoutError& e) {
        EXPECT_EQ(e.field(), "landmarks[1].name");
        EXPECT_NE(e.detail().find("used twice"), std::string::npos);
    }
}

TEST_F(CityLayoutFile, BadJsonNamesTheFile) {
    struct Case {
        std::string text, detail;
    };
    // The first text ends too early. The second has its fault after a newline, so the reported
    // line must be 2, and 1e999 is beyond the range of a double. The third opens 100000 arrays and
    // must be turned away at the depth limit, before nesting that deep can exhaust the stack.
    for (const Case& c : std::vector<Case>{{"{\"grid\": ", "line 1: bad JSON"},
                                           {"{\n\"grid\": {\"min\": 1e999}}", "line 2: bad JSON: number overflow"},
                                           {std::string(100000, '['), "line 1: nested deeper than 32 levels"}}) {
        try {
            CityLayout::parseText(c.text, "assets/city/broken.json");
            FAIL() << "accepted";
        } catch (const CityLayoutError& e) {
            EXPECT_EQ(e.file(), "assets/city/broken.json");
            EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.what();
        }
    }
}

// ---- the shipped city, planned once for the pure checks ----

class ShippedCity : public GameTest {
protected:
    // Runs once before the first test of this suite. The order is fixed: the asset root must be
    // set for the layout file to be found, and the plan is computed from the loaded layout.
    static void SetUpTestSuite() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        layout = new CityLayout(CityLayout::load("city/city.json"));
        plan = new CityPlan(planCity(*layout));
    }
    // The suite owns both objects through raw pointers, so they are freed here after its last test
    // and not between tests.
    static void TearDownTestSuite() {
        delete plan;
        delete layout;
    }
    // Shared by every test in the suite. A test that needs a different layout copies this one
    // first, as the seed test does; a change made in place would leak into the tests that run
    // later.
    static CityLayout* layout;
    static CityPlan* plan;
};
CityLayout* ShippedCity::layout = nullptr;
CityPlan* ShippedCity::plan = nullptr;

TEST_F(ShippedCity, SameLayoutGivesTheSameCity) {
    // Planning twice from one layout must give identical results, so the values are compared
    // exactly, without a tolerance. The counts are asserted first, which keeps the indexing in the
    // loop within both vectors.
    CityPlan again = planCity(*layout);
    ASSERT_EQ(again.parts.size(), plan->parts.size());
    ASSERT_EQ(again.colliders.size(), plan->colliders.size());
    for (size_t i = 0; i < plan->parts.size(); ++i) {
        ASSERT_EQ(again.parts[i].center, plan->parts[i].center) << i;
        ASSERT_EQ(again.parts[i].size, plan->parts[i].size) << i;
        ASSERT_EQ(again.parts[i].color, plan->parts[i].color) << i;
    }
    // The seed is the file's: another seed gives another city on the same streets.
    CityLayout other = *layout;
    // Works on a copy. Roads must stay equal in number, while a different count of buildings or
    // one different height is enough to show that the seed matters.
    other.seed += 1;
    CityPlan changed = planCity(other);
    EXPECT_EQ(changed.roads.size(), plan->roads.size());
    bool differs = changed.buildings.size() != plan->buildings.size();
    // The loop runs only if the building counts were equal, so index i is valid in both plans; it
    // ends at the first height that differs.
    for (size_t i = 0; !differs && i < plan->buildings.size(); ++i)
        differs = changed.buildings[i].height != plan->buildings[i].height;
    EXPECT_TRUE(differs);
}

TEST_F(ShippedCity, NoBuildingStandsOnARoadOrOnAnotherBuilding) {
    // Without a minimum, an empty plan would pass the loops below without checking anything.
    ASSERT_GT(plan->buildings.size(), 300u);
    for (size_t i = 0; i < plan->buildings.size(); ++i) {
        const CityFootprint& b = plan->buildings[i];
        for (const CityRect& r : plan->roads)
            ASSERT_FALSE(b.rect.overlaps(r)) << b.name << " at (" << b.rect.center().x << ", " << b.rect.center().y << ") is on a road";
        // Starting at i + 1 visits each pair once and never compares a building with itself. The
        // rectangles are in the ground plane, so the y of a centre printed here is a world z.
        for (size_t k = i + 1; k < plan->buildings.size(); ++k)
            ASSERT_FALSE(b.rect.overlaps(plan->buildings[k].rect))
                << b.name << " at (" << b.rect.center().x << ", " << b.rect.center().y << ") overlaps " << plan->buildings[k].name;
    }
}

// A flying body starts in open air: a start inside a building is a crash (or a bird flying out
// through walls) in the first frame. The points are the level records' start points.
TEST_F(ShippedCity, FlightLevelsStartClearOfEveryBuilding) {
    // The last two arguments keep exceptions on and let the parser skip comments in the level
    // file.
    json levels = json::parse(Assets::readText("scenes/gameplay/levels.json"), nullptr, true, true);
    // Searches depth first and returns the first object with the given name, or null. It is a
    // std::function because the lambda has to call itself. The result points into the parsed
    // document, so that document must outlive it.
    std::function<const json*(const json&, const std::string&)> findNamed = [&](const json& j, const std::string& name) -> const json* {
        if (j.is_object() && j.value("name", "") == name) return &j;
        if (j.is_object() || j.is_array())
            for (const json& c : j)
                if (const json* f = findNamed(c, name)) return f;
        return nullptr;
    };
    for (int level : {2, 4, 6}) {
        const json* record = findNamed(levels, "Level" + std::to_string(level));
        ASSERT_NE(record, nullptr) << level;
        // The search begins at this level's own children, so a StartPoint belonging to another
        // level cannot be found by mistake.
        const json* start = findNamed((*record)["children"], "StartPoint");
        ASSERT_NE(start, nullptr) << level;
        glm::vec3 p((*start)["position"][0].get<float>(), (*start)["position"][1].get<float>(), (*start)["position"][2].get<float>());
        for (const CityFootprint& b : plan->buildings) {
            // The building is grown by 3 m on each side, and its top by 3 m as well. Over a 30 m
            // building a start at y = 32 is too close, while one at 33 passes.
            CityRect near{b.rect.minX - 3, b.rect.minZ - 3, b.rect.maxX + 3, b.rect.maxZ + 3};
            EXPECT_FALSE(near.contains({p.x, p.z}) && p.y < b.height + 3)
                << "level " << level << " starts at (" << p.x << ", " << p.y << ", " << p.z << ") in " << b.name << ", "
                << b.height << " m high";
        }
    }
}

// Benches, bins, hydrants, signs, lamps and trees: on a pavement or in a park, never on a road
// where traffic and the bikes run, and without a collider where the levels' routes cross.
TEST_F(ShippedCity, StreetFurnitureKeepsOffRoadsAndClearways) {
    int furniture = 0;
    for (const CityCollider& c : plan->colliders) {
        // Street furniture is told apart by size alone: a prop that measures 1.85 m or more in x
        // or z is left out of the count and the checks.
        if (c.group != "Props" || c.size.x >= 1.85f || c.size.z >= 1.85f) continue; // parked cars stand in their bays
        ++furniture;
        for (const CityRect& r : plan->roads)
            ASSERT_FALSE(r.contains({c.center.x, c.center.z})) << "a prop at (" << c.center.x << ", " << c.center.z << ") stands on a road";
        // A clearway is packed into a vec4 as min x, min z, max x, max z, so its y and w are
        // compared with the collider's z. The prop's centre is what is tested, and a centre
        // exactly on the edge counts as inside.
        for (const glm::vec4& w : layout->clearways)
            ASSERT_FALSE(c.center.x >= w.x && c.center.x <= w.z && c.center.z >= w.y && c.center.z <= w.w)
                << "a prop at (" << c.center.x << ", " << c.center.z << ") blocks a clearway";
        EXPECT_LE(std::max(c.size.x, c.size.z), 1.85f);
    }
    // These minimums show that the filter above did not discard nearly everything and leave the
    // checks idle.
    EXPECT_GT(furniture, 2000);
    EXPECT_GT(plan->propCount, 300);
}

// Each lit window stands just out from a wall of some building (the facade kits place them on
// their windows); none floats in the street or hides inside a block.
TEST_F(ShippedCity, LitWindowsSitOnBuildingWalls) {
    ASSERT_GT(plan->litWindows, 1000);
    // More come on at dusk, from the windows dark by day.
    EXPECT_GT(plan->eveningWindows, plan->litWindows);
    int checked = 0;
    for (const CityPart& p : plan->parts) {
        // Takes both daytime and evening lights, but only those at least 3.2 m up and turned 90
        // degrees about x. A quad with no turn lies flat, so this turn is what stands it upright
        // like a window.
        if ((p.look != CityLook::Glow && p.look != CityLook::EveningGlow) || p.center.y < 3.2f || p.euler.x != 90.0f) continue;
        bool onWall = false;
        // The outline test accepts a thin band around a wall: inset(-1) grows the rectangle by 1
        // m, and inset(0.02) excludes its interior. With a wall at x = 20 the band runs from 19.98
        // to 21. For the setback top the same wall moves in to 17, and the band to 16.98 to 18. A
        // light may also be up to 5 m above the listed height.
        const glm::vec2 at{p.center.x, p.center.z};
        // Just outside the footprint, or outside a setback top 3 m in from it.
        auto outline = [&](const CityRect& r) { return r.inset(-1.0f).contains(at) && !r.inset(0.02f).contains(at); };
        for (const CityFootprint& b : plan->buildings)
            if (p.center.y < b.height + 5 && (outline(b.rect) || outline(b.rect.inset(3.0f)))) {
                onWall = true;
                break;
            }
        EXPECT_TRUE(onWall) << "a light at (" << p.center.x << ", " << p.center.y << ", " << p.center.z << ") is on no wall";
        // Each light may be compared with every building, so the loop stops once 3001 lights have
        // been checked; the counts asserted at the top do not depend on it.
        if (++checked > 3000) break;
    }
}

TEST_F(ShippedCity, NoBuildingStandsInTheRiverOrTheSea) {
    for (const CityFootprint& b : plan->buildings) {
        // The rectangle reaches 100 km to each side in x, so in effect only the river's z band
        // decides the overlap.
        EXPECT_FALSE(b.rect.overlaps({-1e5f, layout->river.south, 1e5f, layout->river.north})) << b.name;
        // The sea lies on the low-x side, so a building is clear when its west edge is at or east
        // of the coast.
        EXPECT_GE(b.rect.minX, layout->sea.coast) << b.name;
    }
}

TEST_F(ShippedCity, StreetsLieOnTheGrid) {
    // Every grid line and the ring road carry road at each crossing.
    const float w = layout->grid.roadWidth / 2;
    // True if at least one road rectangle contains the point; which road it belongs to does not
    // matter.
    auto onRoad = [&](float x, float z) {
        for (const CityRect& r : plan->roads)
            if (r.contains({x, z})) return true;
        return false;
    };
    // For each north-south grid line this samples the middle of town, the crossing with the ring
    // road, and a point on the bridge. The bridge sample is half a metre inside the road's east
    // edge, so a deck narrower than the street it carries would be noticed.
    for (float x = layout->grid.min; x <= layout->grid.max; x += layout->grid.spacing) {
        EXPECT_TRUE(onRoad(x, 0)) << x;
        EXPECT_TRUE(onRoad(x, layout->ringDistance)) << x;
        EXPECT_TRUE(onRoad(x + w - 0.5f, -230)) << "bridge at x = " << x;
    }
    EXPECT_TRUE(onRoad(-layout->ringDistance, 123));
    EXPECT_FALSE(onRoad(-40, 40)); // the market square
}

// The road surface, its crossings and stop lines are flat pieces at one height, the paving and
// its kerb stones at another: two that overlap would fight for the same pixels (flicker seen
// from high above).
TEST_F(ShippedCity, RoadMarkingsNeverOverlapAnotherSurface) {
    // A flat part reduced to the ground area it covers and its height, the only facts needed to
    // decide whether two surfaces coincide.
    struct Piece {
        CityRect r;
        float y;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < plan->parts.size(); ++i) {
        const CityPart& p = plan->parts[i];
        // Tilted quads are left out because their x and z sizes no longer describe the ground they
        // cover; a turn about y alone is handled below.
        if (p.shape != CityShape::Quad || p.euler.x != 0.0f || p.euler.z != 0.0f) continue;
        // Keeps the two levels that matter, 0 and 0.15, each within a centimetre.
        if (std::abs(p.center.y) > 0.01f && std::abs(p.center.y - 0.15f) > 0.01f) continue;
        if (p.look != CityLook::Road && p.look != CityLook::Flat && p.look != CityLook::Pavement) continue;
        // A quarter turn in either direction swaps width and depth. A piece 4 by 0.5 turned by 90
        // degrees covers 0.5 in x and 4 in z.
        const bool turned = std::abs(std::abs(p.euler.y) - 90.0f) < 0.01f;
        const float hw = (turned ? p.size.z : p.size.x) / 2, hd = (turned ? p.size.x : p.size.z) / 2;
        pieces.push_back({{p.center.x - hw, p.center.z - hd, p.center.x + hw, p.center.z + hd}, p.center.y});
    }
    ASSERT_GT(pieces.size(), 5000u);
    // Sorting by left edge lets the inner loop stop early. If a piece spans x from 0 to 10 and the
    // next one starts at 12, that one and all after it begin too far right to touch it. Without
    // the sort the early stop would skip real overlaps.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.r.minX < b.r.minX; });
    // Only pieces at the same height are in conflict: a kerb at 0.15 above road at 0 may share its
    // area.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t k = i + 1; k < pieces.size() && pieces[k].r.minX < pieces[i].r.maxX; ++k)
            ASSERT_FALSE(std::abs(pieces[i].y - pieces[k].y) < 0.01f && pieces[i].r.overlaps(pieces[k].r, 0.02f))
                << "pieces at (" << pieces[i].r.center().x << ", " << pieces[i].r.center().y << ") and (" << pieces[k].r.center().x << ", "
                << pieces[k].r.center().y << ") overlap";
}

// Traffic keeps right: every crossing has its stop line across the lane that arrives at it, on
// the far side of the stripes from the junction.
TEST_F(ShippedCity, StopLinesStandBeforeEachCrossing) {
    const float W = layout->grid.roadWidth;
    std::vector<float> lines;
    // The extra 0.01 keeps rounding in the repeated addition from dropping the last grid line.
    for (float v = layout->grid.min; v <= layout->grid.max + 0.01f; v += layout->grid.spacing) lines.push_back(v);
    // Gives the grid line closest to a coordinate. It dereferences the result of min_element, so
    // the list must not be empty.
    auto nearest = [&](float v) {
        return *std::min_element(lines.begin(), lines.end(), [&](float a, float b) { return std::abs(a - v) < std::abs(b - v); });
    };
    int stops = 0, stripes = 0;
    for (const CityPart& p : plan->parts) {
        // Picks the white road paint by look, shape, height and exact colour. Planner and test
        // must use the same three colour values, or both counts stay at zero and the minimum below
        // fails.
        if (p.look != CityLook::Flat || p.shape != CityShape::Quad || std::abs(p.center.y) > 0.01f || p.color != Color{0.93f, 0.93f, 0.90f})
            continue;
        // A piece 0.5 m thin in either direction is a stop line; the remaining white paint is
        // counted as crossing stripes.
        if (std::abs(p.size.x - 0.5f) < 0.01f || std::abs(p.size.z - 0.5f) < 0.01f) {
            ++stops;
            const bool northSouth = std::abs(p.size.z - 0.5f) < 0.01f; // thin along the street
            // The long side spans half the road width, which is one direction of traffic.
            EXPECT_NEAR(northSouth ? p.size.x : p.size.z, W / 2, 0.01f);
            // On a north-south street x identifies the street and z the junction; on an east-west
            // street the two swap.
            const float street = nearest(northSouth ? p.center.x : p.center.z), junction = nearest(northSouth ? p.center.z : p.center.x);
            const float along = (northSouth ? p.center.z : p.center.x) - junction, across = (northSouth ? p.center.x : p.center.z) - street;
            EXPECT_NEAR(std::abs(along), W / 2 + 4.75f, 0.01f) << p.center.x << ", " << p.center.z;
            // Arriving southward (north of the junction) a driver keeps to the west half;
            // arriving westward (east of it), to the north half.
            EXPECT_EQ(along > 0, northSouth ? across < 0 : across > 0) << p.center.x << ", " << p.center.z;
        } else {
            ++stripes;
        }
    }
    EXPECT_GT(stops, 200);
    // Six white stripes to each crossing.
    EXPECT_EQ(stripes, stops * 6);
}

// The docks' ship and the main bridge's portals stand in the water, clear of every road and
// both quays, and give bodies something to meet.
TEST_F(ShippedCity, ShipAndBridgePortalsStandInTheRiver) {
    const CityLandmark* docks = layout->landmark("Docks");
    const CityLandmark* bridge = layout->landmark("Bridge");
    // Both lookups return pointers that are dereferenced in the loop, so a missing landmark has to
    // end the test here.
    ASSERT_TRUE(docks && bridge);
    int inRiver = 0;
    for (const CityCollider& c : plan->colliders) {
        // Keeps only building colliders that lie wholly between the two banks in z; one that
        // reaches over a bank is not counted. The 0.01 absorbs rounding at the edges.
        if (c.group != "Buildings" || c.center.z - c.size.z / 2 < layout->river.south - 0.01f || c.center.z + c.size.z / 2 > layout->river.north + 0.01f)
            continue;
        ++inRiver;
        const CityRect r{c.center.x - c.size.x / 2, c.center.z - c.size.z / 2, c.center.x + c.size.x / 2, c.center.z + c.size.z / 2};
        // Each such collider must belong to one of two places along the river: within the docks'
        // own width, or within 12 m of the bridge's centre line.
        EXPECT_TRUE(std::abs(c.center.x - docks->position.x) < docks->size.x / 2 || std::abs(c.center.x - bridge->position.x) < 12)
            << "a building in the river at (" << c.center.x << ", " << c.center.z << ")";
        // Clear of the quay walls (0.8 m inside each bank) and of the bridge decks.
        EXPECT_GT(r.minZ, layout->river.south + 0.8f);
        EXPECT_LT(r.maxZ, layout->river.north - 0.8f);
        // Over a deck only high enough for traffic to pass beneath.
        const bool low = c.center.y - c.size.y / 2 < layout->river.bridgeDeck + 5;
        for (const CityRect& road : plan->roads)
            EXPECT_FALSE(low && r.overlaps(road)) << "a building in the river at (" << c.center.x << ", " << c.center.z << ") stands on a bridge";
    }
    EXPECT_GE(inRiver, 6 + 2); // four towers, two beams, the hull and more
}

// ---- the built city in a headless scene ----

class BuiltCity : public GamePhysicsTest {
protected:
    // The log is cleared before loading, so any line read later comes from this load and not from
    // an earlier test.
    BuiltCity() {
        log::clearLines();
        env = loadShippedCity();
    }

    GameObject* env = nullptr;
};

// A landmark's object name and the world position it must have.
struct Anchor {
    const char* name;
    glm::vec3 position;
};

TEST_F(BuiltCity, EveryLandmarkStandsAtItsAnchor) {
    ASSERT_NE(env, nullptr);
    ASSERT_TRUE(env->activeInHierarchy());
    const Anchor anchors[] = {{"MarketSquare", {-40, 0, 40}}, {"Bank", {120, 0, 40}},       {"Office", {-200, 0, 200}},
                              {"Hospital", {200, 0, -120}},  {"PoliceStation", {-200, 0, -120}}, {"Hideout", {280, 0, 280}},
                              {"Docks", {280, 0, -190}},     {"Bridge", {0, 0, -230}},      {"Tower", {40, 0, 280}},
                              {"FireRooftop", {-120, 0, -40}}, {"PetrolPump", {-360, 0, 360}}, {"Camp", {120, 0, 520}},
                              {"CoastRoad", {-440, 0, 0}},   {"Park", {-120, 0, 120}},      {"Warehouse", {360, 0, -40}}};
    for (const Anchor& a : anchors) {
        // The path spells out the scene hierarchy, so renaming a parent breaks the lookup just as
        // a missing landmark would. Positions are then compared to within a millimetre.
        GameObject* o = scene->find(std::string("/Environment/Landmarks/") + a.name);
        ASSERT_NE(o, nullptr) << a.name;
        EXPECT_LT(glm::length(o->transform().position() - a.position), 1e-3f) << a.name;
    }
    // The scene file lists the same anchors as the layout, so the builder moved none of them.
    for (const std::string& line : log::lines()) EXPECT_EQ(line.find("the layout wins"), std::string::npos) << line;
}

TEST_F(BuiltCity, RoofAndEntrancePointsMeetTheGeometry) {
    // Brings the physics world up to date with the transforms before the first ray; the ray tests
    // below need the same step.
    Physics::syncTransforms();
    struct Point {
        const char* path;
        float height; // where a ray from above must land
    };
    const Point points[] = {{"Tower/Roof", 120}, {"FireRooftop/Roof", 30}, {"Office/Roof", 48}, {"Bridge/Deck", 2.03f}};
    for (const Point& p : points) {
        GameObject* o = scene->find(std::string("/Environment/Landmarks/") + p.path);
        ASSERT_NE(o, nullptr) << p.path;
        glm::vec3 at = o->transform().position();
        // The marker sits on the whole metre below the surface. For the deck that is floor(2.03) =
        // 2, while the ray must land on the surface itself at 2.03. For the roofs both numbers are
        // the same.
        EXPECT_NEAR(at.y, std::floor(p.height), 0.05f) << p.path;
        RaycastHit hit;
        // The ray starts 20 m above the marker and is 40 m long, so it still finds a surface well
        // below the marker if the geometry is missing there, and the height check then reports it.
        ASSERT_TRUE(Physics::raycast(at + glm::vec3(0, 20, 0), {0, -1, 0}, 40, hit)) << p.path;
        EXPECT_NEAR(hit.point.y, p.height, 0.05f) << p.path;
    }
    // Entrances stand on open ground in front of the building, not inside it.
    for (const char* name : {"Bank", "Hospital", "PoliceStation", "Office", "FireRooftop"}) {
        GameObject* e = scene->find(std::string("/Environment/Landmarks/") + name + "/Entrance");
        ASSERT_NE(e, nullptr) << name;
        RaycastHit hit;
        // The ray starts 3 m above the entrance, and whatever it meets first must be lower than
        // 1.2 m. A roof or raised floor under the marker would be higher than that.
        ASSERT_TRUE(Physics::raycast(e->transform().position() + glm::vec3(0, 3, 0), {0, -1, 0}, 10, hit)) << name;
        EXPECT_LT(hit.point.y, 1.2f) << name;
    }
}

// One vertical probe: where to look, and the tag and height of the first thing a ray from above
// must meet.
struct DownCase {
    const char* name;
    // World x and z; the y of this vector is passed as z.
    glm::vec2 at;
    const char* tag;
    float height;
    // Passed to the raycast to say whether trigger colliders count as hits.
    bool trigger;
};

class BuiltCityRays : public BuiltCity, public ::testing::WithParamInterface<DownCase> {};

TEST_P(BuiltCityRays, ARayDownHitsWhatStandsThere) {
    const DownCase& c = GetParam();
    Physics::syncTransforms();
    RaycastHit hit;
    // From 300 m the ray clears the 120 m tower, and its length of 400 takes it down to -100,
    // below the river bed.
    ASSERT_TRUE(Physics::raycast({c.at.x, 300, c.at.y}, {0, -1, 0}, 400, hit, Physics::kDefaultRaycastLayers, c.trigger));
    EXPECT_EQ(hit.gameObject()->tag(), c.tag) << hit.gameObject()->path();
    EXPECT_NEAR(hit.point.y, c.height, 0.05f) << hit.gameObject()->path();
}

// The two river cases share one point and differ only in the trigger flag: with triggers the ray
// stops at the water, at -1.2; without them it passes through to the bed at -4. The small heights
// tell surfaces apart too, road at 0.03 from pavement at 0.15, which the 0.05 tolerance is tight
// enough to separate.
INSTANTIATE_TEST_SUITE_P(City, BuiltCityRays,
                         ::testing::Values(DownCase{"street", {0, 40}, "Road", 0.03f, false},
                                           DownCase{"ring_road", {-440, 100}, "Road", 0.03f, false},
                                           DownCase{"bridge_deck", {0, -230}, "Road", 2.03f, false},
                                           DownCase{"river_surface", {200, -230}, "Water", -1.2f, true},
                                           DownCase{"river_bed_without_triggers", {200, -230}, "Untagged", -4.0f, false},
                                           DownCase{"sea", {-700, 0}, "Water", -1.2f, true},
                                           DownCase{"countryside", {700, 700}, "Untagged", 0.0f, false},
                                           DownCase{"pavement", {-40, 7.5f}, "Untagged", 0.15f, false},
                                           DownCase{"street_lamp", {40, 7.6f}, "Prop", 6.15f, false},
                                           DownCase{"tower_roof", {40, 280}, "Untagged", 120.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuiltCity, EveryBuildingHasAColliderUpToItsRoof) {
    GameObject* builderObject = scene->find("/Environment");
    auto* builder = builderObject->getComponent<CityBuilder>();
    // The plan is read only after built() has confirmed that it exists.
    ASSERT_TRUE(builder && builder->built());
    Physics::syncTransforms();
    int checked = 0;
    for (const CityFootprint& b : builder->plan().buildings) {
        glm::vec2 c = b.rect.center();
        RaycastHit hit;
        // The ray goes down through the centre of the footprint from 50 m above the roof. For a
        // 120 m building it starts at 170 and ends at -30, so it would reach the ground if the
        // collider were missing, and the hit would then be too low.
        ASSERT_TRUE(Physics::raycast({c.x, b.height + 50, c.y}, {0, -1, 0}, 200, hit)) << b.name;
        // Roof gear may stand higher; never lower than the roof.
        EXPECT_GE(hit.point.y, b.height - 0.05f) << b.name << " at (" << c.x << ", " << c.y << ")";
        ++checked;
    }
    // The builder's own count must agree with the number of footprints, so no building is counted
    // without being probed.
    EXPECT_EQ(checked, builder->buildings);
}

TEST_F(BuiltCity, WholeCityIsAFewBatches) {
    auto* builder = scene->find("/Environment")->getComponent<CityBuilder>();
    ASSERT_TRUE(builder && builder->built());
    size_t parts = builder->plan().parts.size();
    // More than 10000 parts in fewer than 160 batches means that over 60 parts share a batch on
    // average. A change that splits batches more finely shows up here before it shows up as extra
    // draw calls.
    EXPECT_GT(parts, 10000u);
    EXPECT_LT(builder->batches, 160);
    // Each batch is one object under City/Scenery with a single renderer.
    GameObject* scenery = scene->find("/Environment/City/Scenery");
    ASSERT_NE(scenery, nullptr);
    // The builder's count is compared with the objects really present, so the limit above cannot
    // be met by a wrong counter.
    EXPECT_EQ(static_cast<int>(scenery->transform().children().size()), builder->batches);
    int evening = 0;
    for (Transform* t : scenery->transform().children()) {
        EXPECT_NE(t->gameObject().getComponent("MeshRenderer"), nullptr);
        // The windows lit only at dusk are off by day: they cost no draw call then.
        if (t->gameObject().name().rfind("Evening lights", 0) == 0) {
            ++evening;
            EXPECT_FALSE(t->gameObject().activeSelf()) << t->gameObject().name();
        }
    }
    // Makes sure the check on inactive evening batches was reached at least once.
    EXPECT_GT(evening, 0);
}

class CityBuilderErrors : public GameTest {};

// The city is shipped data: a broken layout is logged and stops the run with its message.
TEST_F(CityBuilderErrors, ABrokenLayoutIsLoggedAndBuildsNothing) {
    // The stop error is static and outlives a test, so it is cleared before the run and again at
    // the end; otherwise the deliberate failure would still be set for later tests.
    Application::clearStopError();
    Assets::setRoot(IRONWING_ASSET_DIR);
    log::clearLines();
    Scene& scene = engine.loadSceneNow("broken");
    GameObject* env = scene.createObject("Environment");
    // The object is switched off while the builder is added, because its layout path must be in
    // place before activation starts the build.
    env->setActive(false);
    auto* b = env->addComponent<CityBuilder>();
    b->layout = "city/no_such_file.json";
    env->setActive(true);
    EXPECT_FALSE(b->built());
    EXPECT_EQ(scene.find("/Environment/City"), nullptr);
    // One matching line anywhere in the log is enough. The search is for the file name, so the
    // message has to tell which layout failed.
    bool logged = false;
    for (const std::string& line : log::lines()) logged |= line.find("no_such_file.json") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_NE(Application::stopError().find("no_such_file.json"), std::string::npos) << "the run would go on without a city";
    Application::clearStopError();
}

} // namespace
} // namespace iw::game
