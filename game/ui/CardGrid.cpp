/*
 * Picks columns, scale and stretch for a number of cards and writes the result into their
 * RectTransforms. layoutFor() only calculates; applyNow() gives it each container's child count
 * and the canvas size, and lateUpdate() repeats that when the size differs from the last one used.
 * A change in the number of children does not trigger a new layout, so code that adds or removes
 * cards must call applyNow().
 */
#include "game/ui/CardGrid.h"
#include "game/ui/UiPlacement.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace iw::game {

static const auto reg = registerComponent<CardGrid>("CardGrid", [](TypeBuilder<CardGrid>& t) {
    t.field("containers", &CardGrid::containers)
        .field("cardSize", &CardGrid::cardSize)
        .field("gap", &CardGrid::gap)
        .field("margins", &CardGrid::margins)
        .field("columnChoices", &CardGrid::columnChoices)
        .field("minScale", &CardGrid::minScale)
        .field("maxScale", &CardGrid::maxScale)
        .field("maxStretch", &CardGrid::maxStretch);
});

CardGrid::Layout CardGrid::layoutFor(int count, glm::vec2 area) const {
    Layout best;
    if (count <= 0 || cardSize.x <= 0.0f || cardSize.y <= 0.0f) return best;
    // At least one unit of room is kept, so margins larger than the area cannot make the scale
    // zero or negative.
    const glm::vec2 room{std::max(area.x - margins.x - margins.z, 1.0f), std::max(area.y - margins.y - margins.w, 1.0f)};
    for (int columns : columnChoices) {
        if (columns <= 0) continue;
        // Three cards with a choice of 5 are measured as 3 columns, so empty columns do not shrink
        // them.
        columns = std::min(columns, count);
        const int rows = (count + columns - 1) / columns;
        const glm::vec2 need{columns * cardSize.x + (columns - 1) * gap.x, rows * cardSize.y + (rows - 1) * gap.y};
        // Ten default cards on 1920x1080 have 1800x790 of room: 5 columns need 1660x570 and give
        // 1.08, 4 columns need 1320x860 and give 0.92, so 5 win.
        const float scale = std::min(room.x / need.x, room.y / need.y);
        // The first choice wins a tie: the scene lists the preferred shape first.
        if (best.columns == 0 || scale > best.scale + 1e-4f) {
            best.columns = columns;
            best.rows = rows;
            best.scale = scale;
        }
    }
    // The inner max keeps the range valid when maxScale is below minScale. A scale raised to
    // minScale can make the grid larger than its room.
    best.scale = std::clamp(best.scale, minScale, std::max(minScale, maxScale));
    // On 2400x1080 those ten cards are held at scale 1.2: 2280 / 1.2 - 160 leaves 1740 for 1500
    // units of cards, a stretch of 1.16.
    const float widthAtScale = room.x / best.scale - (best.columns - 1) * gap.x;
    best.stretch = std::clamp(widthAtScale / (best.columns * cardSize.x), 1.0f, std::max(1.0f, maxStretch));
    const glm::vec2 cell{cardSize.x * best.stretch + gap.x, cardSize.y + gap.y};
    // The grid is centred in the room between the margins.
    const glm::vec2 centre{(margins.x - margins.z) * 0.5f, (margins.w - margins.y) * 0.5f};
    for (int i = 0; i < count; ++i) {
        const int row = i / best.columns, col = i % best.columns;
        // Seven cards in 5 columns leave two in the second row, placed half a cell either side of
        // the middle.
        const int inRow = std::min(best.columns, count - row * best.columns);
        const float x = (col - (inRow - 1) * 0.5f) * cell.x;
        const float y = ((best.rows - 1) * 0.5f - row) * cell.y;
        best.centres.push_back(centre + glm::vec2(x, y) * best.scale);
    }
    return best;
}

void CardGrid::applyNow() {
    UiPlacement where;
    if (!UiPlacement::of(gameObject(), where)) return;
    seenArea_ = where.area.size();
    std::vector<GameObject*> boxes;
    if (containers.empty()) boxes.push_back(&gameObject());
    for (const Ref<GameObject>& c : containers)
        if (GameObject* g = c.get()) boxes.push_back(g);
    for (GameObject* box : boxes) {
        const auto& children = box->transform().children();
        const Layout l = layoutFor(static_cast<int>(children.size()), where.area.size());
        // Slots are placed from the centre of the container, which fills its canvas.
        for (size_t i = 0; i < children.size() && i < l.centres.size(); ++i) {
            GameObject& card = children[i]->gameObject();
            auto* rt = card.getComponent<ui::RectTransform>();
            if (!rt) continue;
            // With anchors and pivot in the middle, anchoredPosition is the offset between the two
            // centres, the form layoutFor() returns.
            rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            rt->pivot = {0.5f, 0.5f};
            rt->anchoredPosition = l.centres[i];
            // Stretch goes into the width, not the scale, so the card's contents are not
            // distorted.
            rt->sizeDelta = {cardSize.x * l.stretch, cardSize.y};
            card.transform().setLocalScale({l.scale, l.scale, 1.0f});
        }
    }
}

void CardGrid::lateUpdate() {
    UiPlacement where;
    if (UiPlacement::of(gameObject(), where) && where.area.size() != seenArea_) applyNow();
}

} // namespace iw::game
