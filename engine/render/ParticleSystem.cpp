/*
 * Simulates particles on the CPU and decides when new ones are born. Each update() passes the
 * frame time to simulate(), which ages and moves the live particles first, then, while playing,
 * turns the rate and the due bursts into emit() calls, and spawn() places each newborn by shape.
 * play() rewinds the cycle and must run before the rate or bursts produce anything, whereas emit()
 * works at any time. Both seed the random state on first use, and all births share the
 * maxParticles cap.
 */
#include "engine/render/ParticleSystem.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace iw {

static const auto reg = registerComponent<ParticleSystem>("ParticleSystem", [](TypeBuilder<ParticleSystem>& t) {
    t.field("preset", &ParticleSystem::preset)
        .field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("worldSpace", &ParticleSystem::worldSpace)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("size", &ParticleSystem::size)
        .field("sizeOverLife", &ParticleSystem::sizeOverLife)
        .field("colorStart", &ParticleSystem::colorStart)
        .field("colorEnd", &ParticleSystem::colorEnd)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("bursts", &ParticleSystem::bursts)
        .field("shape", &ParticleSystem::shape)
        .field("direction", &ParticleSystem::direction)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("boxSize", &ParticleSystem::boxSize)
        .field("gravity", &ParticleSystem::gravity)
        .field("drag", &ParticleSystem::drag)
        .field("additive", &ParticleSystem::additive)
        .field("stretch", &ParticleSystem::stretch)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("seed", &ParticleSystem::seed)
        .op("Play", &ParticleSystem::play)
        .op("Stop", &ParticleSystem::stop)
        .op("Emit", &ParticleSystem::emit);
});

namespace {
// Counts systems seeded without an explicit seed, so their random sequences depend on the order in
// which they first play or emit.
uint64_t g_systems = 0;
constexpr float kGravity = 9.81f;
} // namespace

const std::vector<ParticleSystem*>& ParticleSystem::live() { return Live<ParticleSystem>::all(); }

void ParticleSystem::awake() {
    if (!preset.empty()) {
        // Fields still at their defaults take the preset's value; designer values win.
        ParticleSystem defaults, chosen;
        // The preset goes into a scratch system, so this one is untouched until its fields are
        // compared.
        if (!chosen.applyPreset(preset)) {
            log::error("{}: unknown particle preset '{}'", gameObject().path(), preset);
        } else if (const TypeInfo* info = typeInfo()) {
            Remap same = [](Object* o) { return o; };
            // Fields are compared in their written form against a fresh system. A value that
            // equals the default counts as unset: with "fire", a rateOverTime explicitly set to 10
            // still becomes 40.
            for (const FieldInfo* f : info->allFields())
                if (f->name != "preset" && f->write(*this) == f->write(defaults)) f->copy(chosen, *this, same);
        }
    }
}

void ParticleSystem::onEnable() {
    Live<ParticleSystem>::add(this);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    Live<ParticleSystem>::remove(this);
    // The random state survives, so enabling again continues the sequence and does not replay it.
    playing_ = false;
    particles_.clear();
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

void ParticleSystem::play() {
    // Zero means not seeded yet. Setting the lowest bit keeps the state from ever starting at
    // zero, where the xorshift in random01() would stay stuck.
    if (rng_ == 0) {
        uint64_t s = seed != 0 ? static_cast<uint64_t>(seed) : ++g_systems;
        rng_ = s * 0x9E3779B97F4A7C15ull | 1u;
    }
    // Burst firing walks the list with one index and stops at the first burst still to come, so
    // the times must ascend.
    std::stable_sort(bursts.begin(), bursts.end(), [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x; });
    playing_ = true;
    // Playing turns emission back on, so setEmissionEnabled(false) has to come after play() to
    // have effect. Particles already alive are kept.
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    nextBurst_ = 0;
}

void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) particles_.clear();
}

float ParticleSystem::random01() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1. A float holds
    // 24 bits exactly, so rounding cannot push it to 1.
    return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::emit(int count) {
    if (rng_ == 0) {
        uint64_t s = seed != 0 ? static_cast<uint64_t>(seed) : ++g_systems;
        rng_ = s * 0x9E3779B97F4A7C15ull | 1u;
    }
    glm::mat4 emitter = transform().localToWorldMatrix();
    // Once the cap is reached the rest of the request is dropped, not queued. A zero or negative
    // count does nothing.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) spawn(emitter);
}

void ParticleSystem::spawn(const glm::mat4& emitter) {
    auto range = [&](const glm::vec2& r) { return r.x + (r.y - r.x) * random01(); };
    auto onSphere = [&] {
        // A uniform height plus a uniform angle covers the sphere evenly; two uniform angles would
        // crowd the poles.
        float z = random01() * 2.0f - 1.0f, a = random01() * glm::two_pi<float>();
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return glm::vec3(r * std::cos(a), r * std::sin(a), z);
    };
    glm::vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, 0, 1);
    // Cone and box directions are built around +Z and then turned onto the emission axis by this
    // rotation.
    glm::quat toAxis = glm::rotation(glm::vec3(0, 0, 1), axis);
    Particle p;
    glm::vec3 dir = axis;
    switch (shape) {
    case Sphere:
        dir = onSphere();
        // The cube root fills the ball evenly by volume: a draw of 0.125 lands at half the radius,
        // which encloses an eighth of the volume. The particle flies straight away from the
        // centre.
        p.position = dir * shapeRadius * std::cbrt(random01());
        break;
    case Cone: {
        float a = random01() * glm::two_pi<float>();
        // The square root keeps directions from bunching at the axis: with a 25 degree cone, a
        // draw of 0.25 gives 12.5 degrees.
        float spread = glm::radians(coneAngle) * std::sqrt(random01());
        dir = toAxis * glm::vec3(std::sin(spread) * std::cos(a), std::sin(spread) * std::sin(a), std::cos(spread));
        // The start disc reuses the angle of the direction, so a particle leans outward on the
        // side where it is born.
        float r = shapeRadius * std::sqrt(random01());
        p.position = toAxis * glm::vec3(r * std::cos(a), r * std::sin(a), 0.0f);
        break;
    }
    case Box: {
        glm::vec3 u(random01() - 0.5f, random01() - 0.5f, random01() - 0.5f);
        // The box stays aligned with the emitter's own axes; only the flight direction follows
        // `direction`.
        p.position = u * boxSize;
        float a = random01() * glm::two_pi<float>();
        float spread = glm::radians(coneAngle) * std::sqrt(random01());
        dir = toAxis * glm::vec3(std::sin(spread) * std::cos(a), std::sin(spread) * std::sin(a), std::cos(spread));
        break;
    }
    default:
        break;
    }
    p.velocity = dir * range(speed);
    // The floor keeps the divisions by lifetime in colorOf() and sizeOf() defined.
    p.lifetime = std::max(range(lifetime), 1e-3f);
    p.size = range(size);
    if (worldSpace) {
        p.position = glm::vec3(emitter * glm::vec4(p.position, 1.0f));
        // The 3x3 part leaves out translation but keeps scale, so a scaled emitter also throws its
        // particles faster or slower.
        p.velocity = glm::mat3(emitter) * p.velocity;
    }
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0.0f) return;
    glm::vec3 g(0.0f, -kGravity * gravity, 0.0f);
    // Local particles are drawn relative to the emitter, so gravity is turned into its axes to
    // keep pulling down in the world when the emitter tilts.
    if (!worldSpace) g = glm::inverse(transform().rotation()) * g;
    // Clamped so that a long step stops a particle and does not reverse it: drag 2.5 keeps 0.75 of
    // the velocity at dt 0.1, and nothing from dt 0.4 on.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, and i stays put so that it is processed too.
            // Removal is cheap, but particle order is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
    // Placed after the motion loop so that particles of a stopped system still age and run out.
    if (!playing_) return;

    cycleTime_ += dt;
    // The graphics setting thins every system alike; a burst keeps at least one particle, so
    // no effect vanishes at a low density.
    const float density = GraphicsSettings::current().particleDensity;
    auto fireBursts = [&] {
        // The index advances even while emission is off, so bursts missed then are skipped and do
        // not fire late.
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].x <= cycleTime_) {
            int count = static_cast<int>(bursts[nextBurst_].y);
            if (emitting_ && count > 0 && density > 0.0f)
                emit(std::max(1, static_cast<int>(std::lround(static_cast<float>(count) * density))));
            ++nextBurst_;
        }
    };
    if (emitting_) {
        emitDebt_ += rateOverTime * density * dt;
        // Whole particles are emitted and the fraction carries over. At 40 per second, full
        // density and dt 0.016, the debt is 0.64, then 1.28, which emits one and leaves 0.28.
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        emit(n);
    }
    // Runs before the wrap below, so bursts near the end of the cycle fire before the index is
    // reset.
    fireBursts();
    if (cycleTime_ >= duration) {
        if (looping && duration > 0.0f) {
            // The overshoot carries into the next cycle: with a duration of 5, time 5.01 becomes
            // 0.01, and a burst at time 0 fires in this same step.
            cycleTime_ = std::fmod(cycleTime_, duration);
            nextBurst_ = 0;
            fireBursts();
        } else {
            playing_ = false;
        }
    }
}

Color ParticleSystem::colorOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    glm::vec4 c = glm::mix(colorStart.vec(), colorEnd.vec(), t);
    return {c.r, c.g, c.b, c.a};
}

float ParticleSystem::sizeOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * glm::mix(sizeOverLife.x, sizeOverLife.y, t);
}

std::vector<std::string> ParticleSystem::presetNames() {
    return {"explosion", "fire", "smoke", "dust", "sparks", "muzzle_flash", "tracer", "boost_trail", "meteor_rain"};
}

bool ParticleSystem::applyPreset(const std::string& name) {
    ParticleSystem& s = *this;
    // Lifetime, speed, size and the two colours are not reset here, so every preset branch must
    // set them itself.
    auto base = [&] {
        s.duration = 5.0f;
        s.looping = true;
        s.worldSpace = true;
        s.bursts.clear();
        s.rateOverTime = 0.0f;
        s.shape = Cone;
        s.direction = {0, 0, 1};
        s.shapeRadius = 0.1f;
        s.coneAngle = 25.0f;
        s.boxSize = glm::vec3(1.0f);
        s.gravity = 0.0f;
        s.drag = 0.0f;
        s.additive = true;
        s.stretch = 0.0f;
        s.sizeOverLife = {1.0f, 1.0f};
    };
    base();
    if (name == "explosion") {
        duration = 1.0f, looping = false, lifetime = {0.5f, 1.2f}, speed = {4.0f, 12.0f}, size = {1.2f, 2.5f};
        sizeOverLife = {0.6f, 2.2f}, colorStart = {1.0f, 0.85f, 0.4f, 1.0f}, colorEnd = {0.35f, 0.1f, 0.05f, 0.0f};
        // Negative gravity lifts: -0.15 gives about 1.47 m/s² upwards, while the drag quickly
        // slows the outward blast.
        bursts = {{0.0f, 60.0f}}, shape = Sphere, shapeRadius = 0.3f, gravity = -0.15f, drag = 2.5f;
    } else if (name == "fire") {
        lifetime = {0.6f, 1.2f}, speed = {1.0f, 2.5f}, size = {0.6f, 1.1f}, sizeOverLife = {1.0f, 0.3f};
        colorStart = {1.0f, 0.75f, 0.25f, 1.0f}, colorEnd = {0.9f, 0.2f, 0.05f, 0.0f}, rateOverTime = 40.0f;
        direction = {0, 1, 0}, coneAngle = 12.0f, shapeRadius = 0.4f, gravity = -0.25f;
    } else if (name == "smoke") {
        lifetime = {2.5f, 4.0f}, speed = {0.8f, 1.6f}, size = {1.0f, 1.6f}, sizeOverLife = {0.8f, 3.0f};
        colorStart = {0.35f, 0.35f, 0.37f, 0.55f}, colorEnd = {0.6f, 0.6f, 0.62f, 0.0f}, rateOverTime = 8.0f;
        direction = {0, 1, 0}, coneAngle = 15.0f, shapeRadius = 0.5f, gravity = -0.05f, drag = 0.3f, additive = false;
    } else if (name == "dust") {
        duration = 1.0f, looping = false, lifetime = {0.8f, 1.6f}, speed = {1.5f, 3.5f}, size = {0.6f, 1.2f};
        sizeOverLife = {0.6f, 2.5f}, colorStart = {0.72f, 0.64f, 0.52f, 0.6f}, colorEnd = {0.75f, 0.68f, 0.58f, 0.0f};
        bursts = {{0.0f, 25.0f}}, direction = {0, 1, 0}, coneAngle = 80.0f, shapeRadius = 0.8f, gravity = 0.15f;
        drag = 2.0f, additive = false;
    } else if (name == "sparks") {
        lifetime = {0.3f, 0.8f}, speed = {5.0f, 10.0f}, size = {0.06f, 0.12f}, rateOverTime = 60.0f;
        colorStart = {1.0f, 0.9f, 0.5f, 1.0f}, colorEnd = {1.0f, 0.4f, 0.1f, 0.0f}, shape = Sphere, gravity = 1.0f;
        stretch = 0.05f;
    } else if (name == "muzzle_flash") {
        lifetime = {0.05f, 0.08f}, speed = {0.5f, 1.0f}, size = {0.5f, 0.8f}, sizeOverLife = {1.0f, 0.3f};
        colorStart = {1.0f, 0.9f, 0.55f, 1.0f}, colorEnd = {1.0f, 0.6f, 0.2f, 0.0f}, rateOverTime = 40.0f;
        // Local space keeps the flash attached to a moving emitter.
        coneAngle = 10.0f, worldSpace = false;
    } else if (name == "tracer") {
        lifetime = {0.25f, 0.3f}, speed = {120.0f, 140.0f}, size = {0.08f, 0.1f}, rateOverTime = 25.0f;
        colorStart = {1.0f, 0.9f, 0.6f, 1.0f}, colorEnd = {1.0f, 0.7f, 0.3f, 0.6f}, coneAngle = 1.5f, stretch = 0.04f;
    } else if (name == "boost_trail") {
        lifetime = {0.3f, 0.5f}, speed = {2.0f, 4.0f}, size = {0.5f, 0.7f}, sizeOverLife = {1.0f, 0.1f};
        colorStart = {0.5f, 0.8f, 1.0f, 1.0f}, colorEnd = {0.2f, 0.4f, 1.0f, 0.0f}, rateOverTime = 80.0f;
        direction = {0, 0, -1}, coneAngle = 8.0f, shapeRadius = 0.3f;
    } else if (name == "meteor_rain") {
        lifetime = {3.0f, 4.0f}, speed = {25.0f, 35.0f}, size = {1.5f, 2.5f}, rateOverTime = 6.0f, stretch = 0.08f;
        colorStart = {1.0f, 0.7f, 0.3f, 1.0f}, colorEnd = {1.0f, 0.3f, 0.1f, 0.8f}, shape = Box;
        // Particles start across a sheet 120 wide, 120 deep and 1 thick, and fall along a slightly
        // tilted axis.
        boxSize = {120.0f, 1.0f, 120.0f}, direction = {0.3f, -1.0f, 0.2f}, coneAngle = 5.0f;
    } else {
        return false;
    }
    preset = name;
    return true;
}

} // namespace iw
