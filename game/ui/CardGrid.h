#pragma once
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw::game {

// Lays a set of cards out in a grid that fills the screen it is on: it takes the number of
// columns that gives the largest cards (fewer, larger cards in more rows on a 4:3 tablet, one
// long grid on a phone), scales the cards to fit between `margins`, and on a screen wider than
// the grid needs widens each card (up to `maxStretch`) instead of leaving empty sides. The i-th
// child of every container takes slot i, so a card's face and its touch layer stay together;
// a last row that is not full is centred.
class CardGrid : public Component {
public:
    std::vector<Ref<GameObject>> containers; // none: this object's children
    glm::vec2 cardSize{300.0f, 280.0f};      // canvas units, at scale 1
    glm::vec2 gap{40.0f, 10.0f};
    glm::vec4 margins{60.0f, 150.0f, 60.0f, 140.0f}; // left, top, right, bottom: kept free
    std::vector<int> columnChoices{5, 4};
    // Scale 1 is the size the card's text was made readable at; the grid never goes below it.
    float minScale = 1.0f;
    float maxScale = 1.2f;
    float maxStretch = 1.35f;

    struct Layout {
        int columns = 0, rows = 0;
        float scale = 1.0f, stretch = 1.0f;
        std::vector<glm::vec2> centres; // of each slot, in canvas units from the area's centre
    };
    // The grid for `count` cards in an area of this size (canvas units, margins included).
    Layout layoutFor(int count, glm::vec2 area) const;
    // Places the cards now for the current screen.
    void applyNow();

protected:
    void onEnable() override { applyNow(); }
    void lateUpdate() override;

private:
    glm::vec2 seenArea_{0.0f};
};

} // namespace iw::game
