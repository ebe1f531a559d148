/*
 * Copies a player's newest RGBA frame into a texture owned here and gives that texture to the
 * Image. lateUpdate polls the player and returns early unless the frame serial has changed. The
 * texture is kept until the video's size differs from it.
 */
#include "engine/ui/VideoScreen.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/video/VideoPlayer.h"

#include <cstring>

namespace iw::ui {

static const auto reg = registerComponent<VideoScreen>("VideoScreen", [](TypeBuilder<VideoScreen>& t) {
    t.field("player", &VideoScreen::player);
});

void VideoScreen::lateUpdate() {
    VideoPlayer* p = player ? player.get() : getComponent<VideoPlayer>();
    Image* image = getComponent<Image>();
    // rgba() is null until a frame has been shown, also after a stop, so the image keeps its last
    // picture meanwhile.
    if (!p || !image || !p->rgba() || p->frameSerial() == shownSerial_) return;
    shownSerial_ = p->frameSerial();
    const int w = p->width(), h = p->height();
    if (!texture_ || texture_->width() != w || texture_->height() != h) {
        texture_ = std::make_shared<Texture>(w, h);
        texture_->repeat = false;
        texture_->name = "video";
    }
    // Video rows come top first; textures are drawn bottom row first.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(h));
    // With h = 3, source row 0 lands in row 2 and row 2 in row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + row * static_cast<size_t>(h - 1 - y), p->rgba() + row * static_cast<size_t>(y), row);
    texture_->setPixels(std::move(pixels));
    image->sprite = texture_;
}

} // namespace iw::ui
