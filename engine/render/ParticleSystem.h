#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace iw {

struct Particle {
    glm::vec3 position{0.0f}; // world space, or the emitter's space when not worldSpace
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
};

// Camera-facing particles simulated on game time (they freeze with the time scale at 0).
// Enabling the object plays it when playOnAwake is set; disabling clears it. A preset fills
// every field a designer left at its default, so "preset": "fire" with a "size" still works.
class ParticleSystem : public Component {
public:
    enum Shape { Point = 0, Sphere = 1, Cone = 2, Box = 3 };

    std::string preset;
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    bool worldSpace = true;  // emitted particles stay where they were born when the emitter moves
    glm::vec2 lifetime{1.0f, 1.0f};  // min, max seconds
    glm::vec2 speed{2.0f, 2.0f};
    glm::vec2 size{0.5f, 0.5f};
    glm::vec2 sizeOverLife{1.0f, 1.0f}; // multipliers at birth and at death
    Color colorStart = Color::white();
    Color colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    float rateOverTime = 10.0f;
    std::vector<glm::vec2> bursts;      // (time in the cycle, count)
    int shape = Cone;
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; // emission axis in the emitter's space
    float shapeRadius = 0.1f;
    float coneAngle = 25.0f;            // degrees around the forward axis
    glm::vec3 boxSize{1.0f};
    float gravity = 0.0f;               // multiples of 9.81 m/s² downwards
    float drag = 0.0f;                  // per second
    bool additive = false;
    float stretch = 0.0f;               // > 0 stretches along the velocity (tracers, sparks)
    int maxParticles = 1000;
    int seed = 0;                       // 0: a different sequence per system

    void play();
    // Stops emitting; live particles run out (or vanish with clear).
    void stop(bool clear = false);
    void clear() { particles_.clear(); }
    // Exactly `count` (up to maxParticles); the rate and bursts follow the graphics settings'
    // particle density, an explicit emit does not.
    void emit(int count);
    void setEmissionEnabled(bool on) { emitting_ = on; }
    bool isEmitting() const { return emitting_ && playing_; }
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // The colour and size of a particle now.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;

    // Sets every emission field to the named preset: explosion, fire, smoke, dust, sparks,
    // muzzle_flash, tracer, boost_trail, meteor_rain. False for an unknown name.
    bool applyPreset(const std::string& name);
    static std::vector<std::string> presetNames();

    // Advances by dt seconds (the update pass uses the game's delta time).
    void simulate(float dt);

    static const std::vector<ParticleSystem*>& live();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    float random01();
    void spawn(const glm::mat4& emitter);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = true;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    size_t nextBurst_ = 0;
    uint64_t rng_ = 0;
};

} // namespace iw
