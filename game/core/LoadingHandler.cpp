/*
 * Fades a loading image out by lowering its alpha in steps until it reaches zero or the image is
 * gone.
 */
#include "game/core/LoadingHandler.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace iw::game {

static const auto reg = registerComponent<LoadingHandler>("LoadingHandler", [](TypeBuilder<LoadingHandler>& t) {
    t.field("LoadingLayer", &LoadingHandler::LoadingLayer).field("alphaDecreaseAmount", &LoadingHandler::alphaDecreaseAmount);
});

void LoadingHandler::start() { startCoroutine(fade()); }

Routine LoadingHandler::fade() {
    for (;;) {
        // Fetched again on each pass, because the image can disappear during the wait.
        ui::Image* image = LoadingLayer.get();
        if (!image || image->color.a <= 0.0f) co_return;
        Color c = image->color;
        // Never below zero, and a zero or negative step must not spin forever.
        c.a = std::max(0.0f, c.a - std::max(alphaDecreaseAmount, 0.0f));
        if (alphaDecreaseAmount <= 0.0f) c.a = 0.0f;
        image->color = c;
        // A step of 0.25 clears an opaque image in four passes.
        co_await WaitForSeconds(0.05f);
    }
}

} // namespace iw::game
