#include "game/ui/SoundManager.h"
#include "game/core/StoredValues.h"
#include "game/core/StoredKeys.h"

#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"

namespace iw::game {
namespace {
Ref<SoundManager>& current() {
    static Ref<SoundManager> r;
    return r;
}

// Playing a source: its volume first, then start (a paused source resumes).
void playAt(AudioSource* s, float volume) {
    if (!s) return;
    s->volume = volume;
    s->play();
}
} // namespace

static const auto reg = registerComponent<SoundManager>("SoundManager", [](TypeBuilder<SoundManager>& t) {
    t.field("playerDied", &SoundManager::playerDied)
        .field("levelCompleted", &SoundManager::levelCompleted)
        .field("musicValue", &SoundManager::musicValue)
        .field("soundValue", &SoundManager::soundValue)
        .field("gp", &SoundManager::gp)
        .field("mm", &SoundManager::mm)
        .field("ss", &SoundManager::ss)
        .field("rocketFireSound", &SoundManager::rocketFireSound)
        .field("miniGunFireSound", &SoundManager::miniGunFireSound)
        .field("blastSound", &SoundManager::blastSound)
        .field("enemyDieSound", &SoundManager::enemyDieSound)
        .field("enemyFireSound", &SoundManager::enemyFireSound)
        .field("buttonClickSound", &SoundManager::buttonClickSound)
        .field("robotDeath", &SoundManager::robotDeath)
        .field("ignitionFailure", &SoundManager::ignitionFailure)
        .field("carEngine", &SoundManager::carEngine)
        .field("carCrash", &SoundManager::carCrash)
        .field("dialogueBox", &SoundManager::dialogueBox)
        .field("levelComplete", &SoundManager::levelComplete)
        .field("levelFail", &SoundManager::levelFail)
        .field("ouch", &SoundManager::ouch)
        .field("flyTakeOff", &SoundManager::flyTakeOff)
        .field("coinSound", &SoundManager::coinSound)
        .field("stampSound", &SoundManager::stampSound)
        .field("warningBeep", &SoundManager::warningBeep)
        .field("robotOff", &SoundManager::robotOff)
        .field("spark", &SoundManager::spark)
        .field("claimReward", &SoundManager::claimReward)
        .field("scrollSound", &SoundManager::scrollSound)
        .field("metalSound", &SoundManager::metalSound)
        .field("playRocketSoundOnce", &SoundManager::playRocketSoundOnce);
    t.op("musicValueChanged", &SoundManager::musicValueChanged)
        .op("soundValueChanged", &SoundManager::soundValueChanged)
        .op("SetMainMenuMusic", &SoundManager::SetMainMenuMusic)
        .op("SetSelectionScreenMusic", &SoundManager::SetSelectionScreenMusic)
        .op("SetGp", &SoundManager::SetGp)
        .op("PlayWarningBeepSound", &SoundManager::PlayWarningBeepSound)
        .op("PlaySparkSound", &SoundManager::PlaySparkSound)
        .op("PlayRobotOffSound", &SoundManager::PlayRobotOffSound)
        .op("SetIgnitionFailureSound", &SoundManager::SetIgnitionFailureSound)
        .op("SetCarEngineSound", &SoundManager::SetCarEngineSound)
        .op("SetMiniGunFiredSound", &SoundManager::SetMiniGunFiredSound)
        .op("SetRocketFiredSound", &SoundManager::SetRocketFiredSound)
        .op("PlayButtonClickSound", &SoundManager::PlayButtonClickSound)
        .op("PlayEnemyDieSound", &SoundManager::PlayEnemyDieSound)
        .op("PlayBlastSound", &SoundManager::PlayBlastSound)
        .op("PlayStampSound", &SoundManager::PlayStampSound)
        .op("PlaycoinSound", &SoundManager::PlaycoinSound)
        .op("PlayRobotDeathSound", &SoundManager::PlayRobotDeathSound)
        .op("PlayCarCrashSound", &SoundManager::PlayCarCrashSound)
        .op("PlayDialogueBoxSound", &SoundManager::PlayDialogueBoxSound)
        .op("PlayLevelCompleteSound", &SoundManager::PlayLevelCompleteSound)
        .op("PlayLevelFailSound", &SoundManager::PlayLevelFailSound)
        .op("PlayOuchSound", &SoundManager::PlayOuchSound)
        .op("PlayFlyTakeOffSound", &SoundManager::PlayFlyTakeOffSound)
        .op("PlayClaimRewardSound", &SoundManager::PlayClaimRewardSound)
        .op("PlayScrollSound", &SoundManager::PlayScrollSound)
        .op("PlayMetalSound", &SoundManager::PlayMetalSound)
        .op("PlayEnemyFireSound", &SoundManager::PlayEnemyFireSound);
});

SoundManager* SoundManager::instance() { return current().get(); }

void SoundManager::awake() {
    current() = this;
    musicValue = storedVolume(StoredKeys::musicValue, StoredDefaults::musicValue);
    soundValue = storedVolume(StoredKeys::fxValue, StoredDefaults::fxValue);
}

void SoundManager::onDestroy() {
    if (current().get() == this) current().reset();
}

void SoundManager::cue(const char* name, const nlohmann::json& detail) {
    nlohmann::json e = {{"cue", name}};
    if (!detail.is_null()) e["on"] = detail;
    Journal::record("sound", std::move(e));
}

void SoundManager::musicValueChanged(float value) {
    musicValue = value;
    KeyValueStore::global().setFloat(StoredKeys::musicValue, value);
    if (AudioSource* s = mm.get()) s->volume = musicValue;
}

void SoundManager::soundValueChanged(float value) {
    soundValue = value;
    KeyValueStore::global().setFloat(StoredKeys::fxValue, value);
}

void SoundManager::switched(const char* name, Ref<AudioSource>& source, float volume, bool on) {
    cue(name, on);
    AudioSource* s = source.get();
    if (!s) return;
    if (on) playAt(s, volume);
    else s->pause();
}

void SoundManager::SetMainMenuMusic(bool on) { switched("SetMainMenuMusic", mm, musicValue, on); }
void SoundManager::SetSelectionScreenMusic(bool on) { switched("SetSelectionScreenMusic", ss, musicValue, on); }
void SoundManager::SetGp(bool on) { switched("SetGp", gp, musicValue, on); }
void SoundManager::PlayWarningBeepSound(bool on) { switched("PlayWarningBeepSound", warningBeep, musicValue, on); }
void SoundManager::PlaySparkSound(bool on) { switched("PlaySparkSound", spark, musicValue, on); }
void SoundManager::PlayRobotOffSound(bool on) { switched("PlayRobotOffSound", robotOff, musicValue, on); }
void SoundManager::SetIgnitionFailureSound(bool on) { switched("SetIgnitionFailureSound", ignitionFailure, soundValue, on); }
void SoundManager::SetCarEngineSound(bool on) { switched("SetCarEngineSound", carEngine, soundValue, on); }

void SoundManager::SetMiniGunFiredSound(bool on) {
    cue("SetMiniGunFiredSound", on);
    AudioSource* s = miniGunFireSound.get();
    if (levelCompleted || !s) return;
    if (on) {
        if (!s->isPlaying()) playAt(s, soundValue);
    } else {
        s->stop();
    }
}

void SoundManager::SetRocketFiredSound(bool on) {
    cue("SetRocketFiredSound", on);
    AudioSource* s = rocketFireSound.get();
    if (on) {
        if (playRocketSoundOnce) return;
        playRocketSoundOnce = true;
        playAt(s, soundValue);
    } else if (s) {
        s->stop();
    }
}

void SoundManager::oneShot(const char* name, Ref<AudioSource>& source) {
    cue(name);
    playAt(source.get(), soundValue);
}

void SoundManager::PlayButtonClickSound() { oneShot("PlayButtonClickSound", buttonClickSound); }
void SoundManager::PlayEnemyDieSound() { oneShot("PlayEnemyDieSound", enemyDieSound); }
void SoundManager::PlayBlastSound() { oneShot("PlayBlastSound", blastSound); }
void SoundManager::PlayStampSound() { oneShot("PlayStampSound", stampSound); }
void SoundManager::PlaycoinSound() { oneShot("PlaycoinSound", coinSound); }
void SoundManager::PlayRobotDeathSound() { oneShot("PlayRobotDeathSound", robotDeath); }
void SoundManager::PlayCarCrashSound() { oneShot("PlayCarCrashSound", carCrash); }
void SoundManager::PlayDialogueBoxSound() { oneShot("PlayDialogueBoxSound", dialogueBox); }
void SoundManager::PlayLevelCompleteSound() { oneShot("PlayLevelCompleteSound", levelComplete); }
void SoundManager::PlayLevelFailSound() { oneShot("PlayLevelFailSound", levelFail); }
void SoundManager::PlayOuchSound() { oneShot("PlayOuchSound", ouch); }
void SoundManager::PlayFlyTakeOffSound() { oneShot("PlayFlyTakeOffSound", flyTakeOff); }
void SoundManager::PlayClaimRewardSound() { oneShot("PlayClaimRewardSound", claimReward); }
void SoundManager::PlayScrollSound() { oneShot("PlayScrollSound", scrollSound); }
void SoundManager::PlayMetalSound() { oneShot("PlayMetalSound", metalSound); }

void SoundManager::PlayEnemyFireSound() {
    if (playerDied) return;
    cue("PlayEnemyFireSound");
    AudioSource* s = enemyFireSound.get();
    if (!s) return;
    s->volume = soundValue / 3.0f;
    s->pitch = Random::range(0.86f, 1.0f);
    // Overlapping one-shots, so rapid shots do not cut each other off.
    if (s->volume > 0.0f) s->playOneShot(s->clip, 0.2f);
}

} // namespace iw::game
