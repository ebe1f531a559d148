/*
 * Turns the bytes of a binary glTF file into a flat list of nodes, their draws, and animation
 * clips. parseGlb splits the file into its JSON and binary chunks, walks the scene from its roots,
 * building meshes and materials the first time a node needs them, and reads the animations last
 * because they rely on the node indices and paths set by that walk. Every position, normal and
 * rotation is mirrored in X on the way in, so new geometric data must get the same treatment. Bad
 * input ends in a ModelError that names the file. load keeps finished models in a cache shared by
 * all callers.
 */
#include "engine/model/ModelData.h"

#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

namespace iw {

namespace {

using nlohmann::json;

// memcpy is used because the offset need not be aligned. There is no range check here: the caller
// makes sure that four bytes exist at `at`.
uint32_t u32(std::string_view b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// glTF colours are linear; the engine's shading works on display values.
float toDisplay(float c) { return std::pow(std::max(c, 0.0f), 1.0f / 2.2f); }

// Typed access to the parsed document and its binary chunk. It only refers to the JSON, the bytes
// and the name, so all three must outlive it.
struct Reader {
    const json& doc;
    std::string_view bin;
    const std::string& name;

    [[noreturn]] void fail(const std::string& what) const { throw ModelError(name + ": " + what); }

    const json& at(const char* list, size_t i) const {
        if (!doc.contains(list) || !doc[list].is_array() || i >= doc[list].size())
            fail(std::string(list) + " " + std::to_string(i) + " does not exist");
        return doc[list][i];
    }

    // The floats (or integers, for indices) of an accessor, `width` components per element.
    std::vector<float> floats(size_t accessor, int width) const {
        const json& a = at("accessors", accessor);
        const std::string type = a.value("type", "");
        const int comps = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 0;
        // The component count is part of the contract: callers index the result in steps of
        // `width`, so a VEC4 where a VEC3 is expected must stop here.
        if (comps != width) fail("accessor " + std::to_string(accessor) + " is " + type + ", expected " + std::to_string(width) + " components");
        const int ct = a.value("componentType", 0);
        const size_t csize = ct == 5126 || ct == 5125 ? 4 : ct == 5123 || ct == 5122 ? 2 : ct == 5121 || ct == 5120 ? 1 : 0;
        if (!csize) fail("accessor " + std::to_string(accessor) + " has an unknown component type");
        const size_t count = a.value("count", size_t{0});
        std::vector<float> out(count * static_cast<size_t>(width), 0.0f);
        if (!a.contains("bufferView")) return out; // all zeros, as the format says
        const json& view = at("bufferViews", a["bufferView"].get<size_t>());
        if (view.value("buffer", 0) != 0) fail("only the file's own buffer is read");
        const size_t elem = csize * static_cast<size_t>(width);
        // A missing or zero stride means tightly packed elements; otherwise elements sit `stride`
        // bytes apart with other data in between.
        const size_t stride = view.value("byteStride", size_t{0}) ? view.value("byteStride", size_t{0}) : elem;
        const size_t start = view.value("byteOffset", size_t{0}) + a.value("byteOffset", size_t{0});
        const size_t viewEnd = view.value("byteOffset", size_t{0}) + view.value("byteLength", size_t{0});
        // The last element needs only its own size, not a full stride. Three VEC3 floats with
        // stride 16 end at start + 2 * 16 + 12 = start + 44. An accessor with no elements reads
        // nothing and skips the test.
        if (count && (stride < elem || viewEnd > bin.size() || start + (count - 1) * stride + elem > viewEnd))
            fail("accessor " + std::to_string(accessor) + " runs past its buffer");
        // Normalized integers map to 0..1 or -1..1: a byte of 255 becomes 1.0. The signed minimum
        // would land just below -1 (-32768 / 32767), hence the clamp.
        const bool normalized = a.value("normalized", false);
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < width; ++c) {
                const char* p = bin.data() + start + i * stride + static_cast<size_t>(c) * csize;
                float v = 0;
                switch (ct) {
                case 5126: std::memcpy(&v, p, 4); break;
                case 5125: { uint32_t x; std::memcpy(&x, p, 4); v = static_cast<float>(x); break; }
                case 5123: { uint16_t x; std::memcpy(&x, p, 2); v = normalized ? x / 65535.0f : x; break; }
                case 5122: { int16_t x; std::memcpy(&x, p, 2); v = normalized ? std::max(x / 32767.0f, -1.0f) : x; break; }
                case 5121: { uint8_t x; std::memcpy(&x, p, 1); v = normalized ? x / 255.0f : x; break; }
                case 5120: { int8_t x; std::memcpy(&x, p, 1); v = normalized ? std::max(x / 127.0f, -1.0f) : x; break; }
                }
                out[i * static_cast<size_t>(width) + static_cast<size_t>(c)] = v;
            }
        return out;
    }

    // Going through floats() first gives the count and the bounds checks. A float holds whole
    // numbers exactly only up to 16777216, so 16777217 would come back as its neighbour; 8-bit and
    // 16-bit indices fit and are simply converted back.
    std::vector<uint32_t> indices(size_t accessor) const {
        const json& a = at("accessors", accessor);
        const int ct = a.value("componentType", 0);
        if (ct != 5125 && ct != 5123 && ct != 5121) fail("indices must be unsigned integers");
        std::vector<float> f = floats(accessor, 1);
        if (ct == 5125) {
            // 32-bit indices do not survive a float: read them again exactly.
            const json& view = at("bufferViews", a["bufferView"].get<size_t>());
            const size_t start = view.value("byteOffset", size_t{0}) + a.value("byteOffset", size_t{0});
            std::vector<uint32_t> out(f.size());
            for (size_t i = 0; i < out.size(); ++i) out[i] = u32(bin, start + i * 4);
            return out;
        }
        return {f.begin(), f.end()};
    }

    // `made` is the cache for one file, indexed by glTF material number, with null for those not
    // built yet. Primitives that name the same material therefore share one object.
    std::shared_ptr<Material> material(size_t i, std::vector<std::shared_ptr<Material>>& made) const {
        if (made.size() <= i) made.resize(i + 1);
        if (made[i]) return made[i];
        const json& m = at("materials", i);
        auto out = std::make_shared<Material>();
        out->name = m.value("name", "material" + std::to_string(i));
        json pbr = m.value("pbrMetallicRoughness", json::object());
        json base = pbr.value("baseColorFactor", json::array({1, 1, 1, 1}));
        if (!base.is_array() || base.size() != 4) fail("material " + out->name + ": baseColorFactor needs four numbers");
        // Alpha is coverage rather than a colour, so it skips the display conversion.
        out->color = Color{toDisplay(base[0].get<float>()), toDisplay(base[1].get<float>()), toDisplay(base[2].get<float>()), base[3].get<float>()};
        json em = m.value("emissiveFactor", json::array({0, 0, 0}));
        float strength = 1.0f;
        if (m.contains("extensions") && m["extensions"].contains("KHR_materials_emissive_strength"))
            strength = m["extensions"]["KHR_materials_emissive_strength"].value("emissiveStrength", 1.0f);
        // The strength multiplies the converted colour and is capped: with a strength of 5, k is
        // 1.6, and all three channels scale alike, which keeps their ratio.
        if (em.is_array() && em.size() == 3) {
            // Strong glows stay bright but keep their hue.
            const float k = std::min(strength, 1.6f);
            out->emission = Color{toDisplay(em[0].get<float>()) * k, toDisplay(em[1].get<float>()) * k, toDisplay(em[2].get<float>()) * k, 1.0f};
        }
        // Only BLEND counts as transparent; a MASK material is treated like an opaque one.
        out->transparent = m.value("alphaMode", "OPAQUE") == "BLEND";
        made[i] = out;
        return out;
    }
};

} // namespace

ModelData ModelData::parseGlb(std::string_view b, const std::string& name) {
    auto fail = [&](const std::string& what) -> void { throw ModelError(name + ": " + what); };
    // 20 bytes are the 12-byte file header plus one 8-byte chunk header. The size test comes first
    // so that the header reads after it stay in range.
    if (b.size() < 20 || u32(b, 0) != 0x46546C67u) fail("not a binary glTF file");
    if (u32(b, 4) != 2) fail("glTF version " + std::to_string(u32(b, 4)) + " (2 is read)");
    // The smaller of the declared and the real length bounds the walk, so bytes after the declared
    // end are ignored and a too large declaration cannot lead past the data.
    const size_t total = std::min<size_t>(u32(b, 8), b.size());
    std::string_view jsonText, bin;
    for (size_t at = 12; at + 8 <= total;) {
        const size_t len = u32(b, at), type = u32(b, at + 4);
        // The loop condition guarantees at + 8 <= total, so this subtraction cannot wrap around.
        if (len > total - at - 8) fail("chunk runs past the end of the file");
        // The first chunk of each kind counts; later ones and unknown types are stepped over.
        if (type == 0x4E4F534Au && jsonText.empty()) jsonText = b.substr(at + 8, len);
        else if (type == 0x004E4942u && bin.empty()) bin = b.substr(at + 8, len);
        // Chunks start on four-byte boundaries, so the length is rounded up: a length of 5
        // advances by 8 + 8 = 16.
        at += 8 + ((len + 3) & ~size_t{3});
    }
    if (jsonText.empty()) fail("no JSON chunk");
    json doc;
    try {
        doc = parseJsonFile(jsonText, name); // the game's one reader: depth, size and number limits
    } catch (const JsonFileError& e) {
        fail("JSON does not parse: " + std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.detail());
    }

    ModelData out;
    try {
        Reader r{doc, bin, name};
        std::vector<std::shared_ptr<Material>> materials;
        std::map<size_t, std::vector<Draw>> meshes;
        // Builds a mesh's draws once and hands out a reference into the map, which stays valid as
        // later meshes are inserted. Nodes that use the same mesh copy the list but share its
        // vertex data. A mesh that no visited node uses is never read.
        auto meshDraws = [&](size_t mi) -> const std::vector<Draw>& {
            auto it = meshes.find(mi);
            if (it != meshes.end()) return it->second;
            std::vector<Draw> draws;
            const json& m = r.at("meshes", mi);
            for (const json& prim : m.value("primitives", json::array())) {
                if (prim.value("mode", 4) != 4) continue; // triangles only
                const json& attrs = prim.at("attributes");
                if (!attrs.contains("POSITION")) r.fail("a primitive of mesh " + std::to_string(mi) + " has no positions");
                auto mesh = std::make_shared<Mesh>();
                std::vector<float> pos = r.floats(attrs["POSITION"].get<size_t>(), 3);
                std::vector<float> nrm = attrs.contains("NORMAL") ? r.floats(attrs["NORMAL"].get<size_t>(), 3) : std::vector<float>{};
                std::vector<float> uv = attrs.contains("TEXCOORD_0") ? r.floats(attrs["TEXCOORD_0"].get<size_t>(), 2) : std::vector<float>{};
                const size_t n = pos.size() / 3;
                // The loop below indexes all three arrays by vertex, so optional attributes must
                // match the positions in count. An absent one leaves the Vertex default in place.
                if (!nrm.empty() && nrm.size() != pos.size()) r.fail("normals and positions differ in count");
                if (!uv.empty() && uv.size() / 2 != n) r.fail("texture coordinates and positions differ in count");
                mesh->vertices.resize(n);
                for (size_t i = 0; i < n; ++i) {
                    Vertex& v = mesh->vertices[i];
                    // Negating X changes handedness. Normals, node translations and rotations, and
                    // animation keys below do the same; if one were left out, parts would separate
                    // or turn the wrong way.
                    v.position = {-pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
                    if (!nrm.empty()) v.normal = {-nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]};
                    if (!uv.empty()) v.uv = {uv[i * 2], uv[i * 2 + 1]};
                }
                if (prim.contains("indices")) {
                    mesh->indices = r.indices(prim["indices"].get<size_t>());
                } else {
                    // Without an index list the vertices are drawn in file order, so the indices
                    // are 0, 1, 2 and so on.
                    mesh->indices.resize(n);
                    for (size_t i = 0; i < n; ++i) mesh->indices[i] = static_cast<uint32_t>(i);
                }
                if (mesh->indices.size() % 3) r.fail("mesh " + std::to_string(mi) + " has a broken triangle list");
                // Checked once here, so code that uses the mesh can index its vertices directly.
                for (uint32_t i : mesh->indices)
                    if (i >= n) r.fail("mesh " + std::to_string(mi) + " indexes past its vertices");
                // Mirroring X turns glTF's counter-clockwise fronts into the engine's clockwise ones.
                mesh->recalculateBounds();
                Draw d{mesh, prim.contains("material") ? r.material(prim["material"].get<size_t>(), materials) : nullptr};
                // A primitive without a material gets a default one of its own, so a draw's
                // material is never null.
                if (!d.material) d.material = std::make_shared<Material>();
                draws.push_back(std::move(d));
            }
            return meshes[mi] = std::move(draws);
        };

        // -1 marks a node not reached yet. It serves both to detect repeats during the walk and to
        // drop animation channels afterwards.
        std::vector<int> nodeIndex; // glTF node -> ours
        const size_t nodeCount = doc.contains("nodes") ? doc["nodes"].size() : 0;
        nodeIndex.assign(nodeCount, -1);
        // Depth-first walk that appends a node before its children, so a parent's index is always
        // lower than its child's and its path is ready when the child needs it.
        std::function<void(size_t, int, int)> visit = [&](size_t gi, int parent, int depth) {
            if (gi >= nodeCount) r.fail("node " + std::to_string(gi) + " does not exist");
            // Any second visit is refused, so a node listed under two parents fails as well as a
            // true cycle. The depth limit bounds the recursion and reports the same message.
            if (nodeIndex[gi] >= 0 || depth > 64) r.fail("node " + std::to_string(gi) + " is reached twice (a cycle)");
            const json& g = doc["nodes"][gi];
            Node n;
            n.name = g.value("name", "node" + std::to_string(gi));
            n.parent = parent;
            n.path = parent < 0 ? n.name : out.nodes[static_cast<size_t>(parent)].path + "/" + n.name;
            if (g.contains("matrix")) r.fail("node " + n.name + ": matrices are not read, only TRS");
            if (g.contains("translation")) {
                auto t = g["translation"];
                n.position = {-t.at(0).get<float>(), t.at(1).get<float>(), t.at(2).get<float>()};
            }
            if (g.contains("rotation")) {
                auto q = g["rotation"];
                // glTF stores x, y, z, w while the glm constructor takes w first. Under the X
                // mirror a turn about X stays the same and turns about Y and Z reverse, hence the
                // two minus signs: 90 degrees about Y becomes -90.
                n.rotation = glm::normalize(glm::quat(q.at(3).get<float>(), q.at(0).get<float>(), -q.at(1).get<float>(), -q.at(2).get<float>()));
            }
            if (g.contains("scale")) {
                auto s = g["scale"];
                // Scale has no direction along its axis, so mirroring leaves it unchanged.
                n.scale = {s.at(0).get<float>(), s.at(1).get<float>(), s.at(2).get<float>()};
            }
            if (g.contains("mesh")) n.draws = meshDraws(g["mesh"].get<size_t>());
            // Totals count uses, not distinct meshes: a mesh placed on two nodes adds its
            // triangles twice.
            for (const Draw& d : n.draws) {
                out.triangles += d.mesh->triangleCount();
                ++out.draws;
            }
            // Set before descending, so a child that points back to this node is caught. From here
            // on the node is known by index, since the recursion may reallocate the vector.
            nodeIndex[gi] = static_cast<int>(out.nodes.size());
            out.nodes.push_back(std::move(n));
            const int self = nodeIndex[gi];
            for (const json& c : g.value("children", json::array())) visit(c.get<size_t>(), self, depth + 1);
        };
        // With no scenes this stays null and iterates as empty, giving a model without nodes and,
        // as a result, without clips.
        json roots;
        if (doc.contains("scenes") && !doc["scenes"].empty()) roots = doc["scenes"].at(doc.value("scene", 0)).value("nodes", json::array());
        for (const json& root : roots) visit(root.get<size_t>(), -1, 0);

        // Animations: one clip each; channels on nodes outside the scene are dropped.
        struct Channel {
            int node;
            TrackProperty prop;
        };
        for (const json& a : doc.value("animations", json::array())) {
            AnimationClip clip;
            clip.name = a.value("name", "clip" + std::to_string(out.clips.size()));
            clip.wrap = WrapMode::Once;
            // Starts far above any expected key time so that the first track replaces it.
            float start = 1e30f, end = 0;
            const json& samplers = a.at("samplers");
            for (const json& ch : a.value("channels", json::array())) {
                const json& tgt = ch.at("target");
                if (!tgt.contains("node")) continue;
                const size_t gi = tgt["node"].get<size_t>();
                if (gi >= nodeCount || nodeIndex[gi] < 0) continue;
                const std::string path = tgt.value("path", "");
                TrackProperty prop;
                if (path == "translation") prop = TrackProperty::Position;
                else if (path == "rotation") prop = TrackProperty::Rotation;
                else if (path == "scale") prop = TrackProperty::Scale;
                else continue; // morph weights
                const json& s = samplers.at(ch.at("sampler").get<size_t>());
                const std::string interp = s.value("interpolation", "LINEAR");
                std::vector<float> times = r.floats(s.at("input").get<size_t>(), 1);
                const int width = prop == TrackProperty::Rotation ? 4 : 3;
                std::vector<float> values = r.floats(s.at("output").get<size_t>(), width);
                // A cubic key holds three values, so ten rotation keys need 10 * 3 * 4 = 120
                // floats.
                const size_t per = interp == "CUBICSPLINE" ? 3 : 1; // in-tangent, value, out-tangent
                if (values.size() != times.size() * per * static_cast<size_t>(width)) r.fail("animation " + clip.name + ": keys and values differ in count");
                ClipTrack t;
                t.path = out.nodes[static_cast<size_t>(nodeIndex[gi])].path;
                t.property = prop;
                for (size_t k = 0; k < times.size(); ++k) {
                    if (k && times[k] < times[k - 1]) r.fail("animation " + clip.name + ": key times go backwards");
                    // For cubic keys the middle value is taken and the tangents are dropped: key 2
                    // of a position track starts at float (2 * 3 + 1) * 3 = 21.
                    const float* v = values.data() + (k * per + (per == 3 ? 1 : 0)) * static_cast<size_t>(width);
                    t.times.push_back(times[k]);
                    // The same mirroring and component order as for the node transforms, so
                    // animated and resting poses agree.
                    if (prop == TrackProperty::Rotation) t.quats.push_back(glm::normalize(glm::quat(v[3], v[0], -v[1], -v[2])));
                    else if (prop == TrackProperty::Position) t.vecs.push_back({-v[0], v[1], v[2]});
                    else t.vecs.push_back({v[0], v[1], v[2]});
                }
                // Must come before front() and back(), which need at least one key.
                if (t.times.empty()) continue;
                start = std::min(start, t.times.front());
                end = std::max(end, t.times.back());
                clip.tracks.push_back(std::move(t));
            }
            // Clips left without tracks are skipped, which also means `start` holds a real key
            // time below.
            if (clip.tracks.empty()) continue;
            // One shift for the whole clip keeps the tracks in step: with keys from 2.0 to 3.5, a
            // track that begins at 2.5 begins at 0.5 afterwards, and the length is 1.5.
            for (ClipTrack& t : clip.tracks)
                for (float& x : t.times) x -= start; // exporters may start at any frame
            clip.length = end - start;
            out.clips.push_back(std::move(clip));
        }
    } catch (const ModelError&) {
        throw;
    } catch (const json::exception& e) {
        // Wrong types and missing keys in the JSON surface here, so callers have just ModelError
        // to handle for a malformed document.
        throw ModelError(name + ": " + e.what());
    }
    return out;
}

// The lock is held through reading and parsing, so threads asking for the same file parse it once
// and the others wait. Entries stay for the life of the program. If parsing throws, the slot
// remains null and the next call tries again.
std::shared_ptr<const ModelData> ModelData::load(const std::string& assetPath) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const ModelData>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[assetPath];
    if (!slot) {
        std::string bytes;
        try {
            bytes = Assets::readText(assetPath);
        } catch (const std::exception& e) {
            // This destroys what `slot` refers to, so it must not be touched between here and the
            // throw.
            cache.erase(assetPath);
            throw ModelError(e.what());
        }
        auto data = std::make_shared<ModelData>(parseGlb(bytes, Assets::displayName(assetPath)));
        slot = data;
    }
    return slot;
}

} // namespace iw
