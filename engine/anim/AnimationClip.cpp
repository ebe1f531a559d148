/*
 * Turns JSON into animation clips, samples their tracks at a given time and writes clips back to
 * JSON. A list entry is either a clip object, handled by AnimationClip::fromJson, or a path, which
 * ClipSet::loadFile and parseClipFile lead to the same function. Reading checks that key times
 * ascend and that every key has a value, and the samplers index their vectors on the strength of
 * that. Errors travel up as FieldError, with the clip, track and key put in front of the message
 * on the way.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonFile.h"

#include <algorithm>
#include <map>

namespace iw {
namespace {

// Index of the last key at or before t (0 before the first).
size_t keyBefore(const std::vector<float>& times, float t) {
    // upper_bound finds the first key later than t, so the one before it is the last key not later
    // than t. With keys at 0, 1, 1 and 2, t = 1 gives index 2, the second of the equal pair.
    auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
}

float blendFactor(const std::vector<float>& times, size_t i, float t) {
    if (i + 1 >= times.size()) return 0.0f;
    float span = times[i + 1] - times[i];
    return span > 0.0f ? std::clamp((t - times[i]) / span, 0.0f, 1.0f) : 1.0f;
}

const char* propertyName(TrackProperty p) {
    switch (p) {
    case TrackProperty::Position: return "position";
    case TrackProperty::Rotation: return "rotation";
    case TrackProperty::Scale: return "scale";
    case TrackProperty::Active: return "active";
    }
    return "position";
}

// Compares against propertyName, so reading and writing share one spelling. A new enum value must
// be added to this list as well, or it could be written but not read back.
TrackProperty parseProperty(const std::string& s) {
    for (auto p : {TrackProperty::Position, TrackProperty::Rotation, TrackProperty::Scale, TrackProperty::Active})
        if (s == propertyName(p)) return p;
    throw FieldError("unknown track property '" + s + "' (position, rotation, scale or active)");
}

void checkKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    for (auto& [k, v] : j.items())
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }) == allowed.end())
            throw FieldError(where + "unknown key '" + k + "'");
}

ClipTrack readTrack(const json& j, const std::string& where) {
    if (!j.is_object()) throw FieldError(where + "expected a track object, got " + jsonKind(j));
    checkKeys(j, {"path", "property", "keys"}, where);
    ClipTrack t;
    if (j.contains("path")) FieldTraits<std::string>::read(t.path, j["path"], nullptr);
    if (!j.contains("property") || !j["property"].is_string()) throw FieldError(where + "missing \"property\"");
    t.property = parseProperty(j["property"].get<std::string>());
    // An empty key list is refused because the samplers call front() and fromJson calls
    // times.back() without looking.
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        throw FieldError(where + "\"keys\" must be a non-empty list of [time, value]");
    float last = -1.0f;
    const json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        const json& k = keys[i];
        // Every level load reads these keys: the text of a key's place is made only for a message.
        auto at = [&] { return where + "keys[" + std::to_string(i) + "]: "; };
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) throw FieldError(at() + "expected [time, value]");
        float time = k[0].get<float>();
        // Equal times pass, as only a smaller time is refused. Two keys at one time make a step:
        // with 0, 1, 1 and 2 the value runs towards the second key, then goes on from the third.
        if (time < 0.0f || time < last) throw FieldError(at() + "key times must be ascending and not negative");
        last = time;
        t.times.push_back(time);
        try {
            // Each key adds one value to the one vector that belongs to the property, so times[i]
            // and the value at i stay paired. If a value fails to read, the exception discards the
            // whole track.
            if (t.property == TrackProperty::Active) {
                bool b = false;
                FieldTraits<bool>::read(b, k[1], nullptr);
                t.flags.push_back(b);
            } else {
                glm::vec3 v{0.0f};
                FieldTraits<glm::vec3>::read(v, k[1], nullptr);
                if (t.property == TrackProperty::Rotation) t.quats.push_back(Transform::quatFromEuler(v));
                else t.vecs.push_back(v);
            }
        } catch (const FieldError& e) {
            throw FieldError(at() + e.what());
        }
    }
    return t;
}

ClipEvent readEvent(const json& j, const std::string& where) {
    if (!j.is_object()) throw FieldError(where + "expected an event object, got " + jsonKind(j));
    checkKeys(j, {"time", "target", "call", "args"}, where);
    ClipEvent e;
    if (!j.contains("time") || !j["time"].is_number() || j["time"].get<float>() < 0.0f)
        throw FieldError(where + "missing or negative \"time\"");
    e.time = j["time"].get<float>();
    if (j.contains("target")) FieldTraits<std::string>::read(e.target, j["target"], nullptr);
    if (!j.contains("call") || !j["call"].is_string()) throw FieldError(where + "missing \"call\" (\"Type.operation\")");
    std::string call = j["call"].get<std::string>();
    size_t dot = call.find('.');
    // The split is at the first dot: "Door.Open" becomes component "Door" and method "Open", while
    // "Door", ".Open" and "Door." are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
        throw FieldError(where + "\"call\" must be \"Type.operation\", got \"" + call + "\"");
    e.component = call.substr(0, dot);
    e.method = call.substr(dot + 1);
    if (j.contains("args")) {
        if (!j["args"].is_array()) throw FieldError(where + "\"args\" must be a list");
        e.args = j["args"];
    }
    // The component type must be registered before a clip that names it is read. In return a wrong
    // call fails while loading, not when the event is due.
    const TypeInfo* type = TypeRegistry::find(e.component);
    if (!type) throw FieldError(where + "unknown component type '" + e.component + "'");
    const OpInfo* op = type->findOp(e.method);
    if (!op) throw FieldError(where + e.component + " has no operation '" + e.method + "'");
    // Compares the number of arguments, not their types. Without "args" the list is the empty
    // array from ClipEvent, so an operation of arity 0 needs no entry.
    if (op->arity != static_cast<int>(e.args.size()))
        throw FieldError(where + call + " takes " + std::to_string(op->arity) + " argument(s), " +
                         std::to_string(e.args.size()) + " given");
    return e;
}

} // namespace

// Needs at least one key, and a position or scale track, because readTrack leaves vecs empty for
// the others. Outside the keys the nearest end value holds. Keys at 1 and 3 with t = 2 give i = 0,
// f = 0.5 and the midpoint of both values.
glm::vec3 ClipTrack::sampleVec(float t) const {
    size_t i = keyBefore(times, t);
    if (t <= times.front()) return vecs.front();
    float f = blendFactor(times, i, t);
    return i + 1 < vecs.size() ? glm::mix(vecs[i], vecs[i + 1], f) : vecs[i];
}

glm::quat ClipTrack::sampleQuat(float t) const {
    size_t i = keyBefore(times, t);
    if (t <= times.front()) return quats.front();
    float f = blendFactor(times, i, t);
    // Slerp follows the arc between the two rotations; normalising removes rounding error, so the
    // result stays a unit quaternion.
    return i + 1 < quats.size() ? glm::normalize(glm::slerp(quats[i], quats[i + 1], f)) : quats[i];
}

// Nothing is blended: a flag holds until the next key. Before the first key keyBefore returns 0,
// so the first flag already applies there.
bool ClipTrack::sampleFlag(float t) const { return flags[keyBefore(times, t)]; }

AnimationClip AnimationClip::fromJson(const json& j) {
    if (!j.is_object()) throw FieldError("expected a clip object, got " + jsonKind(j));
    checkKeys(j, {"name", "length", "speed", "wrap", "tracks", "events"}, "");
    AnimationClip c;
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw FieldError("a clip needs a \"name\"");
    c.name = j["name"].get<std::string>();
    const std::string where = "clip '" + c.name + "': ";
    try {
        if (j.contains("speed")) FieldTraits<float>::read(c.speed, j["speed"], nullptr);
        if (j.contains("wrap")) FieldTraits<WrapMode>::read(c.wrap, j["wrap"], nullptr);
        if (j.contains("length")) FieldTraits<float>::read(c.length, j["length"], nullptr);
    } catch (const FieldError& e) {
        throw FieldError(where + e.what());
    }
    if (c.speed < 0.0f) throw FieldError(where + "speed cannot be negative");
    float lastKey = 0.0f;
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) throw FieldError(where + "\"tracks\" must be a list");
        for (size_t i = 0; i < j["tracks"].size(); ++i) {
            c.tracks.push_back(readTrack(j["tracks"][i], where + "tracks[" + std::to_string(i) + "]: "));
            lastKey = std::max(lastKey, c.tracks.back().times.back());
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) throw FieldError(where + "\"events\" must be a list");
        for (size_t i = 0; i < j["events"].size(); ++i) {
            c.events.push_back(readEvent(j["events"][i], where + "events[" + std::to_string(i) + "]: "));
            lastKey = std::max(lastKey, c.events.back().time);
        }
        // The sort is stable, so events with the same time keep the order in which they are
        // written.
        std::stable_sort(c.events.begin(), c.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }
    // Has to follow the tracks and events, since lastKey is complete only then. A last key at 1.5
    // and an event at 2 give a length of 2. A given length wins even over later keys, but events
    // past it are refused below.
    if (!j.contains("length")) c.length = lastKey;
    if (c.length < 0.0f) throw FieldError(where + "length cannot be negative");
    for (auto& e : c.events)
        if (e.time > c.length) throw FieldError(where + "an event at " + std::to_string(e.time) + " s lies past the clip's end");
    return c;
}

namespace {
std::vector<AnimationClip> parseClipFile(const std::string& text, const std::string& assetPath) {
    json j;
    try {
        j = parseJsonFile(text, Assets::displayName(assetPath));
    } catch (const JsonFileError& e) {
        throw FieldError(std::string("clip file ") + e.what());
    } catch (const AssetError& e) {
        throw FieldError(e.what());
    }
    std::vector<AnimationClip> out;
    try {
        if (j.is_object() && j.contains("clips")) {
            if (!j["clips"].is_array()) throw FieldError("\"clips\" must be a list");
            for (auto& c : j["clips"]) out.push_back(AnimationClip::fromJson(c));
        } else {
            out.push_back(AnimationClip::fromJson(j));
        }
    } catch (const std::exception& e) {
        throw FieldError(Assets::displayName(assetPath) + ": " + e.what());
    }
    return out;
}
} // namespace

std::vector<AnimationClip> ClipSet::loadFile(const std::string& assetPath) {
    std::string text;
    try {
        text = Assets::readText(assetPath);
    } catch (const AssetError& e) {
        throw FieldError(e.what());
    }
    // Clip files are read once per content: every load of a level reads the same ones again.
    struct Parsed {
        std::string text;
        std::vector<AnimationClip> clips;
    };
    static std::map<std::string, Parsed> cache;
    const std::string key = Assets::resolve(assetPath).lexically_normal().string();
    // The text is fetched on every call and compared with the stored one, so an edited file is
    // parsed again and a hit saves just the parsing. Clips are returned by value, so a caller may
    // change its copy without touching the cache.
    if (auto it = cache.find(key); it != cache.end() && it->second.text == text) return it->second.clips;
    std::vector<AnimationClip> out = parseClipFile(text, assetPath);
    // Reached only when parsing succeeded, so a file with an error is parsed and reported again at
    // the next load.
    cache[key] = {std::move(text), out};
    return out;
}


void FieldTraits<ClipSet>::read(ClipSet& v, const json& j, FieldContext*) {
    if (!j.is_array()) throw FieldError("expected a list of clips or clip files, got " + jsonKind(j));
    v.clips.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        // Adds the entry's index, which gives messages like "[0]: clip 'walk': tracks[1]: keys[2]:
        // expected [time, value]".
        try {
            if (j[i].is_string()) {
                auto more = ClipSet::loadFile(j[i].get<std::string>());
                v.clips.insert(v.clips.end(), more.begin(), more.end());
            } else {
                v.clips.push_back(AnimationClip::fromJson(j[i]));
            }
        } catch (const FieldError& e) {
            throw FieldError("[" + std::to_string(i) + "]: " + e.what());
        }
    }
    // Runs over the merged list, so a name shared by two files is refused, and so is the same file
    // listed twice.
    for (size_t a = 0; a < v.clips.size(); ++a)
        for (size_t b = a + 1; b < v.clips.size(); ++b)
            if (v.clips[a].name == v.clips[b].name) throw FieldError("two clips are named '" + v.clips[a].name + "'");
}

// Writes the keys that fromJson accepts. Clips that came from a file are written out in full,
// since the set keeps no path.
json FieldTraits<ClipSet>::write(const ClipSet& v) {
    json out = json::array();
    for (const AnimationClip& c : v.clips) {
        json clip = {{"name", c.name}, {"length", c.length}, {"speed", c.speed}, {"wrap", FieldTraits<WrapMode>::write(c.wrap)}};
        json tracks = json::array();
        for (const ClipTrack& t : c.tracks) {
            json keys = json::array();
            for (size_t i = 0; i < t.times.size(); ++i) {
                json value;
                switch (t.property) {
                case TrackProperty::Active: value = static_cast<bool>(t.flags[i]); break;
                case TrackProperty::Rotation: value = FieldTraits<glm::vec3>::write(Transform::eulerFromQuat(t.quats[i])); break;
                default: value = FieldTraits<glm::vec3>::write(t.vecs[i]); break;
                }
                keys.push_back(json::array({t.times[i], value}));
            }
            tracks.push_back({{"path", t.path}, {"property", propertyName(t.property)}, {"keys", keys}});
        }
        clip["tracks"] = tracks;
        json events = json::array();
        for (const ClipEvent& e : c.events)
            events.push_back({{"time", e.time}, {"target", e.target}, {"call", e.component + "." + e.method}, {"args", e.args}});
        clip["events"] = events;
        out.push_back(clip);
    }
    return out;
}

void FieldTraits<WrapMode>::read(WrapMode& v, const json& j, FieldContext*) {
    if (!j.is_string()) throw FieldError("expected a wrap mode (once, loop, pingPong, clamp), got " + jsonKind(j));
    std::string s = j.get<std::string>();
    // Lower-casing lets "pingPong" and "PingPong" match alike. The unsigned char parameter
    // matters: std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (s == "once") v = WrapMode::Once;
    else if (s == "loop") v = WrapMode::Loop;
    else if (s == "pingpong") v = WrapMode::PingPong;
    else if (s == "clamp" || s == "clampforever") v = WrapMode::Clamp;
    else throw FieldError("unknown wrap mode '" + j.get<std::string>() + "' (once, loop, pingPong, clamp)");
}

json FieldTraits<WrapMode>::write(const WrapMode& v) {
    switch (v) {
    case WrapMode::Loop: return "loop";
    case WrapMode::PingPong: return "pingPong";
    case WrapMode::Clamp: return "clamp";
    default: return "once";
    }
}

} // namespace iw
