/*
 * Runs a battle in waves after a timed opening. ManageEnemies draws the spawn points and then
 * creates the enemies, and update polls the wave until nobody in it is left alive. After that it
 * either shows the extraction point or, following a delay, invokes onWaveCleared. Later waves
 * start only when something calls ManageEnemies, which is registered as an op so that a binding
 * can reach it.
 */
#include "game/levels/RobotBattleHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "kits/enemy/EnemyDamage.h"

#include <algorithm>

namespace iw::game {
namespace {
using H = RobotBattleHandler;
} // namespace

static const auto reg = registerComponent<RobotBattleHandler>("RobotBattleHandler", [](TypeBuilder<H>& t) {
    t.field("enemyTemplate", &H::enemyTemplate)
        .field("spawnPositions", &H::spawnPositions)
        .field("minimumEnemiesToSpawn", &H::minimumEnemiesToSpawn)
        .field("maximumEnemiesToSpawn", &H::maximumEnemiesToSpawn)
        .field("lastSpawnPosition", &H::lastSpawnPosition)
        .field("numberOfEnemiesToSpawn", &H::numberOfEnemiesToSpawn)
        .field("newPositions", &H::newPositions)
        .field("positionMatched", &H::positionMatched)
        .field("lastEnemiesCount", &H::lastEnemiesCount)
        .field("cutScene", &H::cutScene)
        .field("group2ActiveTime", &H::group2ActiveTime)
        .field("cutSceneLength", &H::cutSceneLength)
        .field("group2Objects", &H::group2Objects)
        .field("liveEnvironment", &H::liveEnvironment)
        .field("traffic", &H::traffic)
        .field("waveCount", &H::waveCount)
        .field("waveDelay", &H::waveDelay)
        .field("onWaveCleared", &H::onWaveCleared)
        .field("extractionPoint", &H::extractionPoint);
    t.op("ManageEnemies", &H::ManageEnemies);
});

void RobotBattleHandler::start() { startCoroutine(opening()); }

Routine RobotBattleHandler::opening() {
    setActive(liveEnvironment, false);
    setActive(traffic, false);
    co_await WaitForSeconds(group2ActiveTime);
    for (const Ref<GameObject>& o : group2Objects) setActive(o, true);
    co_await WaitForSeconds(cutSceneLength);
    // The first wave is spawned before the cut scene is switched off, so the enemies are in place
    // when play resumes.
    ManageEnemies();
    setActive(cutScene, false);
    ShowLevelObjective.raise();
    setActive(liveEnvironment, true);
    setActive(traffic, true);
}

void RobotBattleHandler::ManageEnemies() {
    choosePositions();
    spawnWave();
}

bool RobotBattleHandler::usedLastWave(int index) const {
    // The list never shrinks, so only its first lastEnemiesCount entries belong to the last wave:
    // after waves of 5 and then 3, entries 3 and 4 are leftovers. The clamps keep the count within
    // the list.
    const size_t n = std::min(lastSpawnPosition.size(), static_cast<size_t>(std::max(lastEnemiesCount, 0)));
    return std::find(lastSpawnPosition.begin(), lastSpawnPosition.begin() + static_cast<std::ptrdiff_t>(n), index) !=
           lastSpawnPosition.begin() + static_cast<std::ptrdiff_t>(n);
}

void RobotBattleHandler::choosePositions() {
    const int points = static_cast<int>(spawnPositions.size());
    // Without spawn points the count is 0, so no index is drawn from an empty range.
    numberOfEnemiesToSpawn = points > 0 ? Random::range(minimumEnemiesToSpawn, maximumEnemiesToSpawn) : 0;
    const int n = std::max(numberOfEnemiesToSpawn, 0);
    if (static_cast<int>(newPositions.size()) < n) newPositions.resize(static_cast<size_t>(n));
    if (static_cast<int>(lastSpawnPosition.size()) < n) lastSpawnPosition.resize(static_cast<size_t>(n));

    // With every point taken by the last wave the redraw could never end: take the draw then.
    bool freePoint = false;
    // One free point is enough for the redraw to end. With points 0 to 2 and a last wave on 0 and
    // 2, each enemy gets point 1, since sharing a point within a wave is allowed.
    for (int p = 0; p < points && !freePoint; ++p) freePoint = !usedLastWave(p);
    for (int i = 0; i < n; ++i) {
        int index = Random::range(0, points);
        positionMatched = freePoint && usedLastWave(index);
        while (positionMatched) {
            index = Random::range(0, points);
            positionMatched = usedLastWave(index);
        }
        newPositions[static_cast<size_t>(i)] = index;
    }
    // Stored only after all draws, because usedLastWave reads this list and its count during the
    // loop.
    std::copy_n(newPositions.begin(), n, lastSpawnPosition.begin());
    lastEnemiesCount = n;
    SetEnemiesToKill.raise(n);
}

void RobotBattleHandler::spawnWave() {
    ++wavesStarted_;
    // Lets update watch for the end of this new wave.
    waitingForNext_ = false;
    // Drops the references to the previous wave, not its objects.
    wave_.clear();
    GameObject* original = enemyTemplate.get();
    if (!original) return;
    for (int i = 0; i < numberOfEnemiesToSpawn && i < static_cast<int>(newPositions.size()); ++i) {
        const int index = newPositions[static_cast<size_t>(i)];
        if (index < 0 || index >= static_cast<int>(spawnPositions.size())) continue;
        GameObject* point = spawnPositions[static_cast<size_t>(index)].get();
        if (!point) continue;
        GameObject* copy = gameObject().scene().instantiate(*original, point->transform().position(),
                                                            point->transform().rotation(), &gameObject());
        if (!copy) continue;
        // The template waits inactive so it is neither seen nor counted as an enemy itself.
        copy->setActive(true);
        wave_.emplace_back(copy);
    }
}

// Enemies that no longer exist or carry no EnemyDamage count as down, and so does an empty wave.
bool RobotBattleHandler::waveCleared() const {
    for (const Ref<GameObject>& r : wave_) {
        GameObject* o = r.get();
        if (!o) continue;
        auto* damage = o->getComponent<kits::EnemyDamage>();
        if (damage && !damage->isDead()) return false;
    }
    return true;
}

void RobotBattleHandler::update() {
    // The wave count test matters during the opening, when the empty list would already pass as
    // cleared. The waiting flag makes the end of a wave count once, not on each update.
    if (wavesStarted_ == 0 || waitingForNext_ || !waveCleared()) return;
    waitingForNext_ = true;
    // With waveCount 3, clearing waves 1 and 2 leads to nextWave and clearing the third shows the
    // extraction point.
    if (wavesStarted_ >= waveCount) setActive(extractionPoint, true);
    else startCoroutine(nextWave());
}

Routine RobotBattleHandler::nextWave() {
    co_await WaitForSeconds(waveDelay);
    // Comes waveDelay seconds after the last enemy falls, and not at all for the final wave.
    onWaveCleared.invoke();
}

} // namespace iw::game
