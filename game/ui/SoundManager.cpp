/*
 * Plays the game's music and effects and keeps their volumes in line with the two stored settings.
 * awake() publishes the manager through instance() and reads the settings; from then on update()
 * moves the music fades and rewrites the volumes of the scene's sources. Tracks go through
 * music(), on/off sounds through switched(), and simple effects through oneShot() on their one
 * scene source. Blasts, enemy sounds and hits go through shot(), which makes a short-lived voice
 * for each so they can overlap. cue() journals a request before its source is looked up, so an
 * unset source still leaves a record.
 */
#include "game/ui/SoundManager.h"
#include "game/core/StoredValues.h"
#include "game/core/StoredKeys.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"

namespace iw::game {
namespace {
// A function-local static is built on first use, so the reference exists whatever the order in
// which other static objects are initialised.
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
        .field("playRocketSoundOnce", &SoundManager::playRocketSoundOnce)
        .field("hitSound", &SoundManager::hitSound)
        .field("engineSounds", &SoundManager::engineSounds)
        .field("hitBodyClip", &SoundManager::hitBodyClip)
        .field("miniGunSpinUp", &SoundManager::miniGunSpinUp)
        .field("miniGunSpinDown", &SoundManager::miniGunSpinDown)
        .field("headroomDb", &SoundManager::headroomDb)
        .field("duckDepthDb", &SoundManager::duckDepthDb)
        .field("duckHoldSeconds", &SoundManager::duckHoldSeconds)
        .field("duckReleaseSeconds", &SoundManager::duckReleaseSeconds)
        .field("fadeSeconds", &SoundManager::fadeSeconds);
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
        .op("PlayEnemyFireSound", &SoundManager::PlayEnemyFireSound)
        .op("PlayEnemyFireSoundAt", &SoundManager::PlayEnemyFireSoundAt)
        .op("PlayBlastSoundAt", &SoundManager::PlayBlastSoundAt)
        .op("PlayEnemyDieSoundAt", &SoundManager::PlayEnemyDieSoundAt)
        .op("PlayHitSound", &SoundManager::PlayHitSound);
});

// Null until a manager has run awake() and again after that one is destroyed, so callers must test
// the result.
SoundManager* SoundManager::instance() { return current().get(); }

void SoundManager::awake() {
    // The manager that woke last wins. The stored settings below then replace whatever volumes the
    // scene data gave the two fields.
    current() = this;
    musicValue = storedVolume(StoredKeys::musicValue, StoredDefaults::musicValue);
    soundValue = storedVolume(StoredKeys::fxValue, StoredDefaults::fxValue);
    AudioSystem::current().setHeadroom(headroomDb);
    applyVolumes();
}

void SoundManager::onDestroy() {
    // Clears the reference only if it still points here: when a newer manager has already taken
    // over, destroying the old one must not unregister it.
    if (current().get() == this) current().reset();
}

// Builds one journal entry. A null detail is left out, so a plain effect records just its cue
// name, while a placed one adds its position as a three-number array under "at".
void SoundManager::cue(const char* name, const nlohmann::json& detail, const char* key) {
    nlohmann::json e = {{"cue", name}};
    if (!detail.is_null()) e[key] = detail;
    Journal::record("sound", std::move(e));
}

// Finds the fade state of a music source by its pointer and adds an entry the first time a source
// is asked for. A source therefore has one entry, which keeps its level between calls.
SoundManager::Fade* SoundManager::fadeOf(AudioSource* s) {
    for (Fade& f : fades_)
        if (f.source == s) return &f;
    fades_.push_back(Fade{s});
    return &fades_.back();
}

// The settings reach every source, playing or not. Warning beep, spark and power-down follow
// the music volume, as the settings screen has always had them.
void SoundManager::applyVolumes() {
    // Music volume is the setting times the fade level: a setting of 0.8 at level 0.25 gives 0.2.
    // Keeping the two factors apart lets the player move the slider in the middle of a fade.
    for (Ref<AudioSource>* r : {&gp, &mm, &ss})
        if (AudioSource* s = r->get()) s->volume = musicValue * fadeOf(s)->level;
    for (Ref<AudioSource>* r : {&warningBeep, &spark, &robotOff})
        if (AudioSource* s = r->get()) s->volume = musicValue;
    // Since update() ends here too, a volume written to one of these sources elsewhere lasts only
    // until the next update. A new source field must join one of these lists to follow the
    // settings.
    for (Ref<AudioSource>* r : {&rocketFireSound, &miniGunFireSound, &blastSound, &enemyDieSound, &enemyFireSound,
                                &buttonClickSound, &robotDeath, &ignitionFailure, &carEngine, &carCrash, &dialogueBox,
                                &levelComplete, &levelFail, &ouch, &flyTakeOff, &coinSound, &stampSound, &claimReward,
                                &scrollSound, &metalSound, &hitSound})
        if (AudioSource* s = r->get()) s->volume = soundValue;
    for (Ref<AudioSource>& r : engineSounds)
        if (AudioSource* s = r.get()) s->volume = soundValue;
}

// Real time: fades run on in the pause dialog, whose time scale is nearly 0.
void SoundManager::update() {
    // The share of a full fade covered by this frame: 0.02 s with fadeSeconds at 0.5 gives 0.04,
    // so a full fade takes 25 such frames. With no fade time the step is 1, which completes any
    // fade at once.
    const float step = fadeSeconds > 0 ? Time::unscaledDeltaTime() / fadeSeconds : 1.0f;
    for (Fade& f : fades_) {
        // The clamp to the target stops a large step from overshooting and making the level swing
        // back and forth.
        if (f.level < f.target) f.level = std::min(f.target, f.level + step);
        else if (f.level > f.target) f.level = std::max(f.target, f.level - step);
        // The pause waits until the track is silent, so it is not heard as a cut. Clearing the
        // flag makes it happen once per fade-out.
        if (f.pauseAtEnd && f.level <= 0.0f) {
            f.pauseAtEnd = false;
            if (f.source) f.source->pause();
        }
    }
    // After the fades, so the new levels are heard in this frame.
    applyVolumes();
}

void SoundManager::musicValueChanged(float value) {
    musicValue = value;
    // Written under the same key that awake() reads, so the next manager starts with this value.
    // The effects setting below works the same way.
    KeyValueStore::global().setFloat(StoredKeys::musicValue, value);
    applyVolumes();
}

void SoundManager::soundValueChanged(float value) {
    soundValue = value;
    KeyValueStore::global().setFloat(StoredKeys::fxValue, value);
    applyVolumes();
}

// A track that already plays goes on (closing a dialog, resuming); one that starts fades in
// from where it was paused, one that stops fades out and then pauses.
void SoundManager::music(const char* name, Ref<AudioSource>& source, bool on) {
    cue(name, on);
    AudioSource* s = source.get();
    if (!s) return;
    Fade* f = fadeOf(s);
    if (on) {
        // Also catches a track that is still fading out: the pending pause is cancelled and, as it
        // is still playing, the return below leaves its level alone, so it rises again from where
        // it was instead of dropping to 0.
        f->target = 1;
        f->pauseAtEnd = false;
        if (s->isPlaying()) return;
        // The level is reset before playing, so the first moment is silent when a fade is set.
        // Without this, a track could start loud and jump down at the next update.
        f->level = fadeSeconds > 0 ? 0.0f : 1.0f;
        playAt(s, musicValue * f->level);
    } else if (s->isPlaying()) {
        f->target = 0;
        f->pauseAtEnd = true;
        // Without a fade time the pause happens inside this call and does not wait for update().
        if (fadeSeconds <= 0) {
            f->level = 0;
            f->pauseAtEnd = false;
            s->pause();
        }
    }
}

// Plays or pauses a sound that callers hold on and off. Off pauses rather than stops, so the next
// on continues from the same place.
void SoundManager::switched(const char* name, Ref<AudioSource>& source, Volume volume, bool on) {
    cue(name, on);
    AudioSource* s = source.get();
    if (!s) return;
    // The group passed in must match the one applyVolumes() uses for this source; otherwise the
    // volume would change at the next update.
    if (on) playAt(s, volume == Volume::music ? musicValue : soundValue);
    else s->pause();
}

void SoundManager::SetMainMenuMusic(bool on) { music("SetMainMenuMusic", mm, on); }
void SoundManager::SetSelectionScreenMusic(bool on) { music("SetSelectionScreenMusic", ss, on); }
void SoundManager::SetGp(bool on) { music("SetGp", gp, on); }
void SoundManager::PlayWarningBeepSound(bool on) { switched("PlayWarningBeepSound", warningBeep, Volume::music, on); }
void SoundManager::PlaySparkSound(bool on) { switched("PlaySparkSound", spark, Volume::music, on); }
void SoundManager::PlayRobotOffSound(bool on) { switched("PlayRobotOffSound", robotOff, Volume::music, on); }
void SoundManager::SetIgnitionFailureSound(bool on) { switched("SetIgnitionFailureSound", ignitionFailure, Volume::effects, on); }
void SoundManager::SetCarEngineSound(bool on) { switched("SetCarEngineSound", carEngine, Volume::effects, on); }

// The barrels spin up under the first rounds and wind down after the last.
void SoundManager::SetMiniGunFiredSound(bool on) {
    cue("SetMiniGunFiredSound", on);
    AudioSource* s = miniGunFireSound.get();
    if (levelCompleted || !s) return;
    if (on) {
        // Callers may repeat the request while the trigger is held: a gun already sounding neither
        // restarts nor spins up again.
        if (s->isPlaying()) return;
        playAt(s, soundValue);
        if (miniGunSpinUp) s->playOneShot(miniGunSpinUp);
    } else if (s->isPlaying()) {
        // Stop comes first because the wind-down plays on the same source; in the other order the
        // stop would come after the new sound had begun. The isPlaying() test keeps a repeated off
        // from winding down twice.
        s->stop();
        if (miniGunSpinDown) s->playOneShot(miniGunSpinDown);
    }
}

void SoundManager::SetRocketFiredSound(bool on) {
    cue("SetRocketFiredSound", on);
    AudioSource* s = rocketFireSound.get();
    if (on) {
        // The flag latches: the first on sets it and further ones return early for as long as it
        // stays set. Off stops the source but does not clear the flag, so whoever wants the sound
        // again must reset it.
        if (playRocketSoundOnce) return;
        playRocketSoundOnce = true;
        playAt(s, soundValue);
    } else if (s) {
        s->stop();
    }
}

// Plays an effect on its single scene source, so there is one voice per effect. Sounds that must
// overlap use shot() instead. An unset source is caught by playAt().
void SoundManager::oneShot(const char* name, Ref<AudioSource>& source) {
    cue(name);
    playAt(source.get(), soundValue);
}

// Plays a clip on a temporary child object, using `from` as a template for range, bus and spatial
// setting; the template itself is not played. A null clip means the template's own, and a null
// position means the sound is not placed in the world.
void SoundManager::shot(AudioSource& from, const std::shared_ptr<AudioClip>& clip, const glm::vec3* at, float pitch,
                        float scale) {
    const std::shared_ptr<AudioClip>& c = clip ? clip : from.clip;
    // With effects at zero, or the manager inactive, no object is created at all.
    if (!c || soundValue <= 0.0f || !isActiveAndEnabled()) return;
    Scene& scene = gameObject().scene();
    GameObject* o = scene.createObject(from.gameObject().name() + "Shot", &gameObject());
    if (at) o->transform().setPosition(*at);
    auto* a = o->addComponent<AudioSource>();
    // The playOneShot() call below is meant to be the one start of this voice.
    a->playOnAwake = false;
    // Fixed for the life of the voice: applyVolumes() does not know these temporary sources, so a
    // later settings change reaches only new shots.
    a->volume = soundValue;
    a->pitch = pitch;
    // Both are needed: without a position the voice is flat even if the template is spatial.
    a->spatial = at && from.spatial;
    a->minDistance = from.minDistance;
    a->maxDistance = from.maxDistance;
    a->bus = from.bus;
    a->playOneShot(c, scale);
    // Pitch changes how long the clip lasts: 1.2 s at pitch 0.8 plays for 1.5 s, so the object
    // goes after 1.7 s. The extra 0.2 s keeps the tail from being cut, and the floor of 0.1
    // prevents a division by zero.
    scene.destroy(o, c->length() / std::max(pitch, 0.1f) + 0.2f);
}

// Asks the audio system for a duck with the depth, hold and release set in the fields. Blasts,
// enemy and robot deaths and car crashes call it before they play.
void SoundManager::duck() { AudioSystem::current().duck(duckDepthDb, duckHoldSeconds, duckReleaseSeconds); }

void SoundManager::PlayButtonClickSound() { oneShot("PlayButtonClickSound", buttonClickSound); }
void SoundManager::PlayEnemyDieSound() {
    cue("PlayEnemyDieSound");
    duck();
    // A random pitch up to 8 percent either way keeps a run of identical deaths from sounding
    // mechanical.
    if (AudioSource* s = enemyDieSound.get()) shot(*s, nullptr, nullptr, Random::range(0.92f, 1.08f), 1.0f);
}
void SoundManager::PlayBlastSound() {
    cue("PlayBlastSound");
    duck();
    if (AudioSource* s = blastSound.get()) shot(*s, nullptr, nullptr, Random::range(0.9f, 1.05f), 1.0f);
}
void SoundManager::PlayStampSound() { oneShot("PlayStampSound", stampSound); }
void SoundManager::PlaycoinSound() { oneShot("PlaycoinSound", coinSound); }
void SoundManager::PlayRobotDeathSound() {
    duck();
    oneShot("PlayRobotDeathSound", robotDeath);
}
void SoundManager::PlayCarCrashSound() {
    duck();
    oneShot("PlayCarCrashSound", carCrash);
}
void SoundManager::PlayDialogueBoxSound() { oneShot("PlayDialogueBoxSound", dialogueBox); }
void SoundManager::PlayLevelCompleteSound() { oneShot("PlayLevelCompleteSound", levelComplete); }
void SoundManager::PlayLevelFailSound() { oneShot("PlayLevelFailSound", levelFail); }
void SoundManager::PlayOuchSound() { oneShot("PlayOuchSound", ouch); }
void SoundManager::PlayFlyTakeOffSound() { oneShot("PlayFlyTakeOffSound", flyTakeOff); }
void SoundManager::PlayClaimRewardSound() { oneShot("PlayClaimRewardSound", claimReward); }
void SoundManager::PlayScrollSound() { oneShot("PlayScrollSound", scrollSound); }
void SoundManager::PlayMetalSound() { oneShot("PlayMetalSound", metalSound); }

void SoundManager::PlayBlastSoundAt(const glm::vec3& at) {
    // The cue has the same name as the unplaced version, so a journal reader counts both together
    // and tells them apart by the "at" entry.
    cue("PlayBlastSound", nlohmann::json{at.x, at.y, at.z}, "at");
    duck();
    if (AudioSource* s = blastSound.get()) shot(*s, nullptr, &at, Random::range(0.9f, 1.05f), 1.0f);
}

void SoundManager::PlayEnemyDieSoundAt(const glm::vec3& at) {
    cue("PlayEnemyDieSound", nlohmann::json{at.x, at.y, at.z}, "at");
    duck();
    // Same pitch range as the unplaced version; change both together so the two do not drift
    // apart.
    if (AudioSource* s = enemyDieSound.get()) shot(*s, nullptr, &at, Random::range(0.92f, 1.08f), 1.0f);
}

// Enemy fire is levelled by its clip (under the player's own guns) and rolls off with distance;
// each shot has its own voice and pitch, so rapid shots overlap without retuning each other.
void SoundManager::PlayEnemyFireSound() {
    // Returns before the cue, so enemy fire after the player's death leaves no journal entry
    // either.
    if (playerDied) return;
    cue("PlayEnemyFireSound");
    if (AudioSource* s = enemyFireSound.get()) shot(*s, nullptr, nullptr, Random::range(0.86f, 1.0f), 1.0f);
}

void SoundManager::PlayEnemyFireSoundAt(const glm::vec3& at) {
    if (playerDied) return;
    cue("PlayEnemyFireSound", nlohmann::json{at.x, at.y, at.z}, "at");
    if (AudioSource* s = enemyFireSound.get()) shot(*s, nullptr, &at, Random::range(0.86f, 1.0f), 1.0f);
}

// Hits overlap instead of restarting one ring; each differs in pitch and weight.
void SoundManager::PlayHitSound(const glm::vec3& at) {
    cue("PlayHitSound", nlohmann::json{at.x, at.y, at.z}, "at");
    AudioSource* s = hitSound.get();
    if (!s) return;
    shot(*s, nullptr, &at, Random::range(0.85f, 1.15f), Random::range(0.75f, 1.0f));
    // An optional second layer under the ring, at 0.35 to 0.6 of the volume against 0.75 to 1 for
    // the ring. It borrows the range and bus of hitSound but plays its own clip, with its own
    // random pitch, so the pair varies from hit to hit.
    if (hitBodyClip) shot(*s, hitBodyClip, &at, Random::range(0.9f, 1.1f), Random::range(0.35f, 0.6f));
}

} // namespace iw::game
