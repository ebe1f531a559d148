#pragma once
#include <array>
#include <cstdint>

namespace iw::game {

// The rules the code fixes for each level number, in one table. Everything else about a level
// (objective, points, counts, missions) is its record and mission data under /LevelHandler.

// Regular levels are timed, unlock in order and announce their pick-up point and count;
// special ones ("contracts") have no timer and are never locked.
enum class LevelKind : uint8_t { Regular, Special };

// What the scene flow wakes at the start (and in which order): the flight-start bodies, the
// bike, or the robot on foot.
enum class StartGroup : uint8_t { Flight, Bike, Robot };

// The body the player steers first. The flying bike of level 9 only flies the opening in:
// the robot lands and plays on foot.
enum class Body : uint8_t { Robot, Pigeon, Jet, FlyingBikeArrival, Bike };

// How the bike comes into a level.
enum class BikeRule : uint8_t {
    OnRequest,  // the HUD's BIKE button, 12 s in, turns the robot into the bike
    OwnButtons, // the level's own BIKE/ROBOT buttons (GameManagerBike); the HUD's stay away
    AtOnce,     // the level starts on the bike
    After11s,   // the level starts on the bike, which arrives 11 s in
    Never,      // no bike: nothing offers it
};

// Which control set the HUD starts with and which conversion buttons it brings later.
enum class HudProfile : uint8_t {
    Robot,  // robot set; 12 s in the robot camera and the robot/bike buttons
    Pigeon, // flight set at once: the stick only (CAPTURE/DROP belong to the mission)
    Jet,    // flight set at once: stick, FIRE, ROCKET and the jet's health bar
    Bike,   // bike set from the bike's arrival, take-off/landing buttons after conversionDelay
};

struct LevelRule {
    LevelKind kind = LevelKind::Special;
    StartGroup group = StartGroup::Robot;
    Body body = Body::Robot;
    // The flight body keeps its guns (the jet) or not (the pigeon). Robot levels are armed by
    // their record (shooting and dual levels).
    bool flightArmed = false;
    BikeRule bike = BikeRule::OnRequest;
    HudProfile hud = HudProfile::Robot;
    float conversionDelay = 12.0f; // seconds to the later conversion buttons
    float objectiveDelay = 2.0f;   // seconds to the objective dialog (10 where a scene opens)
    bool landingZones = false;     // "conversion" zones slow the flying bike and offer LAND
    bool skipsRobotSelection = false;
    bool openingOnCharacterChild3 = false; // the scene flow wakes that opening with the level
    bool robotBars = true;      // the robot's health and stamina bars (not for pigeon or jet)
    bool leavesWrecks = false;  // a destroyed weapons truck leaves its wreck
    float healthPerClearedWave = 20.0f; // special levels whose waves announce themselves
    // The designers' label of the persons PersonSwitchingHandler swaps here (its fields
    // levelNLyingPerson / levelNPersonInHand), 0 when nobody is swapped.
    int personSlot = 0;
};

struct LevelRules {
    static constexpr int kLevelCount = 20;
    static constexpr int lastLevel() { return kLevelCount - 1; }
    // The rule of a level; a number without a level reads as a special robot level with
    // nothing else to it.
    static const LevelRule& of(int level);
    static const LevelRule& current(); // of GameConstants::currentLevel
    static const std::array<LevelRule, kLevelCount>& all();
};

} // namespace iw::game
