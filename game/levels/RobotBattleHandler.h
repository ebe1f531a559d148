#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <vector>

namespace iw::game {

// The robot battle: a two-stage opening shot, then waves of enemy robots at spawn points drawn
// at random, none at a point the previous wave used. Each wave announces its size to the
// tally. A cleared wave calls onWaveCleared (the scene binds ManageEnemies there) until
// waveCount waves have been fought; then the extraction point shows.
class RobotBattleHandler : public Component {
public:
    using EnemiesCount = Event<int>;
    using ShowObjective = Event<>;
    static inline EnemiesCount SetEnemiesToKill;
    static inline ShowObjective ShowLevelObjective;

    Ref<GameObject> enemyTemplate;
    std::vector<Ref<GameObject>> spawnPositions;
    int32_t minimumEnemiesToSpawn = 0;
    int32_t maximumEnemiesToSpawn = 0; // a wave has up to this minus one
    std::vector<int32_t> lastSpawnPosition;
    int32_t numberOfEnemiesToSpawn = 0;
    std::vector<int32_t> newPositions;
    bool positionMatched = false;
    int32_t lastEnemiesCount = 0;
    Ref<GameObject> cutScene;
    float group2ActiveTime = 0.0f;
    float cutSceneLength = 0.0f;
    std::vector<Ref<GameObject>> group2Objects;
    Ref<GameObject> liveEnvironment;
    Ref<GameObject> traffic;

    int32_t waveCount = 1;         // waves to clear before the extraction point shows
    float waveDelay = 3.0f;        // breather between a cleared wave and onWaveCleared
    Binding onWaveCleared;
    Ref<GameObject> extractionPoint;

    void ManageEnemies();

    // The two halves of a wave, public for tests: the draw (which also announces the count)
    // and the copies of the template at the drawn points.
    void choosePositions();
    void spawnWave();

    int wavesStarted() const { return wavesStarted_; }
    const std::vector<Ref<GameObject>>& liveWave() const { return wave_; }

protected:
    void start() override;
    void update() override;

private:
    Routine opening();
    Routine nextWave();
    bool waveCleared() const;
    bool usedLastWave(int index) const;

    std::vector<Ref<GameObject>> wave_;
    int wavesStarted_ = 0;
    bool waitingForNext_ = false;
};

} // namespace iw::game
