/*
 * Turns the JSON description of a city into a checked CityLayout, or throws a CityLayoutError
 * naming the file and, where known, the field. load reads the asset text, parseText turns it into
 * JSON, and parse walks the sections in an order where later checks rely on earlier values: grid,
 * then ring road, then sea and ground. A Reader wraps each JSON object, checks type and range as a
 * value is read, and records the key so that finish can reject leftovers. Absent optional fields
 * keep the defaults of the layout structs.
 */
#include "game/city/CityLayout.h"

#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace iw::game {

using json = nlohmann::json;

CityLayoutError::CityLayoutError(std::string file, std::string field, std::string detail)
    : std::runtime_error(file + (field.empty() ? "" : ": field \"" + field + "\"") + ": " + detail),
      file_(std::move(file)),
      field_(std::move(field)),
      detail_(std::move(detail)) {}

// Built on the first call and shared afterwards. readLandmark accepts only these exact, lower-case
// spellings.
const std::vector<std::string>& cityLandmarkKinds() {
    static const std::vector<std::string> kinds = {"market", "bank",  "office", "hospital", "police",
                                                   "hideout", "docks", "bridge", "tower",    "rooftop",
                                                   "petrol", "camp",  "park",   "yard",     "point"};
    return kinds;
}

namespace {

// Used for the "got ..." half of type errors. Integer, unsigned and floating values are separate
// JSON types and all end in the default case.
const char* kindName(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "bool";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    case json::value_t::discarded: return "nothing";
    default: return "number";
    }
}

// Every distance of the city lies within this many metres of its centre.
constexpr double kMaxCoordinate = 10000;
constexpr size_t kMaxEntries = 1000; // districts, landmarks, colours, points
constexpr float kMaxGridLines = 64;

// %g drops trailing zeros, so 10000 prints as "10000" and 0.5 as "0.5"; it keeps six significant
// digits, which fits the buffer with room to spare.
std::string shown(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::string outOfRange(double d) {
    return "must be between -" + shown(kMaxCoordinate) + " and " + shown(kMaxCoordinate) + ", got " + shown(d);
}

// Reads one JSON object, remembering which keys were used so that a misspelt one is reported
// instead of silently falling back to a default.
class Reader {
public:
    // Only the path is copied. The JSON value and the file name are kept by reference, so both
    // must outlive the Reader.
    Reader(const json& j, std::string path, const std::string& file) : j_(j), path_(std::move(path)), file_(file) {
        if (!j_.is_object()) fail("", std::string("expected an object, got ") + kindName(j_));
    }

    // An empty key blames the object itself instead of one of its fields. Being noreturn, it lets
    // callers carry on after a failed check without an else branch.
    [[noreturn]] void fail(const std::string& key, const std::string& detail) const {
        throw CityLayoutError(file_, at(key), detail);
    }
    // Builds the dotted path for messages: key "min" under path "grid" gives "grid.min", while the
    // root has an empty path and gives just "grid".
    std::string at(const std::string& key) const {
        if (key.empty()) return path_;
        return path_.empty() ? key : path_ + "." + key;
    }
    // Does not mark the key as used: a key that is only tested here still counts as unknown in
    // finish.
    bool has(const char* key) const { return j_.contains(key); }
    // Marks the key as used, which is what finish looks at. Call has or require first, because
    // at() throws the JSON library's own error, without our path, when the key is absent.
    const json& raw(const char* key) {
        used_.insert(key);
        return j_.at(key);
    }
    void require(const char* key) const {
        if (!j_.contains(key)) fail(key, "missing");
    }

    // The optional form: a missing key returns the fallback without any check. The limits are
    // tested on the double, before narrowing to float can lose anything.
    float number(const char* key, float fallback) {
        if (!has(key)) return fallback;
        const json& v = raw(key);
        if (!v.is_number()) fail(key, std::string("expected a number, got ") + kindName(v));
        double d = v.get<double>();
        if (!std::isfinite(d)) fail(key, "expected a finite number");
        if (std::abs(d) > kMaxCoordinate) fail(key, outOfRange(d));
        return static_cast<float>(d);
    }
    // A number from lo to hi: spacings and counts drive loops, so they are bounded where read.
    float between(const char* key, float fallback, float lo, float hi) {
        float v = number(key, fallback);
        // Written as a negated "inside" test so that NaN would fail too. The fallback passes
        // through the same test, so a default must itself lie in the range.
        if (!(v >= lo && v <= hi)) fail(key, "must be between " + shown(lo) + " and " + shown(hi) + ", got " + shown(v));
        return v;
    }
    // The required form. The 0 is never returned as a fallback, since require has already thrown
    // for a missing key.
    float number(const char* key) {
        require(key);
        return number(key, 0.0f);
    }
    float positive(const char* key, float fallback) {
        float v = number(key, fallback);
        if (!(v > 0.0f)) fail(key, "must be greater than 0");
        return v;
    }
    // Both ends are allowed, so 0 and 1 are valid shares.
    float fraction(const char* key, float fallback) {
        float v = number(key, fallback);
        if (v < 0.0f || v > 1.0f) fail(key, "must be between 0 and 1");
        return v;
    }
    bool boolean(const char* key, bool fallback) {
        if (!has(key)) return fallback;
        const json& v = raw(key);
        if (!v.is_boolean()) fail(key, std::string("expected true or false, got ") + kindName(v));
        return v.get<bool>();
    }
    std::string string(const char* key) {
        require(key);
        const json& v = raw(key);
        if (!v.is_string()) fail(key, std::string("expected a string, got ") + kindName(v));
        std::string s = v.get<std::string>();
        if (s.empty()) fail(key, "must not be empty");
        return s;
    }
    template <size_t N> std::array<float, N> numbers(const char* key) {
        require(key);
        return numbersAt<N>(raw(key), at(key));
    }
    // Takes a value and its path instead of a key, for arrays that are not direct fields of this
    // object, such as named points and clearways. It marks nothing as used; the caller does that
    // by reading the parent key.
    template <size_t N = 3> std::array<float, N> numbersAt(const json& v, const std::string& where) const {
        if (!v.is_array() || v.size() != N)
            throw CityLayoutError(file_, where, "expected an array of " + std::to_string(N) + " numbers");
        std::array<float, N> out{};
        for (size_t i = 0; i < N; ++i) {
            if (!v[i].is_number()) throw CityLayoutError(file_, where, "expected an array of " + std::to_string(N) + " numbers");
            double d = v[i].get<double>();
            // The negated form also turns away NaN, for which every comparison is false.
            if (!(std::abs(d) <= kMaxCoordinate)) throw CityLayoutError(file_, where, outOfRange(d));
            out[i] = static_cast<float>(d);
        }
        return out;
    }
    Color color(const char* key, Color fallback) {
        if (!has(key)) return fallback;
        return colorAt(raw(key), at(key));
    }
    Color colorAt(const json& v, const std::string& where) const {
        // Always throws, so the code after each bad() call may rely on the check above it having
        // passed.
        auto bad = [&] { throw CityLayoutError(file_, where, "expected a colour \"#rrggbb\""); };
        if (!v.is_string()) bad();
        const std::string s = v.get<std::string>();
        if (s.size() != 7 || s[0] != '#') bad();
        float c[3];
        for (int i = 0; i < 3; ++i) {
            int value = 0;
            for (int k = 0; k < 2; ++k) {
                char ch = s[static_cast<size_t>(1 + i * 2 + k)];
                int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
                if (d < 0) bad();
                // Two hex digits make one channel: "80" gives 8 * 16 + 0 = 128, stored as 128 /
                // 255, about 0.502. Upper and lower case both work.
                value = value * 16 + d;
            }
            c[i] = static_cast<float>(value) / 255.0f;
        }
        return {c[0], c[1], c[2], 1.0f};
    }
    // A missing key gives an empty list, not an error; the caller decides what empty means.
    // readDistrict refuses it except for parks, and parse puts in default car colours.
    std::vector<Color> colors(const char* key) {
        if (!has(key)) return {};
        const json& v = raw(key);
        if (!v.is_array()) fail(key, std::string("expected an array of colours, got ") + kindName(v));
        if (v.size() > kMaxEntries) fail(key, "more than " + std::to_string(kMaxEntries) + " colours");
        std::vector<Color> out;
        for (size_t i = 0; i < v.size(); ++i) out.push_back(colorAt(v[i], at(key) + "[" + std::to_string(i) + "]"));
        return out;
    }
    // Children objects and arrays.
    Reader object(const char* key) {
        require(key);
        return Reader(raw(key), at(key), file_);
    }
    // Returns a reference into the parsed JSON, valid as long as that JSON lives. An empty array
    // is accepted.
    const json& array(const char* key) {
        require(key);
        const json& v = raw(key);
        if (!v.is_array()) fail(key, std::string("expected an array, got ") + kindName(v));
        if (v.size() > kMaxEntries) fail(key, "more than " + std::to_string(kMaxEntries) + " entries");
        return v;
    }
    // Gives array members an indexed path, such as "districts[2]", so their errors read
    // "districts[2].area".
    Reader element(const char* key, const json& v, size_t i) const {
        return Reader(v, at(key) + "[" + std::to_string(i) + "]", file_);
    }

    // Every key of the object must have been read.
    void finish() const {
        // Call this after the last read, or valid keys are reported as unknown. It stops at the
        // first leftover key, and nothing calls it automatically: a Reader that is never finished
        // accepts stray keys.
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!used_.count(it.key())) fail(it.key(), "unknown field");
    }

private:
    const json& j_;
    std::string path_;
    const std::string& file_;
    std::set<std::string> used_;
};

// Matching is exact and case-sensitive. The Reader is passed only to report the error, and since
// fail never returns, no return value is needed after the loop. A new style needs both a table row
// and a mention in the message.
DistrictStyle styleNamed(Reader& r, const std::string& s) {
    static const std::pair<const char*, DistrictStyle> names[] = {{"offices", DistrictStyle::Offices},
                                                                   {"apartments", DistrictStyle::Apartments},
                                                                   {"houses", DistrictStyle::Houses},
                                                                   {"industrial", DistrictStyle::Industrial},
                                                                   {"park", DistrictStyle::Park},
                                                                   {"oldtown", DistrictStyle::OldTown}};
    for (auto& [name, style] : names)
        if (s == name) return style;
    r.fail("style", "unknown style \"" + s + "\" (offices, apartments, houses, industrial, park, oldtown)");
}

CityDistrict readDistrict(Reader r) {
    CityDistrict d;
    d.name = r.string("name");
    auto a = r.numbers<4>("area");
    // Equal edges are refused as well, so a district always has some width and depth.
    if (a[0] >= a[2] || a[1] >= a[3]) r.fail("area", "expected [minX, minZ, maxX, maxZ] with min below max");
    d.area = {a[0], a[1], a[2], a[3]};
    d.style = styleNamed(r, r.string("style"));
    d.density = r.fraction("density", d.density);
    if (r.has("height")) {
        auto h = r.numbers<2>("height");
        // [3, 3] passes and gives one fixed height; [2, 10] and [12, 9] fail.
        if (h[0] < 3.0f || h[1] < h[0]) r.fail("height", "expected [min, max] with 3 <= min <= max");
        d.height = {h[0], h[1]};
    }
    d.palette = r.colors("palette");
    if (d.palette.empty() && d.style != DistrictStyle::Park) r.fail("palette", "needs at least one colour");
    d.roof = r.color("roof", d.roof);
    d.streetTrees = r.boolean("streetTrees", d.streetTrees);
    r.finish();
    return d;
}

CityLandmark readLandmark(Reader r) {
    CityLandmark l;
    l.name = r.string("name");
    l.kind = r.string("kind");
    const auto& kinds = cityLandmarkKinds();
    if (std::find(kinds.begin(), kinds.end(), l.kind) == kinds.end()) r.fail("kind", "unknown kind \"" + l.kind + "\"");
    auto p = r.numbers<3>("position");
    l.position = {p[0], p[1], p[2]};
    if (r.has("size")) {
        auto s = r.numbers<3>("size");
        // Height may be 0, for a flat landmark, but the footprint may not.
        if (s[0] <= 0 || s[1] < 0 || s[2] <= 0) r.fail("size", "expected [width, height, depth] with width and depth above 0");
        l.size = {s[0], s[1], s[2]};
    }
    float facing = r.number("facing", 0.0f);
    // The cast is in range because number limits the value to 10000 either way. Converting back
    // exposes fractions: 90.5 becomes 90, which differs, and is refused. So are -90 and 360, since
    // angles are not wrapped.
    int f = static_cast<int>(facing);
    if (static_cast<float>(f) != facing || (f != 0 && f != 90 && f != 180 && f != 270))
        r.fail("facing", "must be 0, 90, 180 or 270");
    l.facing = f;
    // Recorded separately because color falls back to the default, after which a colour given in
    // the file could not be told from one that was not.
    l.hasColor = r.has("color");
    l.color = r.color("color", l.color);
    if (r.has("points")) {
        // The keys are names chosen by the designer, so there is no fixed set for finish to check;
        // this object is walked directly instead of through a Reader.
        const json& pts = r.raw("points");
        if (!pts.is_object()) r.fail("points", std::string("expected an object of named points, got ") + kindName(pts));
        if (pts.size() > kMaxEntries) r.fail("points", "more than " + std::to_string(kMaxEntries) + " points");
        for (auto it = pts.begin(); it != pts.end(); ++it) {
            auto v = r.numbersAt<3>(it.value(), r.at("points") + "." + it.key());
            l.points.emplace_back(it.key(), glm::vec3(v[0], v[1], v[2]));
        }
    }
    r.finish();
    return l;
}

} // namespace

CityLayout CityLayout::parse(const json& j, const std::string& file) {
    CityLayout c;
    Reader root(j, "", file);
    if (root.has("seed")) {
        const json& s = root.raw("seed");
        // A number written as 1.0 is refused because it is not an integer type. An unsigned value
        // too large for int64_t turns negative in the conversion and is caught by the first
        // comparison.
        if (!s.is_number_integer() || s.get<int64_t>() < 0 || s.get<int64_t>() > 0xffffffffLL)
            root.fail("seed", "expected a whole number from 0 to 4294967295");
        c.seed = static_cast<uint32_t>(s.get<int64_t>());
    }
    {
        Reader g = root.object("grid");
        c.grid.min = g.number("min");
        c.grid.max = g.number("max");
        c.grid.spacing = g.positive("spacing", c.grid.spacing);
        c.grid.roadWidth = g.positive("roadWidth", c.grid.roadWidth);
        c.grid.pavementWidth = g.positive("pavementWidth", c.grid.pavementWidth);
        if (c.grid.max <= c.grid.min) g.fail("max", "must be above min");
        // Blocks per side: from -400 to 400 at 80 m gives 800 / 80 = 10. The small tolerance
        // absorbs float rounding, while a spacing of 75 gives 10.67 and fails.
        float lines = (c.grid.max - c.grid.min) / c.grid.spacing;
        if (std::abs(lines - std::round(lines)) > 1e-3f) g.fail("spacing", "must divide max - min into whole blocks");
        if (lines > kMaxGridLines) g.fail("spacing", "makes more than " + shown(kMaxGridLines) + " blocks a side");
        // With a 14 m road and 3 m pavements the spacing must be at least 14 + 6 + 12 = 32 m.
        if (c.grid.spacing < c.grid.roadWidth + 2 * c.grid.pavementWidth + 12)
            g.fail("spacing", "leaves blocks under 12 m between pavements");
        g.finish();
    }
    {
        Reader r = root.object("ringRoad");
        c.ringDistance = r.number("distance");
        // Measured from the grid edge farthest from the centre. For a grid from -400 to 400, a 14
        // m road and 3 m pavements, the least distance is 400 + 14 + 6 + 6 = 426.
        if (c.ringDistance < std::max(std::abs(c.grid.min), std::abs(c.grid.max)) + c.grid.roadWidth + 2 * c.grid.pavementWidth + 6)
            r.fail("distance", "must lie outside the grid with room for a pavement between");
        r.finish();
    }
    {
        Reader r = root.object("river");
        c.river.south = r.number("south");
        c.river.north = r.number("north");
        // Also catches south and north given the wrong way round, as the difference is then
        // negative.
        if (c.river.north - c.river.south < 8) r.fail("north", "must be at least 8 m north of south");
        c.river.waterLevel = r.number("waterLevel", c.river.waterLevel);
        c.river.bedLevel = r.number("bedLevel", c.river.bedLevel);
        if (c.river.waterLevel >= 0 || c.river.bedLevel >= c.river.waterLevel)
            r.fail("bedLevel", "expected bedLevel < waterLevel < 0");
        c.river.bridgeDeck = r.positive("bridgeDeck", c.river.bridgeDeck);
        c.river.rampLength = r.positive("rampLength", c.river.rampLength);
        r.finish();
    }
    {
        Reader r = root.object("sea");
        c.sea.coast = r.number("coast");
        // West is negative, and the ring road must be read first: at distance 440 with a 14 m road
        // the coast may be at most -454.
        if (c.sea.coast > -c.ringDistance - c.grid.roadWidth) r.fail("coast", "must lie west of the ring road");
        c.sea.waterLevel = r.number("waterLevel", c.sea.waterLevel);
        c.sea.bedLevel = r.number("bedLevel", c.sea.bedLevel);
        if (c.sea.waterLevel >= 0 || c.sea.bedLevel >= c.sea.waterLevel) r.fail("bedLevel", "expected bedLevel < waterLevel < 0");
        r.finish();
    }
    if (root.has("ground")) {
        Reader r = root.object("ground");
        c.groundExtent = r.positive("extent", c.groundExtent);
        if (c.groundExtent < c.ringDistance + 100) r.fail("extent", "must reach at least 100 m past the ring road");
        r.finish();
    }
    if (root.has("streets")) {
        Reader r = root.object("streets");
        c.streets.lightSpacing = r.between("lightSpacing", c.streets.lightSpacing, 5, 1000);
        c.streets.treeSpacing = r.between("treeSpacing", c.streets.treeSpacing, 4, 1000);
        c.streets.parkedCarChance = r.fraction("parkedCarChance", c.streets.parkedCarChance);
        c.streets.carColors = r.colors("carColors");
        r.finish();
    }
    // Placed after the optional block so it covers a missing "streets", a missing "carColors" and
    // an empty list alike.
    if (c.streets.carColors.empty()) c.streets.carColors = {{0.85f, 0.25f, 0.2f, 1.0f}, {0.92f, 0.92f, 0.94f, 1.0f}};
    {
        const json& ds = root.array("districts");
        for (size_t i = 0; i < ds.size(); ++i) c.districts.push_back(readDistrict(root.element("districts", ds[i], i)));
    }
    {
        const json& ls = root.array("landmarks");
        // Landmarks are looked up by name and the first match wins, so a second one with the same
        // name could never be found.
        std::set<std::string> names;
        for (size_t i = 0; i < ls.size(); ++i) {
            c.landmarks.push_back(readLandmark(root.element("landmarks", ls[i], i)));
            if (!names.insert(c.landmarks.back().name).second)
                throw CityLayoutError(file, "landmarks[" + std::to_string(i) + "].name",
                                      "\"" + c.landmarks.back().name + "\" is used twice");
        }
    }
    if (root.has("clearways")) {
        const json& cs = root.array("clearways");
        if (cs.size() > kMaxEntries) throw CityLayoutError(file, "clearways", "more than " + std::to_string(kMaxEntries) + " entries");
        for (size_t i = 0; i < cs.size(); ++i) {
            const std::string where = "clearways[" + std::to_string(i) + "]";
            auto a = root.numbersAt<4>(cs[i], where);
            if (a[0] >= a[2] || a[1] >= a[3]) throw CityLayoutError(file, where, "expected [minX, minZ, maxX, maxZ] with min below max");
            c.clearways.emplace_back(a[0], a[1], a[2], a[3]);
        }
    }
    // Must stay last: each top-level section counts as known only once it has been read above.
    root.finish();
    return c;
}

CityLayout CityLayout::parseText(const std::string& text, const std::string& file) {
    json j;
    try {
        JsonLimits limits;
        limits.comments = true;
        limits.maxDepth = 32;
        j = parseJsonFile(text, "", limits);
    } catch (const JsonFileError& e) {
        // The text has no fields yet at this stage, so the line number goes into the detail and
        // the field stays empty.
        throw CityLayoutError(file, "", "line " + std::to_string(e.line()) + ": " + e.detail());
    }
    try {
        return parse(j, file);
    } catch (const CityLayoutError&) {
        // This handler must come before the general one. CityLayoutError is itself a
        // std::exception and would otherwise be wrapped again, losing its field.
        throw;
    } catch (const std::exception& e) {
        // A reader above missed a type check: still name the file rather than end the game.
        throw CityLayoutError(file, "", e.what());
    }
}

CityLayout CityLayout::load(const std::string& assetPath) {
    std::string text;
    try {
        text = Assets::readText(assetPath);
    } catch (const std::exception& e) {
        // Converts read failures as well, so a caller has one error type to handle for reading,
        // syntax and content.
        throw CityLayoutError(Assets::displayName(assetPath), "", e.what());
    }
    return parseText(text, Assets::displayName(assetPath));
}

// Searches in file order with an exact match and returns null when nothing fits. The pointer goes
// into the landmarks vector, so it dies with the layout or when that vector is changed.
const CityLandmark* CityLayout::landmark(const std::string& name) const {
    for (const CityLandmark& l : landmarks)
        if (l.name == name) return &l;
    return nullptr;
}

} // namespace iw::game
