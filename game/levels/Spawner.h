#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Keeps `enemyCount` live copies of a template around itself: one new copy, dropped from 20 m
// above a random spot of the square, every `timeSpawnMax` frames while there are too few.
// Live copies are the active objects with the template's tag.
class Spawner : public Component {
public:
    Ref<GameObject> Objectman;
    float timeSpawn = 0;
    int32_t timeSpawnMax = 0;
    float enemyCount = 0;
    int32_t radiun = 0;
    // How many copies it makes in all; 0: no end. Live copies are counted by tag, so a spawner
    // without an end replaces every enemy shot and a level that must be cleared could not end.
    int32_t maxSpawns = 0;
    int32_t spawned = 0;

    void start() override;
    void update() override;

    int framesBetweenSpawns() const { return timeSpawnMax > 0 ? timeSpawnMax : 10; }
    // The copy made by the last spawn; empty before the first.
    Ref<GameObject> lastSpawned;
};

} // namespace iw::game
