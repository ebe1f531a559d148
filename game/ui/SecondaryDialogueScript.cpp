/*
 * Shows one of a list of follow-up messages and closes its panel after OK. Missions reach the
 * dialog through SDS, pick a message by index with SecondaryText, and OKButton starts the delayed
 * close. Both find their objects by child position, so reordering the children breaks them.
 */
#include "game/ui/SecondaryDialogueScript.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace iw::game {
namespace {
// Accepts a null object and returns null for a bad index, so lookups can be chained and checked
// once at the end.
GameObject* childAt(const GameObject* o, int index) {
    if (!o) return nullptr;
    const auto& children = o->transform().children();
    if (index < 0 || static_cast<size_t>(index) >= children.size()) return nullptr;
    return &children[static_cast<size_t>(index)]->gameObject();
}
} // namespace

static const auto reg = registerComponent<SecondaryDialogueScript>(
    "SecondaryDialogueScript", [](TypeBuilder<SecondaryDialogueScript>& t) {
        t.field("SecObj", &SecondaryDialogueScript::SecObj);
        t.op("SecondaryText", &SecondaryDialogueScript::SecondaryText).op("OKButton", &SecondaryDialogueScript::OKButton);
    });

void SecondaryDialogueScript::awake() { SDS = this; }

GameObject* SecondaryDialogueScript::panel() const { return childAt(&gameObject(), kPanelChild); }

void SecondaryDialogueScript::SecondaryText(int i) {
    // An index outside SecObj leaves the previous message in place.
    if (i < 0 || static_cast<size_t>(i) >= SecObj.size()) return;
    GameObject* label = childAt(childAt(panel(), 0), kMessageChild);
    if (!label) return;
    if (auto* text = label->getComponent<ui::Text>()) text->setText(SecObj[static_cast<size_t>(i)]);
}

// The short wait lets the button's press show before the panel goes.
void SecondaryDialogueScript::OKButton() { startCoroutine(closeSoon()); }

Routine SecondaryDialogueScript::closeSoon() {
    co_await WaitForSeconds(0.5);
    // The panel is looked up after the wait, not before, so no pointer is held across the pause.
    if (GameObject* p = panel()) p->setActive(false);
}

} // namespace iw::game
