/*
 * Runs the settings sliders, the swipe rotation and the tilt calibration inside real engine
 * frames, on scenes built object by object in the tests. Input goes in through the static Input
 * state, the global key-value store or a direct call to a handler; the engine is then stepped at
 * 60 frames a second, and component fields, active flags and stored values are read back.
 * Components that start with their object get their references before the first frame that runs
 * them.
 */
#include "game/ui/InputSetupScript.h"
#include "game/ui/SoundManager.h"
#include "game/ui/screenRotation.h"
#include "game/ui/settings.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

// Stands in for the flight controller that takes the neutral tilt.
class TiltReceiver : public Component {
public:
    // Starts at a value no test feeds in as tilt, so a call that never came cannot look like a
    // delivered reading.
    float received = -100.0f;
    int calls = 0;
    void SetInitialAccelValue(float v) {
        received = v;
        ++calls;
    }
};
// TiltReceiver lives in this unnamed namespace, so game code cannot name the type and reaches
// SetInitialAccelValue through the operation registered here.
const auto reg = registerComponent<TiltReceiver>("TiltReceiverForTests", [](TypeBuilder<TiltReceiver>& t) {
    t.op("SetInitialAccelValue", &TiltReceiver::SetInitialAccelValue);
});

// The scene builder does nothing, so the loaded scene holds just what a test creates in it.
class Settings : public GameTest {
protected:
    Settings() {
        engine.setSceneBuilder([](Scene&, const std::string&) {});
        scene = &engine.loadSceneNow("settings");
    }
    // Steps whole frames until the engine clock has moved on by s. The small tolerance keeps
    // rounding in the summed 1/60 steps from costing an extra frame.
    void seconds(double s) {
        const double end = Time::time() + s;
        while (Time::time() < end - 1e-6) engine.frame(1.0 / 60);
    }
};

TEST_F(Settings, SlidersShowTheStoredVolumesAndStoreMoves) {
    KeyValueStore::global().setFloat("musicValue", 0.6f);
    KeyValueStore::global().setFloat("fxValue", 0.8f);
    scene->createObject("Sound")->addComponent<SoundManager>();
    GameObject* panel = scene->createObject("Panel");
    // The panel stays inactive until both slider references are set, so the component does not
    // wake with them empty.
    panel->setActive(false);
    auto* music = scene->createObject("Music", panel)->addComponent<ui::Slider>();
    auto* sound = scene->createObject("Sound", panel)->addComponent<ui::Slider>();
    auto* s = panel->addComponent<settings>();
    s->musicSlider = music;
    s->soundSlider = sound;
    panel->setActive(true);
    engine.frame(1.0 / 60);
    EXPECT_FLOAT_EQ(music->value(), 0.6f);
    EXPECT_FLOAT_EQ(sound->value(), 0.8f);
    // The slider moves silently here, so the store can change only through the handler called on
    // the next line.
    music->setValueWithoutNotify(0.3f);
    s->MusicSliderValueChanged();
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("musicValue", -1), 0.3f);
    sound->setValueWithoutNotify(0.1f);
    s->SoundSliderValueChanged();
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("fxValue", -1), 0.1f);
}

TEST_F(Settings, SwipeTurnsTheRigAndKeepsTheAngle) {
    GameObject* rig = scene->createObject("Rig");
    rig->transform().setPosition({3, 4, 5});
    auto* turn = rig->addComponent<screenRotation>();
    Input::setAxis("Horizontal_Touch", 1.0f);
    seconds(1.0);
    Input::setAxis("Horizontal_Touch", 0.0f);
    seconds(0.5);
    // Full deflection turns 40 degrees a second, so one frame is worth 40 / 60 = 0.67 degrees,
    // just inside the tolerance. The idle half second before this check must add nothing.
    EXPECT_NEAR(turn->angleH, 40.0f, 0.7f); // one frame either side
    const glm::vec3 f = rig->transform().forward();
    // The heading is the negative of angleH: at an angleH of 40 the rig faces 40 degrees to the
    // other side of +z.
    EXPECT_NEAR(std::atan2(f.x, f.z) * 180.0 / 3.14159265, -turn->angleH, 0.01);
    EXPECT_NEAR(f.y, 0.0f, 1e-5f) << "no pitch";
    EXPECT_EQ(rig->transform().position(), glm::vec3(3, 4, 5));
    // Beyond full deflection counts as full.
    Input::setAxis("Horizontal_Touch", -5.0f);
    // Half a second at full speed is 40 x 0.5 = 20 degrees; an unclamped axis of -5 would have
    // turned the rig by 100.
    const float before = turn->angleH;
    seconds(0.5);
    EXPECT_NEAR(turn->angleH - before, -20.0f, 0.7f);
}

TEST_F(Settings, CalibrationCountsDownOnceThenCapturesTheTilt) {
    GameObject* propeller = scene->createObject("AircraftPropeller");
    auto* receiver = propeller->addComponent<TiltReceiver>();
    GameObject* controls = scene->createObject("FlightControls");
    GameObject* panel = scene->createObject("Calibration");
    GameObject* button = scene->createObject("CalibrateButton", panel);
    GameObject* prompt = scene->createObject("Prompt", button);
    GameObject* count = scene->createObject("Count", button);
    count->setActive(false);
    count->addComponent<ui::Text>()->text = "3";
    auto* setup = panel->addComponent<InputSetupScript>();
    setup->controls = controls;
    engine.frame(1.0 / 60);
    EXPECT_FALSE(controls->activeSelf()) << "hidden until calibrated";

    Input::setAcceleration({0.25f, -0.1f, -0.95f});
    setup->CallibrateInputAt("/Calibration/CalibrateButton");
    setup->CallibrateInputAt("/Calibration/CalibrateButton"); // a second press starts nothing
    EXPECT_FALSE(prompt->activeSelf());
    EXPECT_TRUE(count->activeSelf());
    auto* label = count->getComponent<ui::Text>();
    // The extra 0.02 s puts this check just past the first tick. The whole seconds that follow
    // keep that offset, so each label is read shortly after it changes, and the capture falls
    // before the third check.
    seconds(1.02);
    EXPECT_EQ(label->text, "2");
    seconds(1.0);
    EXPECT_EQ(label->text, "1");
    EXPECT_EQ(receiver->calls, 0);
    seconds(1.0);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_FLOAT_EQ(receiver->received, 0.25f);
    EXPECT_FLOAT_EQ(setup->initialAccelVal, 0.25f);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    // Waiting on past the capture shows that neither the second press nor the finished countdown
    // delivers another reading.
    seconds(2.0);
    EXPECT_EQ(receiver->calls, 1);
}

} // namespace
} // namespace iw::game
