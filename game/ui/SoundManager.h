#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace iw::game {

// Every music track and most effects go through here: one audio source per cue, the two stored
// volumes, and one named operation per cue. Each cue is also written to the "sound" journal.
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

    void awake() override;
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

private:
    void cue(const char* name, const nlohmann::json& detail = nullptr);
    void switched(const char* name, Ref<AudioSource>& source, float volume, bool on);
    void oneShot(const char* name, Ref<AudioSource>& source);
};

} // namespace iw::game
