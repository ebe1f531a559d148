#pragma once
#include "engine/core/FieldTraits.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace iw {

enum class WrapMode : uint8_t {
    Once,     // plays to the end, holds the last pose and stops
    Loop,     // starts over at the end
    PingPong, // plays forwards, then backwards, forever
    Clamp,    // holds the last pose and keeps playing (isPlaying stays true)
};

enum class TrackProperty : uint8_t { Position, Rotation, Scale, Active };

// Keys of one property of one object below the clip player. Positions and scales are local
// vectors, rotations local Euler degrees (kept as quaternions), activation a bool that holds
// until the next key.
struct ClipTrack {
    std::string path; // child path from the clip player's object; "" is the object itself
    TrackProperty property = TrackProperty::Position;
    std::vector<float> times;     // ascending
    std::vector<glm::vec3> vecs;  // position and scale keys
    std::vector<glm::quat> quats; // rotation keys
    std::vector<bool> flags;      // activation keys

    glm::vec3 sampleVec(float t) const;
    glm::quat sampleQuat(float t) const;
    bool sampleFlag(float t) const;
};

// At `time` the clip calls an operation: "call" is "Type.operation" on the object at "target"
// (a child path like the tracks', "" for the player's own object, or "/Scene/Path").
struct ClipEvent {
    float time = 0;
    std::string target;
    std::string component;
    std::string method;
    json args = json::array();
};

struct AnimationClip {
    std::string name;
    float length = 0; // seconds at speed 1; defaults to the last key or event
    float speed = 1;
    WrapMode wrap = WrapMode::Once;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events; // sorted by time

    // Reads one clip object; throws FieldError naming the offending entry.
    static AnimationClip fromJson(const json& j);
};

// The clips of a player, as written in a scene: each entry is a clip object, or the path of a
// clip file under the assets folder ("anim/robot.json") holding one clip or {"clips": [...]}.
struct ClipSet {
    std::vector<AnimationClip> clips;
    static std::vector<AnimationClip> loadFile(const std::string& assetPath);
};

template <>
struct FieldTraits<ClipSet> {
    static constexpr const char* name = "clips";
    static void read(ClipSet& v, const json& j, FieldContext*);
    static json write(const ClipSet& v);
};

template <>
struct FieldTraits<WrapMode> {
    static constexpr const char* name = "wrap mode";
    static void read(WrapMode& v, const json& j, FieldContext*);
    static json write(const WrapMode& v);
};

} // namespace iw
