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
    if (!p || !image || !p->rgba() || p->frameSerial() == shownSerial_) return;
    shownSerial_ = p->frameSerial();
    const int w = p->width(), h = p->height();
    if (!texture_ || texture_->width() != w || texture_->height() != h) {
        texture_ = std::make_shared<Texture>(w, h);
        texture_->repeat = false;
        texture_->name = "video";
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    std::memcpy(pixels.data(), p->rgba(), pixels.size());
    texture_->setPixels(std::move(pixels));
    image->sprite = texture_;
}

} // namespace iw::ui
