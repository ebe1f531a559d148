#include "game/ui/SoundManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// A second of quiet tone: long enough to be playing or paused across the checks.
std::shared_ptr<AudioClip> tone(const char* name, bool looped = false) {
    std::vector<int16_t> samples(44100 * (looped ? 4 : 1), 1000);
    return std::make_shared<AudioClip>(name, 1, 44100, std::move(samples));
}

class Sounds : public ::testing::Test {
protected:
    Sounds() {
        Time::reset();
        Journal::clear();
        dir = fs::temp_directory_path() / ("iw-sound-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        KeyValueStore::open(dir);
    }
    ~Sounds() override { fs::remove_all(dir); }

    SoundManager* make() {
        scene = &engine.loadSceneNow("sounds");
        GameObject* root = scene->createObject("Sound");
        root->setActive(false);
        auto* m = root->addComponent<SoundManager>();
        auto source = [&](const char* name) {
            auto* s = scene->createObject(name, root)->addComponent<AudioSource>();
            s->playOnAwake = false;
            s->clip = tone(name);
            return Ref<AudioSource>(s);
        };
        m->gp = source("gp");
        m->mm = source("mm");
        m->ss = source("ss");
        m->miniGunFireSound = source("miniGun");
        m->rocketFireSound = source("rocket");
        m->enemyFireSound = source("enemyFire");
        m->metalSound = source("metal");
        root->setActive(true);
        return m;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }

    fs::path dir;
    AudioSystem audio{AudioOutput::recording};
    Engine engine;
    Scene* scene = nullptr;
};

TEST_F(Sounds, VolumesComeFromTheStoreWithDefaults) {
    SoundManager* m = make();
    EXPECT_FLOAT_EQ(m->musicValue, 0.6f);
    EXPECT_FLOAT_EQ(m->soundValue, 0.8f);
    EXPECT_EQ(SoundManager::instance(), m);
    KeyValueStore::global().setFloat("musicValue", 0.25f);
    KeyValueStore::global().setFloat("fxValue", 0.5f);
    SoundManager* again = make();
    EXPECT_FLOAT_EQ(again->musicValue, 0.25f);
    EXPECT_FLOAT_EQ(again->soundValue, 0.5f);
}

TEST_F(Sounds, MusicSliderReachesMenuMusicAtOnceOthersOnNextStart) {
    SoundManager* m = make();
    m->SetMainMenuMusic(true);
    m->SetSelectionScreenMusic(true);
    m->SetSelectionScreenMusic(false);
    m->musicValueChanged(0.3f);
    EXPECT_FLOAT_EQ(m->mm->volume, 0.3f);
    EXPECT_FLOAT_EQ(m->ss->volume, 0.6f);
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("musicValue", 0), 0.3f);
    m->SetSelectionScreenMusic(true);
    EXPECT_FLOAT_EQ(m->ss->volume, 0.3f);
    m->soundValueChanged(0.1f);
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("fxValue", 0), 0.1f);
}

TEST_F(Sounds, GameplayMusicPausesAndResumes) {
    SoundManager* m = make();
    m->SetGp(true);
    frames(20);
    m->SetGp(false);
    EXPECT_TRUE(m->gp->isPaused());
    float at = m->gp->time();
    frames(20);
    m->SetGp(true);
    EXPECT_TRUE(m->gp->isPlaying());
    EXPECT_NEAR(m->gp->time(), at, 0.02f) << "resumed where it stopped, not restarted";
}

TEST_F(Sounds, LatchesSilenceGunsAfterTheEndAndPlayEachRocketOnce) {
    SoundManager* m = make();
    m->SetMiniGunFiredSound(true);
    EXPECT_TRUE(m->miniGunFireSound->isPlaying());
    m->levelCompleted = true;
    m->SetMiniGunFiredSound(false);
    EXPECT_TRUE(m->miniGunFireSound->isPlaying()) << "no longer stopped once the level is over";
    m->miniGunFireSound->stop();
    m->SetMiniGunFiredSound(true);
    EXPECT_FALSE(m->miniGunFireSound->isPlaying()) << "and not started either";

    m->SetRocketFiredSound(true);
    EXPECT_TRUE(m->rocketFireSound->isPlaying());
    m->rocketFireSound->stop();
    m->SetRocketFiredSound(true);
    EXPECT_FALSE(m->rocketFireSound->isPlaying()) << "the second rocket waits for the button to be ready";
    m->playRocketSoundOnce = false;
    m->SetRocketFiredSound(true);
    EXPECT_TRUE(m->rocketFireSound->isPlaying());
}

TEST_F(Sounds, EnemyFireOverlapsAndIsSilentAtZeroOrAfterDeath) {
    SoundManager* m = make();
    for (int i = 0; i < 3; ++i) m->PlayEnemyFireSound();
    EXPECT_EQ(m->enemyFireSound->oneShotsPlaying(), 3);
    EXPECT_NEAR(m->enemyFireSound->volume, 0.8f / 3, 1e-6);
    EXPECT_GE(m->enemyFireSound->pitch, 0.86f);
    EXPECT_LE(m->enemyFireSound->pitch, 1.0f);

    SoundManager* quiet = make();
    quiet->soundValue = 0;
    quiet->PlayEnemyFireSound();
    EXPECT_EQ(quiet->enemyFireSound->oneShotsPlaying(), 0);
    quiet->soundValue = 0.8f;
    quiet->playerDied = true;
    quiet->PlayEnemyFireSound();
    EXPECT_EQ(quiet->enemyFireSound->oneShotsPlaying(), 0);
}

TEST_F(Sounds, OneShotsPlayAtEffectsVolumeAndAreJournalled) {
    SoundManager* m = make();
    m->soundValue = 0.45f;
    m->PlayMetalSound();
    EXPECT_TRUE(m->metalSound->isPlaying());
    EXPECT_FLOAT_EQ(m->metalSound->volume, 0.45f);
    m->PlayButtonClickSound(); // no source set in this scene: only the journal hears it
    const auto& cues = Journal::channel("sound");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[1]["cue"], "PlayButtonClickSound");
}

} // namespace
} // namespace iw::game
