#include "game/core/SplashVideo.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/video/VideoPlayer.h"

namespace iw::game {

static const auto reg = registerComponent<SplashVideo>("SplashVideo", [](TypeBuilder<SplashVideo>& t) {
    t.field("sceneToLoad", &SplashVideo::sceneToLoad).field("dummyloading", &SplashVideo::dummyloading);
});

void SplashVideo::start() {
    // The player sits on this object or below it, drawn by the full-screen video screen.
    player_ = getComponentInChildren<VideoPlayer>(true);
    if (!player_) player_ = gameObject().addComponent<VideoPlayer>();
    VideoPlayer::finished.subscribe(this, &SplashVideo::videoEnded);
    player_->playOnAwake = false;
    player_->skipOnTouch = true;
    player_->useRealTime = true;
    player_->url = kVideo;
    player_->play(); // a missing file ends at once, so the game still starts
}

void SplashVideo::onDestroy() { VideoPlayer::finished.unsubscribe(this, &SplashVideo::videoEnded); }

void SplashVideo::videoEnded(VideoPlayer* player) {
    if (player != player_ || loading_) return;
    loading_ = true;
    startCoroutine(loadMainScene());
}

Routine SplashVideo::loadMainScene() {
    co_await WaitForSeconds(0.1f);
    if (GameObject* loading = dummyloading.get()) loading->setActive(true);
    log::info("splash: loading {}", sceneToLoad);
    if (Engine* engine = Engine::instance()) engine->loadSceneAsync(sceneToLoad);
}

} // namespace iw::game
