#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <string>

namespace iw {
class VideoPlayer;
}

namespace iw::game {

// The first scene: plays "Tarvo.mp4" full screen (a touch ends it early), then shows the
// loading image and loads the main scene in the background.
class SplashVideo : public Component {
public:
    static constexpr const char* kVideo = "Tarvo.mp4";

    std::string sceneToLoad = "GamePlay";
    Ref<GameObject> dummyloading;

    void start() override;
    void onDestroy() override;

private:
    void videoEnded(VideoPlayer* player);
    Routine loadMainScene();

    VideoPlayer* player_ = nullptr;
    bool loading_ = false;
};

} // namespace iw::game
