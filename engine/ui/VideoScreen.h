#pragma once
#include "engine/core/Component.h"

#include <memory>

namespace iw {
class Texture;
class VideoPlayer;
} // namespace iw

namespace iw::ui {

class Image;

// Shows a VideoPlayer's frames in the Image on the same object (full screen when its rect
// stretches over the canvas): each new frame is copied into the image's texture.
class VideoScreen : public Component {
public:
    Ref<VideoPlayer> player; // empty: the one on this object

    void lateUpdate() override;

private:
    std::shared_ptr<Texture> texture_;
    uint64_t shownSerial_ = 0;
};

} // namespace iw::ui
