/*
 * Feeds key, pad and mouse events to InputBindings and checks what comes out through Input's
 * static axes, acceleration and back key, and through the pressed state of buttons. The JSON table
 * is parsed first, with errors that name the place; the Bindings fixture then registers the result
 * as an engine system. Many effects show as soon as the event call returns, while back is read
 * after a frame has run. Held keys stay held from call to call until released, so the order of
 * events within a test matters.
 */
#include "UiFixture.h"
#include "engine/data/Assets.h"
#include "engine/input/InputBindings.h"

namespace iw {
namespace {

using Table = InputBindings::Table;

// Shared by the parser test and the Bindings fixture. The dead zone of 0.2, the sensitivity of 2,
// the 50 pixels per unit and the 30 degrees all enter expected values further down, so changing
// one means working those out again.
const char* const kTable = R"({
  // comments are allowed: the file is meant to be edited
  "deadZone": 0.2,
  "look": {"sensitivity": 2.0, "invertY": false, "mousePixelsPerUnit": 50},
  "axes": {
    "Horizontal": {"negative": ["A", "Left"], "positive": ["D", "Right"], "stick": "leftx"},
    "Vertical": {"negative": ["S"], "positive": ["W"], "stick": "lefty", "invert": true},
    "Horizontal_Touch": {"stick": "rightx", "mouse": "x", "look": "x"},
    "Vertical_Touch": {"stick": "righty", "mouse": "y", "invert": true, "look": "y"}
  },
  "buttons": [
    {"control": "FlyButton", "keys": ["Space"], "pad": ["a"]},
    {"control": "/Canvas/Fire", "keys": ["F"], "pad": ["righttrigger"]}
  ],
  "back": {"keys": ["Escape", "AC Back"], "pad": ["b"]},
  "tilt": {"left": ["Q"], "right": ["E"], "stickX": "leftx", "maxDegrees": 30}
})";

TEST(BindingTable, ParsesTheDocumentedFormat) {
    Table t = InputBindings::parse(kTable, "bindings.json");
    ASSERT_EQ(t.axes.size(), 4u);
    EXPECT_FLOAT_EQ(t.deadZone, 0.2f);
    EXPECT_FLOAT_EQ(t.lookSensitivity, 2.0f);
    ASSERT_EQ(t.buttons.size(), 2u);
    EXPECT_EQ(t.buttons[1].control, "/Canvas/Fire");
    EXPECT_EQ(t.backPad, std::vector<std::string>{"b"});
    EXPECT_EQ(t.tilt.stickX, "leftx");
}

// Syntax errors carry line and column, and errors of meaning carry the path of the entry. In the
// first row the text ends after 9 characters, so the error is at column 10. In the nesting row the
// 17th bracket is the first beyond 16 levels, and parsing must stop there rather than recurse
// 100,000 deep.
TEST(BindingTable, ReportsWhereATableIsWrong) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"bad JSON", R"({"axes": )", "bindings.json:1:10: bad JSON"},
        {"a number beyond a double", "{\n  \"deadZone\": 1e999}", "bindings.json:2:15: bad JSON: number overflow"},
        {"a number beyond a float", R"({"deadZone": -1e300})", "deadZone: must be between 0 and 0.95"},
        {"nesting 100,000 deep", std::string(100000, '['), "bindings.json:1:17: nested deeper than 16 levels"},
        {"a control that is not a string", R"({"buttons": [{"control": 5, "keys": ["a"]}]})", "buttons[0]: needs \"control\""},
        {"a mouse axis that is a number", R"({"axes": {"H": {"mouse": 1}}})", "axes.H.mouse: expected \"x\" or \"y\""},
        {"unknown top-level key", R"({"axis": {}})", "bindings.json: unknown key 'axis'"},
        {"typo in a button", R"({"buttons": [{"contrl": "Fly", "keys": ["Space"]}]})", "buttons[0]: unknown key 'contrl'"},
        {"button without a control", R"({"buttons": [{"keys": ["Space"]}]})", "buttons[0]: needs \"control\""},
        {"button without any input", R"({"buttons": [{"control": "Fly"}]})", "buttons[0]: binds no key or pad button"},
        {"unknown pad button", R"({"buttons": [{"control": "Fly", "pad": ["z"]}]})", "buttons[0].pad: unknown pad button 'z'"},
        {"unknown stick", R"({"axes": {"Horizontal": {"stick": "leftz"}}})", "axes.Horizontal.stick: unknown pad axis 'leftz'"},
        {"an axis bound to nothing", R"({"axes": {"Horizontal": {"invert": true}}})", "axes.Horizontal: binds nothing"},
        {"keys that are not names", R"({"axes": {"Horizontal": {"positive": [3]}}})", "axes.Horizontal.positive[0]: expected a name"},
        {"dead zone out of range", R"({"deadZone": 1.5})", "deadZone: must be between 0 and 0.95"},
        {"a flag given as text", R"({"look": {"invertY": "yes"}})", "look.invertY: expected true or false"},
        {"mouse axis other than x or y", R"({"axes": {"H": {"mouse": "z"}}})", "axes.H.mouse: expected \"x\" or \"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            InputBindings::parse(c.text, "bindings.json");
            // Reached when no exception was thrown. It records a failure without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const BindingError& e) {
            // Searches for a part of the message, so a row can leave out the file name or other
            // surrounding text.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BindingTable, TheGamesOwnTableLoads) {
    // The load paths below are relative to this root.
    Assets::setRoot(IRONWING_ASSET_DIR);
    Table t = InputBindings::load("input/bindings.json");
    EXPECT_FALSE(t.axes.empty());
    EXPECT_FALSE(t.buttons.empty());
    // A missing file is an error too, not an empty table.
    EXPECT_THROW(InputBindings::load("input/missing.json"), BindingError);
}

// The engine is given a pointer to the bindings member. The destructor takes it out again because
// the engine belongs to the base class and outlives this member.
class Bindings : public test::UiTest {
protected:
    Bindings() : bindings(InputBindings::parse(kTable, "bindings.json")) {
        engine.addSystem(&bindings);
        fly = button("FlyButton", {1500, 200});
        fire = button("Fire", {1750, 200});
        // Counts completed clicks, so that tests can tell a click from a mere press. The fire
        // button has no counter and is checked by its pressed state.
        fly->onClick.addListener(this, [this](const json&) { ++flyClicks; });
        frames(1);
    }
    ~Bindings() override { engine.removeSystem(&bindings); }
    InputBindings bindings;
    ui::Button* fly = nullptr;
    ui::Button* fire = nullptr;
    int flyClicks = 0;
};

// The steps build on each other, since a key stays down until a later row releases it. An axis is
// its positive side minus its negative side, so A with D gives 0. Pressing "d" and releasing "D"
// name the same key.
TEST_F(Bindings, KeysDriveTheNamedAxes) {
    struct Step {
        const char* what;
        std::vector<std::string> down, up;
        float h, v;
    } steps[] = {
        {"W walks forward", {"W"}, {}, 0, 1},
        {"and D turns right", {"d"}, {}, 1, 1},
        {"A with D cancels", {"A"}, {}, 0, 1},
        {"letting go of everything stops", {}, {"W", "D", "A"}, 0, 0},
        {"arrow keys too", {"Left"}, {}, -1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (auto& k : s.down) bindings.keyDown(k);
        for (auto& k : s.up) bindings.keyUp(k);
        frames(1);
        EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), s.h);
        EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), s.v);
    }
}

// Bindings must write an axis when one of its own keys changes, not in every frame, or they would
// wipe out the 0.5 set by another source. Letting go of D still has to write 0, or the axis would
// stay at 1.
TEST_F(Bindings, AnAxisNoKeyMovesIsLeftToOtherSources) {
    Input::setAxis("Horizontal", 0.5f); // the on-screen joystick or a scenario
    bindings.keyDown("W");
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f);
    bindings.keyDown("D");
    bindings.keyUp("D");
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.0f) << "a released key writes 0 once";
}

// Values inside the dead zone of 0.2 become 0, and the rest is stretched to start from 0 again:
// (0.6 - 0.2) / (1 - 0.2) = 0.5. Without the stretch the axis would jump at the edge of the zone.
// Vertical is inverted in the table, so 0.6 gives -0.5.
TEST_F(Bindings, SticksHaveADeadZoneAndTheirOwnDirection) {
    struct Case {
        float leftx, lefty, h, v;
    } cases[] = {{0.1f, -0.15f, 0, 0}, {0.6f, 0, 0.5f, 0}, {1, -1, 1, 1}, {-0.6f, 0.6f, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftx);
        bindings.padAxis("leftx", c.leftx);
        bindings.padAxis("lefty", c.lefty);
        EXPECT_NEAR(Input::getAxis("Horizontal"), c.h, 1e-5f);
        EXPECT_NEAR(Input::getAxis("Vertical"), c.v, 1e-5f) << "SDL's y points down; up on the stick walks forward";
    }
}

TEST_F(Bindings, KeysAndPadButtonsPressTheSameButtonsATapDoes) {
    bindings.keyDown("space");
    EXPECT_TRUE(fly->pressed());
    // A repeated key-down without a key-up must not count as another press: the release that
    // follows gives one click in all.
    bindings.keyDown("space"); // auto-repeat
    bindings.keyUp("space");
    EXPECT_FALSE(fly->pressed());
    EXPECT_EQ(flyClicks, 1);

    // Key and pad button on one control: it is held until both let go.
    bindings.keyDown("Space");
    bindings.padButton("a", true);
    // The pad button still holds the control, so this release must not click. The second click
    // comes when the pad button goes up too.
    bindings.keyUp("Space");
    EXPECT_TRUE(fly->pressed());
    bindings.padButton("a", false);
    EXPECT_EQ(flyClicks, 2);

    // A trigger past half-way is a held fire button, by path.
    bindings.padAxis("righttrigger", 0.8f);
    EXPECT_TRUE(fire->pressed());
    // Falling back below the threshold counts as letting go, so a trigger acts like a button with
    // two states.
    bindings.padAxis("righttrigger", 0.2f);
    EXPECT_FALSE(fire->pressed());

    // A hidden control is not pressed.
    fly->gameObject().setActive(false);
    bindings.keyDown("Space");
    bindings.keyUp("Space");
    EXPECT_EQ(flyClicks, 2);
}

TEST_F(Bindings, ANonInteractableControlRefusesTheKey) {
    fly->setInteractable(false);
    bindings.keyDown("Space");
    EXPECT_FALSE(fly->pressed());
    // The button accepts input again before the key goes up. The press was refused, so its release
    // must not turn into a click.
    fly->setInteractable(true);
    bindings.keyUp("Space");
    EXPECT_EQ(flyClicks, 0);
}

// Covers two keys and a pad button bound to back. The input is still held during the second frame,
// yet backPressed() is already false, so back reports the press and not the holding.
TEST_F(Bindings, EscapeAndPadBAreTheBackKey) {
    for (auto press : std::vector<std::function<void()>>{[&] { bindings.keyDown("Escape"); },
                                                          [&] { bindings.keyDown("AC Back"); },
                                                          [&] { bindings.padButton("b", true); }}) {
        press();
        frames(1);
        EXPECT_TRUE(Input::backPressed());
        frames(1);
        EXPECT_FALSE(Input::backPressed()) << "one press is one frame of back";
        // Lets go of the held key so that the next round starts with nothing down.
        bindings.releaseAll();
    }
}

TEST_F(Bindings, MouseDragsTurnTheCameraForOneFrameWithTheLookSettings) {
    // 25 pixels / 50 pixels per unit * sensitivity 2 = 1. A drag is a movement and not a position,
    // so the axis returns to 0 after one frame.
    bindings.mouseDrag(25, 0); // pixels; 50 px per unit, sensitivity 2
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 1.0f);
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal_Touch"), 0.0f);

    bindings.mouseDrag(0, 10); // down the screen looks down
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical_Touch"), -0.4f);
    // Ends the first drag, so the next check sees 10 pixels on their own.
    frames(1);
    bindings.setInvertY(true);
    bindings.mouseDrag(0, 10);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical_Touch"), 0.4f);
    // A changed setting applies at once to the drag of the current frame, with no new mouse event:
    // 10 / 50 * 1 = 0.2.
    bindings.setLookSensitivity(1.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical_Touch"), 0.2f);
}

// Lying flat is (0, 0, -1). A full tilt of 30 degrees to the right turns that vector to x = sin 30
// = 0.5 and z = -cos 30 = -0.866.
TEST_F(Bindings, TiltKeysAndTheStickTipTheAccelerometer) {
    EXPECT_EQ(Input::acceleration(), glm::vec3(0, 0, -1));
    bindings.keyDown("E");
    glm::vec3 a = Input::acceleration();
    EXPECT_NEAR(a.x, 0.5f, 1e-5f); // sin 30°
    EXPECT_NEAR(a.z, -0.866025f, 1e-5f);
    bindings.keyUp("E");
    EXPECT_EQ(Input::acceleration(), glm::vec3(0, 0, -1)) << "back to lying flat";
    Input::setAcceleration({0.1f, 0.2f, -0.9f}); // a real sensor
    // W is not a tilt key, so the sensor's values must survive it. Rewriting the flat vector on
    // each event would overwrite a real device's reading.
    bindings.keyDown("W");
    EXPECT_EQ(Input::acceleration(), glm::vec3(0.1f, 0.2f, -0.9f)) << "untouched while no tilt input is held";
}

// Calls the unload hook directly, without loading another scene. Both sides have to be let go: the
// button that was pressed and the record that F is down.
TEST_F(Bindings, ASceneChangeReleasesHeldControls) {
    bindings.keyDown("F");
    EXPECT_TRUE(fire->pressed());
    bindings.sceneWillUnload(*scene);
    EXPECT_FALSE(fire->pressed());
    EXPECT_FALSE(bindings.keyHeld("F"));
}

} // namespace
} // namespace iw
