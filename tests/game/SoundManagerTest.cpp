/*
 * Checks the sound manager against a real audio system: volumes and their storage, music fades,
 * the minigun and rocket rules, positioned one-shots and the ducking of the music bus. Each test
 * builds a scene with make(), calls the manager as gameplay code would, lets frames pass so that
 * fades and clips advance, and then reads the sources, the bus gain or the journal. The lengths of
 * the waits matter, because the test clips last one second and many checks ask what is still
 * sounding at a given frame.
 */
#include "game/ui/SoundManager.h"
#include "tests/game/GameTest.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// A second of quiet tone: long enough to be playing or paused across the checks.
std::shared_ptr<AudioClip> tone(const char* name, bool looped = false) {
    // One channel at 44100 samples a second, so 44100 samples last one second and the looped form
    // four.
    std::vector<int16_t> samples(44100 * (looped ? 4 : 1), 1000);
    return std::make_shared<AudioClip>(name, 1, 44100, std::move(samples));
}

class Sounds : public GameTest {
protected:
    Sounds() {
        // Pitch variation is random; a fixed seed makes the checks for distinct pitches give the
        // same result on every run.
        Random::seed(3);
        engine.addSystem(&audio);
    }
    // The destructor body runs before the audio member is destroyed, so the engine lets go of the
    // system while it still exists.
    ~Sounds() override {
        engine.removeSystem(&audio);
    }

    // Loads a fresh scene on each call and builds a manager with its sources as children of
    // "Sound". Calling it a second time in one test therefore shows what a new manager reads from
    // the store.
    SoundManager* make() {
        scene = &engine.loadSceneNow("sounds");
        GameObject* root = scene->createObject("Sound");
        root->setActive(false);
        auto* m = root->addComponent<SoundManager>();
        // Sources do not play on awake, so whatever sounds later was started by the manager or by
        // the test itself. The minimum distance of 10 is the value that the enemy fire test
        // expects to find again on the one-shot copies.
        auto source = [&](const char* name, bool spatial = false) {
            auto* s = scene->createObject(name, root)->addComponent<AudioSource>();
            s->playOnAwake = false;
            s->clip = tone(name);
            s->spatial = spatial;
            s->minDistance = 10;
            return Ref<AudioSource>(s);
        };
        m->gp = source("gp");
        m->mm = source("mm");
        m->ss = source("ss");
        m->miniGunFireSound = source("miniGun");
        for (Ref<AudioSource>* loop : {&m->gp, &m->mm, &m->ss, &m->miniGunFireSound}) loop->get()->loop = true;
        // The three music sources go on the music bus, the one whose gain the ducking test
        // measures; the other sources keep their default bus.
        for (Ref<AudioSource>* music : {&m->gp, &m->mm, &m->ss}) music->get()->bus = "music";
        m->miniGunSpinUp = tone("spinUp");
        m->miniGunSpinDown = tone("spinDown");
        m->rocketFireSound = source("rocket");
        m->enemyFireSound = source("enemyFire", true);
        m->blastSound = source("blast", true);
        m->enemyDieSound = source("enemyDie", true);
        m->hitSound = source("hit", true);
        m->hitBodyClip = tone("hitBody");
        m->metalSound = source("metal");
        m->warningBeep = source("warningBeep");
        m->flyTakeOff = source("flyTakeOff");
        // Activation comes last, so the manager wakes with all the sources above already in place.
        root->setActive(true);
        return m;
    }
    // The short-lived sources that positioned and overlapping cues play on.
    std::vector<AudioSource*> shots(const std::string& name) const {
        // One-shot sources are found as children of "Sound" named after the original plus "Shot".
        // Those already marked for destruction are skipped, since they can still hang in the
        // hierarchy although their sound is over. Without a root the list is empty.
        std::vector<AudioSource*> out;
        GameObject* root = scene->find("/Sound");
        for (size_t i = 0; root && i < root->transform().childCount(); ++i) {
            GameObject& o = root->transform().getChild(i).gameObject();
            if (o.name() == name + "Shot" && !o.pendingDestroy()) out.push_back(o.getComponent<AudioSource>());
        }
        return out;
    }

    AudioSystem audio{AudioOutput::recording};
};

TEST_F(Sounds, VolumesComeFromTheStoreWithDefaults) {
    SoundManager* m = make();
    EXPECT_FLOAT_EQ(m->musicValue, 0.6f);
    EXPECT_FLOAT_EQ(m->soundValue, 0.8f);
    EXPECT_EQ(SoundManager::instance(), m);
    // The store is written between the two make() calls: the second manager has to pick up 0.25
    // and 0.5, which proves that the first values were defaults and not constants.
    KeyValueStore::global().setFloat("musicValue", 0.25f);
    KeyValueStore::global().setFloat("fxValue", 0.5f);
    SoundManager* again = make();
    EXPECT_FLOAT_EQ(again->musicValue, 0.25f);
    EXPECT_FLOAT_EQ(again->soundValue, 0.5f);
}

// In menus, in play and in the pause dialog alike, a slider moves what is playing now and what
// plays later, and a source another component plays directly follows it too.
TEST_F(Sounds, SlidersReachEverySourceAtOnce) {
    SoundManager* m = make();
    m->SetMainMenuMusic(true);
    m->SetGp(true);
    m->PlayWarningBeepSound(true);
    m->flyTakeOff->play(); // as the gameplay manager plays the boost
    // Leaves time for the music to fade in, so the slider values are checked on tracks that have
    // settled.
    frames(40);
    m->musicValueChanged(0.3f);
    m->soundValueChanged(0.1f);
    // The warning beep belongs to this group: it follows the music slider and not the effects
    // slider.
    for (AudioSource* music : {m->mm.get(), m->gp.get(), m->ss.get(), m->warningBeep.get()}) {
        SCOPED_TRACE(music->gameObject().name());
        EXPECT_FLOAT_EQ(music->volume, 0.3f);
    }
    // Metal, minigun and hit are not playing here, yet they must take the new volume too, so that
    // a later start is already at the right level.
    for (AudioSource* fx : {m->flyTakeOff.get(), m->metalSound.get(), m->miniGunFireSound.get(), m->hitSound.get()}) {
        SCOPED_TRACE(fx->gameObject().name());
        EXPECT_FLOAT_EQ(fx->volume, 0.1f);
    }
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("musicValue", 0), 0.3f);
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("fxValue", 0), 0.1f);
}

// Closing a dialog or resuming asks the gameplay music to start: it goes on where it is. A track
// that stops fades out, then pauses; started again it fades in from where it paused.
TEST_F(Sounds, MusicThatPlaysGoesOnAndTracksFadeWhenTheyChange) {
    SoundManager* m = make();
    m->SetGp(true);
    EXPECT_FLOAT_EQ(m->gp->volume, 0.0f) << "fades in";
    frames(60);
    EXPECT_FLOAT_EQ(m->gp->volume, 0.6f);
    const float at = m->gp->time();
    m->SetGp(true);
    frames(6);
    EXPECT_GT(m->gp->time(), at) << "not restarted";
    EXPECT_FLOAT_EQ(m->gp->volume, 0.6f);

    m->SetGp(false);
    // Twelve frames are 0.2 s, still inside the fade-out; after 30 more, 0.7 s in all, the track
    // has to be paused.
    frames(12);
    EXPECT_TRUE(m->gp->isPlaying()) << "still fading out";
    EXPECT_LT(m->gp->volume, 0.6f);
    frames(30);
    ASSERT_TRUE(m->gp->isPaused());
    const float pausedAt = m->gp->time();
    // A third of a second passes while paused. Had the position kept running, it would be about
    // 0.33 s further on, far outside the 0.02 s allowed below.
    frames(20);
    m->SetGp(true);
    EXPECT_TRUE(m->gp->isPlaying());
    EXPECT_NEAR(m->gp->time(), pausedAt, 0.02f) << "resumed where it stopped, not restarted";

    // Asked back while it fades out, it comes back up without a pause.
    m->SetGp(false);
    // Ten frames are fewer than the twelve after which the track was still playing above, so this
    // request arrives in the middle of the fade-out.
    frames(10);
    m->SetGp(true);
    frames(40);
    EXPECT_TRUE(m->gp->isPlaying());
    EXPECT_FLOAT_EQ(m->gp->volume, 0.6f);
    // Counts the journal's play entries for this voice that are not marked as resumed. The
    // repeated SetGp(true) calls above must add none, whether they met a playing, a paused or a
    // fading track.
    int starts = 0;
    for (const auto& e : Journal::channel("audio"))
        if (e["op"] == "play" && e["voice"] == "Sound/gp" && !e["resumed"].get<bool>()) ++starts;
    EXPECT_EQ(starts, 1) << "the gameplay music started from the top once";
}

TEST_F(Sounds, MiniGunSpinsUpAndDownAndFallsSilentAfterTheEnd) {
    SoundManager* m = make();
    m->SetMiniGunFiredSound(false);
    EXPECT_EQ(m->miniGunFireSound->oneShotsPlaying(), 0) << "an idle gun has nothing to wind down";
    m->SetMiniGunFiredSound(true);
    m->SetMiniGunFiredSound(true); // the second gun in the same frame
    EXPECT_TRUE(m->miniGunFireSound->isPlaying());
    EXPECT_EQ(m->miniGunFireSound->oneShotsPlaying(), 1) << "one spin-up";
    // The spin-up clip lasts 60 frames. Waiting 70 lets it run out, so the single one-shot counted
    // after the stop can only be the spin-down.
    frames(70);
    m->SetMiniGunFiredSound(false);
    m->SetMiniGunFiredSound(false);
    EXPECT_FALSE(m->miniGunFireSound->isPlaying());
    EXPECT_EQ(m->miniGunFireSound->oneShotsPlaying(), 1) << "one spin-down";

    m->SetMiniGunFiredSound(true);
    // Once levelCompleted is set the manager ignores both requests: a running loop is left alone
    // and a silent one stays silent. The test stops the source by hand in between to be able to
    // see the second half.
    m->levelCompleted = true;
    m->SetMiniGunFiredSound(false);
    EXPECT_TRUE(m->miniGunFireSound->isPlaying()) << "no longer stopped once the level is over";
    m->miniGunFireSound->stop();
    m->SetMiniGunFiredSound(true);
    EXPECT_FALSE(m->miniGunFireSound->isPlaying()) << "and not started either";
}

TEST_F(Sounds, EachRocketPlaysOnce) {
    SoundManager* m = make();
    m->SetRocketFiredSound(true);
    EXPECT_TRUE(m->rocketFireSound->isPlaying());
    m->rocketFireSound->stop();
    m->SetRocketFiredSound(true);
    EXPECT_FALSE(m->rocketFireSound->isPlaying()) << "the second rocket waits for the button to be ready";
    // The first rocket leaves this flag set, and while it is set further requests are dropped.
    // Clearing it by hand here stands for the button becoming ready again.
    m->playRocketSoundOnce = false;
    m->SetRocketFiredSound(true);
    EXPECT_TRUE(m->rocketFireSound->isPlaying());
}

// Every enemy shot is its own voice where the enemy stands, at the effects volume (its clip is
// made quieter than the player's guns), so shots overlap, vary and roll off with distance.
TEST_F(Sounds, EnemyFireIsHeardWhereItIsAndIsSilentAtZeroOrAfterDeath) {
    SoundManager* m = make();
    // The shots are placed at x = 40, 41 and 42. The list keeps creation order, so the last entry
    // is expected at 42.
    for (int i = 0; i < 3; ++i) m->PlayEnemyFireSoundAt({40.0f + i, 0, 0});
    std::vector<AudioSource*> heard = shots("enemyFire");
    ASSERT_EQ(heard.size(), 3u);
    std::set<float> pitches;
    for (AudioSource* s : heard) {
        EXPECT_EQ(s->oneShotsPlaying(), 1);
        EXPECT_FLOAT_EQ(s->volume, 0.8f);
        EXPECT_GE(s->pitch, 0.86f);
        EXPECT_LE(s->pitch, 1.0f);
        EXPECT_TRUE(s->spatial);
        EXPECT_FLOAT_EQ(s->minDistance, 10.0f);
        pitches.insert(s->pitch);
    }
    EXPECT_EQ(pitches.size(), 3u);
    EXPECT_FLOAT_EQ(heard[2]->transform().position().x, 42.0f);
    // At the lowest pitch, 0.86, a one-second clip takes 1 / 0.86 = 1.16 s, about 70 frames, so 90
    // frames outlast every shot.
    frames(90);
    EXPECT_TRUE(shots("enemyFire").empty()) << "gone once heard";

    m->soundValue = 0;
    m->PlayEnemyFireSoundAt({0, 0, 0});
    m->PlayEnemyFireSound();
    EXPECT_TRUE(shots("enemyFire").empty());
    // The volume goes back up first, so that the silence in the last check can come only from
    // playerDied.
    m->soundValue = 0.8f;
    m->playerDied = true;
    m->PlayEnemyFireSoundAt({0, 0, 0});
    EXPECT_TRUE(shots("enemyFire").empty());
}

TEST_F(Sounds, BlastsAndKillsDuckTheMusicAndItComesBack) {
    SoundManager* m = make();
    m->SetGp(true);
    frames(60);
    EXPECT_FLOAT_EQ(audio.musicBusGain(), 1.0f);
    m->PlayBlastSoundAt({5, 0, 5});
    m->PlayEnemyDieSoundAt({5, 0, 5});
    EXPECT_EQ(shots("blast").size(), 1u);
    EXPECT_EQ(shots("enemyDie").size(), 1u);
    // The gain is linear, so it is turned into decibels for the comparison: a gain of 0.5, for
    // example, is about -6 dB. Two cues in the same frame must reach the duck depth once and not
    // add up to twice the depth.
    frames(6);
    EXPECT_NEAR(20 * std::log10(audio.musicBusGain()), m->duckDepthDb, 0.3);
    EXPECT_FLOAT_EQ(m->gp->volume, 0.6f) << "the setting stays; the bus gives way";
    // After 2.5 s the bus has to be back at exactly full gain.
    frames(150);
    EXPECT_FLOAT_EQ(audio.musicBusGain(), 1.0f);
}

TEST_F(Sounds, HitsOverlapWithVariation) {
    SoundManager* m = make();
    // Three hits within 15 frames, against clips that last about a second, so all of them are
    // still sounding when counted. Each hit plays two clips, which makes 3 x 2 = 6 voices.
    for (int i = 0; i < 3; ++i) {
        m->PlayHitSound({1, 2, 3});
        frames(5); // 83 ms apart
    }
    std::vector<AudioSource*> hits = shots("hit");
    ASSERT_EQ(hits.size(), 6u) << "a clang and a thud each, none cut off";
    std::set<float> pitches;
    for (AudioSource* s : hits) {
        EXPECT_EQ(s->oneShotsPlaying(), 1);
        pitches.insert(s->pitch);
    }
    EXPECT_EQ(pitches.size(), 6u);
    // The journal takes one cue per call, not one per voice, so six voices leave three entries.
    EXPECT_EQ(std::count_if(Journal::channel("sound").begin(), Journal::channel("sound").end(),
                            [](const auto& e) { return e["cue"] == "PlayHitSound"; }),
              3);
}

TEST_F(Sounds, OneShotsPlayAtEffectsVolumeAndAreJournalled) {
    SoundManager* m = make();
    m->soundValueChanged(0.45f);
    m->PlayMetalSound();
    EXPECT_TRUE(m->metalSound->isPlaying());
    EXPECT_FLOAT_EQ(m->metalSound->volume, 0.45f);
    m->PlayButtonClickSound(); // no source set in this scene: only the journal hears it
    const auto& cues = Journal::channel("sound");
    // Only the two play calls leave a cue; moving the slider leaves none. Entries keep call order,
    // so the click is the second.
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[1]["cue"], "PlayButtonClickSound");
}

} // namespace
} // namespace iw::game
