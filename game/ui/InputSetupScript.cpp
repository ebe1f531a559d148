/*
 * Runs the tilt calibration as two coroutines started together: TimerText rewrites the visible
 * count each second, while SetInitialAccelVal waits the full three seconds and then takes the
 * reading. They share no signal, so the displayed number and the delay agree only if the label
 * starts at 3. After the reading, the controls appear, the propeller object is told the value and
 * this object switches itself off.
 */
#include "game/ui/InputSetupScript.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"

#include <charconv>
#include <string>

namespace iw::game {

static const auto reg = registerComponent<InputSetupScript>("InputSetupScript", [](TypeBuilder<InputSetupScript>& t) {
    t.field("controls", &InputSetupScript::controls)
        .field("initialAccelVal", &InputSetupScript::initialAccelVal)
        .field("timerText", &InputSetupScript::timerText);
    t.op("CallibrateInput", &InputSetupScript::CallibrateInputAt);
});

void InputSetupScript::start() {
    if (GameObject* c = controls.get()) c->setActive(false);
}

void InputSetupScript::CallibrateInput(Transform* button) {
    if (!button || button->childCount() < 2) return;
    GameObject& prompt = button->getChild(0).gameObject();
    // The prompt's active state doubles as the started flag, so a second press cannot start
    // another pair of coroutines.
    if (!prompt.activeSelf()) return; // already counting, or done
    prompt.setActive(false);
    GameObject& count = button->getChild(1).gameObject();
    count.setActive(true);
    timerText = count.getComponent<ui::Text>();
    startCoroutine(TimerText(1.0f));
    startCoroutine(SetInitialAccelVal(3.0f));
}

void InputSetupScript::CallibrateInputAt(const std::string& buttonPath) {
    Scene* scene = Scene::current();
    GameObject* button = scene ? scene->find(buttonPath, true) : nullptr;
    // A missing scene or an unknown path ends as a null button, which CallibrateInput ignores.
    CallibrateInput(button ? &button->transform() : nullptr);
}

Routine InputSetupScript::TimerText(float delay) {
    co_await WaitForSeconds(delay);
    if (ui::Text* label = timerText.get()) {
        int n = 0;
        const std::string& s = label->text;
        // A label that is not a whole number counts as 0 rather than stopping the countdown.
        std::from_chars(s.data(), s.data() + s.size(), n);
        // A label of "3" becomes "2"; one that does not begin with a number becomes "-1".
        label->text = std::to_string(n - 1);
    }
    startCoroutine(TimerText(1.0f));
}

Routine InputSetupScript::SetInitialAccelVal(float delay) {
    co_await WaitForSeconds(delay);
    // Only the x axis is sampled, once, at the end of the wait, so earlier movement of the device
    // does not count.
    initialAccelVal = Input::acceleration().x;
    if (GameObject* c = controls.get()) c->setActive(true);
    if (GameObject* propeller = GameObject::find("AircraftPropeller")) propeller->sendMessage("SetInitialAccelValue", initialAccelVal);
    gameObject().setActive(false);
}

} // namespace iw::game
