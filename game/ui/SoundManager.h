#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace iw::game {

// Every music track and most effects go through here: one audio source per cue, the two stored
// volumes, and one named operation per cue. Each cue is also written to the "sound" journal.
// The volumes are kept on every source at all times, so a slider moves what is playing and a
// source another component plays directly still follows the settings. Music that plays goes
// on playing when asked to start; a track that starts or stops fades over fadeSeconds.
// Positioned cues (enemy fire, blasts, kills, hits) play on a short-lived source of their own at
// the place they happen, copying the cue source's settings, so they overlap, vary and roll off
// with distance. Blasts, kills, crashes and the robot's death duck the music.
class SoundManager : public Component {
public:
    // The manager created last, or null once it is gone.
    static SoundManager* instance();

    bool playerDied = false;
    bool levelCompleted = false;
    float musicValue = 0.6f;
    float soundValue = 0.8f;

    Ref<AudioSource> gp, mm, ss;
    Ref<AudioSource> rocketFireSound, miniGunFireSound, blastSound, enemyDieSound, enemyFireSound, buttonClickSound,
        robotDeath, ignitionFailure, carEngine, carCrash, dialogueBox, levelComplete, levelFail, ouch, flyTakeOff,
        coinSound, stampSound, warningBeep, robotOff, spark, claimReward, scrollSound, metalSound;

    bool playRocketSoundOnce = false;

    // The attempt's end silences the cues that belong to play; a ready launcher rings again.
    void RobotDied() { playerDied = true; }
    void AttemptEnded() { playerDied = levelCompleted = true; }
    void LevelCompleted() { levelCompleted = true; }
    void RocketReady() { playRocketSoundOnce = false; }

    // Hits on the robot: a metal clang with a body thud under it.
    Ref<AudioSource> hitSound;
    // Engines that follow their vehicles (AudioFollow); they take the effects volume too.
    std::vector<Ref<AudioSource>> engineSounds;
    std::shared_ptr<AudioClip> hitBodyClip;
    std::shared_ptr<AudioClip> miniGunSpinUp, miniGunSpinDown;
    // The mix bus (applied to the audio system when the manager is created).
    float headroomDb = -1.0f;
    float duckDepthDb = -9.0f;
    float duckHoldSeconds = 0.6f;
    float duckReleaseSeconds = 0.9f;
    float fadeSeconds = 0.5f;

    void awake() override;
    void update() override;
    void onDestroy() override;

    void musicValueChanged(float value);
    void soundValueChanged(float value);

    void SetMainMenuMusic(bool on);
    void SetSelectionScreenMusic(bool on);
    void SetGp(bool on);

    void PlayWarningBeepSound(bool on);
    void PlaySparkSound(bool on);
    void PlayRobotOffSound(bool on);
    void SetIgnitionFailureSound(bool on);
    void SetCarEngineSound(bool on);
    void SetMiniGunFiredSound(bool on);
    void SetRocketFiredSound(bool on);

    void PlayButtonClickSound();
    void PlayEnemyDieSound();
    void PlayBlastSound();
    void PlayStampSound();
    void PlaycoinSound();
    void PlayRobotDeathSound();
    void PlayCarCrashSound();
    void PlayDialogueBoxSound();
    void PlayLevelCompleteSound();
    void PlayLevelFailSound();
    void PlayOuchSound();
    void PlayFlyTakeOffSound();
    void PlayClaimRewardSound();
    void PlayScrollSound();
    void PlayMetalSound();
    void PlayEnemyFireSound();
    // The same cues where they happen.
    void PlayEnemyFireSoundAt(const glm::vec3& at);
    void PlayBlastSoundAt(const glm::vec3& at);
    void PlayEnemyDieSoundAt(const glm::vec3& at);
    void PlayHitSound(const glm::vec3& at);

private:
    enum class Volume { music, effects };
    struct Fade {
        AudioSource* source = nullptr;
        float level = 1; // 0..1 on top of the music volume
        float target = 1;
        bool pauseAtEnd = false;
    };
    void cue(const char* name, const nlohmann::json& detail = nullptr, const char* key = "on");
    void switched(const char* name, Ref<AudioSource>& source, Volume volume, bool on);
    void music(const char* name, Ref<AudioSource>& source, bool on);
    void oneShot(const char* name, Ref<AudioSource>& source);
    // A one-shot of `clip` (the source's own when null) on a new source at `at` (flat if null).
    void shot(AudioSource& from, const std::shared_ptr<AudioClip>& clip, const glm::vec3* at, float pitch, float scale);
    void duck();
    void applyVolumes();
    Fade* fadeOf(AudioSource* s);

    std::vector<Fade> fades_;
};

} // namespace iw::game
