/*
 * Drives the player's option screens and their stores headlessly, checking that choices take
 * effect, survive a restart and tolerate bad stored data. A test changes a setting through a
 * static API or a panel, runs frames where controls on screen must follow, then reopens the store
 * and reads the value back. The touch layout, graphics settings, key overrides, store and
 * screen-awake request are process-wide, so the fixtures reset what they share before and after a
 * test. Files that cannot be read are expected to be renamed aside, while numbers out of range are
 * clamped.
 */
#include "game/ui/ControlsPanel.h"
#include "game/ui/GraphicsPanel.h"
#include "game/ui/KeepScreenAwake.h"
#include "game/ui/KeyRebinding.h"
#include "game/ui/TouchControls.h"
#include "game/ui/TouchLayout.h"
#include "game/ui/TouchLayoutEditor.h"

#include "engine/core/ScreenAwake.h"
#include "engine/input/InputBindings.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A headless menu on a 1280x720 screen with a fresh data folder.
class PlayerOptions : public test::UiTest {
protected:
    PlayerOptions() {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process reuse the same path, so leftovers are removed before the store
        // opens.
        dir = fs::temp_directory_path() / ("iw-options-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The store must be opened before the layout is reloaded, since the layout file lives in
        // the store's folder. Opening also leaves the folder in place, which tests that write a
        // file straight away depend on.
        KeyValueStore::open(dir);
        TouchLayout::reload();
        GraphicsSettings::set(GraphicsSettings{});
        ui.setScreenSize({1280, 720});
        canvas->scaleWithSmallerSide = true;
    }
    ~PlayerOptions() override {
        // The settings outlive the fixture object, so they are put back here as well, or the next
        // test in this process would start with this one's choices.
        KeyRebinding::detach();
        TouchLayout::reload();
        GraphicsSettings::set(GraphicsSettings{});
        fs::remove_all(dir);
    }
    // Opens the store again as the next start of the game does.
    void restart() {
        KeyValueStore::open(dir);
        TouchLayout::reload();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it. An existing file is overwritten; a missing folder is not created, and
    // the write then fails silently.
    void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    int filesStartingWith(const std::string& prefix) const {
        int n = 0;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test whose true or false adds 1 or 0. The prefix "touch_layout.json.corrupt-" therefore
        // does not count a plain "touch_layout.json".
        for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind(prefix, 0) == 0;
        return n;
    }
    fs::path dir;
};

// ---- the touch layout --------------------------------------------------------------------

// The HUD canvas with two robot controls, as the scene lays them out: a stick bottom-left and
// a fire button bottom-right.
class HudLayout : public PlayerOptions {
protected:
    HudLayout() {
        hud = canvasObject->addComponent<TouchControls>();
        stick = element("Joystick", nullptr, {0, 0}, {0.5f, 0.5f}, {250, 250}, {330, 330});
        // An opacity other than 1 lets the reset test tell the scene's own value from a plain
        // default.
        stick->addComponent<ui::Image>()->opacity = 0.8f;
        fire = element("FireButton", nullptr, {1, 0}, {0.5f, 0.5f}, {-230, 230}, {240, 240});
        fire->addComponent<ui::Image>();
        // The set's name and the object's name form the key of a layout entry, such as
        // "robot/FireButton". The stick is in two sets and so has two independent entries,
        // "robot/Joystick" and "bike/Joystick". The order here gives the editor's indices: 0 is
        // the stick, 1 the fire button.
        hud->robot = {Ref<GameObject>(stick), Ref<GameObject>(fire)};
        hud->bike = {Ref<GameObject>(stick)};
        frames(1);
    }
    // Asked for afresh on each call because a test changes the insets between its cases.
    ui::Rect inside() const { return ui.safeArea(); }
    static bool within(const ui::Rect& r, const ui::Rect& area) {
        // Half a unit of slack on each edge absorbs float rounding: with the area starting at 0, a
        // left edge at -0.4 passes and one at -0.6 fails.
        return r.min.x >= area.min.x - 0.5f && r.min.y >= area.min.y - 0.5f && r.max.x <= area.max.x + 0.5f &&
               r.max.y <= area.max.y + 0.5f;
    }
    // The layout editor over these controls, woken as the settings screen wakes it.
    TouchLayoutEditor* openEditor(int framesToRun) {
        editorObject = scene->createObject("Editor", canvasObject);
        // The object stays inactive while the controls and panel are assigned, so the editor does
        // not wake with those fields still null.
        editorObject->setActive(false);
        auto* editor = editorObject->addComponent<TouchLayoutEditor>();
        editor->controls = hud;
        editor->panel = element("Panel", editorObject, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1700, 880});
        editorObject->setActive(true);
        frames(framesToRun);
        return editor;
    }
    TouchControls* hud = nullptr;
    GameObject *stick = nullptr, *fire = nullptr, *editorObject = nullptr;
};

TEST_F(HudLayout, ALayoutIsSavedAndComesBackAfterARestart) {
    TouchLayout l;
    // The offset is added to the scene's position rather than replacing it; scale and opacity
    // follow it.
    l.entries["robot/FireButton"] = {{-300, 120}, 1.4f, 0.6f};
    TouchLayout::set(l);
    EXPECT_TRUE(fs::exists(dir / "touch_layout.json"));
    // A finished save must leave no temporary file beside the real one.
    EXPECT_FALSE(fs::exists(dir / "touch_layout.json.tmp"));
    restart();
    EXPECT_EQ(TouchLayout::current(), l);

    frames(2);
    auto* rt = fire->getComponent<ui::RectTransform>();
    // The button sits at -230, 230 in the scene, so the offset of -300, 120 gives -530 here and
    // 350 below.
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, -530.0f);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 350.0f);
    EXPECT_FLOAT_EQ(fire->transform().localScale().x, 1.4f);
    EXPECT_FLOAT_EQ(fire->getComponent<ui::Image>()->opacity, 0.6f);
    // The stick has no entry: it keeps the scene's layout.
    EXPECT_FLOAT_EQ(stick->getComponent<ui::RectTransform>()->anchoredPosition.x, 250.0f);
}

TEST_F(HudLayout, ControlsPushedOffScreenAreKeptInsideTheSafeArea) {
    struct Case {
        const char* what;
        TouchLayout::Entry entry;
        glm::vec4 insets;
    };
    // Both controls get the same entry, so a push is tried from the bottom-left and the
    // bottom-right corner. A scale of 50 would make the 330-unit stick 16500 units wide, so it has
    // to be limited before the position can be brought inside.
    const Case cases[] = {
        {"far right and up", {{1e5f, 1e5f}, 1.0f, 1.0f}, {0, 0, 0, 0}},
        {"far left and down", {{-1e5f, -1e5f}, 1.0f, 1.0f}, {0, 0, 0, 0}},
        {"into a notch on the left", {{-4000, 0}, 1.0f, 1.0f}, {110, 0, 110, 63}},
        {"grown past the screen's height", {{0, 0}, 50.0f, 1.0f}, {0, 0, 0, 0}},
        {"not a number", {{NAN, INFINITY}, NAN, NAN}, {0, 40, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The insets are set again for each case, since those of the previous one would otherwise
        // still apply.
        ui.setSafeAreaInsets(c.insets.x, c.insets.y, c.insets.z, c.insets.w);
        TouchLayout l;
        l.entries["robot/Joystick"] = c.entry;
        l.entries["robot/FireButton"] = c.entry;
        TouchLayout::set(l);
        frames(2);
        // Comparisons with NaN are false, so a NaN that reached a position, scale or opacity would
        // fail these checks rather than slip through.
        EXPECT_TRUE(within(rectOf(stick), inside()));
        EXPECT_TRUE(within(rectOf(fire), inside()));
        EXPECT_LE(fire->transform().localScale().x, TouchLayout::kMaxScale);
        EXPECT_GE(fire->getComponent<ui::Image>()->opacity, TouchLayout::kMinOpacity);
    }
}

TEST_F(HudLayout, AnEmptyLayoutPutsEveryControlBackAsShipped) {
    TouchLayout l;
    l.entries["robot/Joystick"] = {{300, 40}, 0.6f, 0.3f};
    TouchLayout::set(l);
    // The first layout has to reach the controls before it is cleared; without these frames the
    // checks below would pass even if nothing were ever undone.
    frames(2);
    TouchLayout::set({});
    frames(2);
    // The stick stood at 250 + 300 = 550 and must return to exactly 250, which requires the
    // scene's values to be remembered apart from the ones applied.
    EXPECT_FLOAT_EQ(stick->getComponent<ui::RectTransform>()->anchoredPosition.x, 250.0f);
    EXPECT_FLOAT_EQ(stick->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(stick->getComponent<ui::Image>()->opacity, 0.8f); // the scene's own opacity
}

TEST_F(HudLayout, AStickTheFlightAndPigeonSetsShareFollowsTheBodyOnScreen) {
    GameObject* pigeonBody = scene->createObject("Pigeon");
    pigeonBody->setActive(false);
    hud->flight = {Ref<GameObject>(stick)};
    hud->pigeon = {Ref<GameObject>(stick)};
    // Whether this body is active decides which of the two sets places the shared stick: flight
    // while it is off, pigeon while it is on.
    hud->pigeonBody = pigeonBody;
    TouchLayout l;
    l.entries["flight/Joystick"] = {{100, 0}, 1.0f, 1.0f};
    l.entries["pigeon/Joystick"] = {{0, 200}, 1.0f, 1.0f};
    TouchLayout::set(l);
    frames(2);
    auto* rt = stick->getComponent<ui::RectTransform>();
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(350, 250));
    pigeonBody->setActive(true);
    frames(2);
    // The pigeon offset starts from the scene's 250, 250 again. Had it been added to the flight
    // position, x would be 350 instead of 250.
    EXPECT_EQ(rt->anchoredPosition, glm::vec2(250, 450));
}

TEST_F(PlayerOptions, ABrokenLayoutFileIsKeptAsideAndTheDefaultsUsed) {
    // The last two cases are valid JSON with the right version; one missing or mistyped field is
    // enough to reject the whole file.
    const std::pair<const char*, const char*> files[] = {
        {"not JSON", "{\"version\": 1, \"entries\": {"},
        {"another format version", R"({"version": 7, "entries": {}})"},
        {"an entry without its scale", R"({"version": 1, "entries": {"robot/FireButton": {"x": 1, "y": 2, "opacity": 1}}})"},
        {"a position given as text", R"({"version": 1, "entries": {"robot/FireButton": {"x": "left", "y": 2, "scale": 1, "opacity": 1}}})"},
    };
    for (auto& [what, text] : files) {
        SCOPED_TRACE(what);
        // Clearing the folder removes the file set aside in the previous round, so the count below
        // is exactly 1 for each case. The folder must then be made again before writing.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(dir / "touch_layout.json", text);
        restart();
        EXPECT_TRUE(TouchLayout::current().entries.empty());
        // The bad file is moved, not copied, so the next start does not stumble over it again.
        EXPECT_FALSE(fs::exists(dir / "touch_layout.json"));
        EXPECT_EQ(filesStartingWith("touch_layout.json.corrupt-"), 1);
    }
}

TEST_F(PlayerOptions, OutOfRangeNumbersInTheFileAreClampedWhenRead) {
    // Numbers of the right type do not reject the file, however large. Both 1e300 and -1e39 lie
    // beyond the range of a float, so they have to be limited before or while they are narrowed.
    write(dir / "touch_layout.json",
          R"({"version": 1, "entries": {"robot/FireButton": {"x": 1e300, "y": -1e39, "scale": 100, "opacity": -3}}})");
    restart();
    TouchLayout::Entry e = TouchLayout::current().entry("robot/FireButton");
    EXPECT_FLOAT_EQ(e.offset.x, TouchLayout::kMaxOffset);
    EXPECT_FLOAT_EQ(e.offset.y, -TouchLayout::kMaxOffset);
    EXPECT_FLOAT_EQ(e.scale, TouchLayout::kMaxScale);
    EXPECT_FLOAT_EQ(e.opacity, TouchLayout::kMinOpacity);
}

TEST_F(HudLayout, TheEditorMovesResizesAndResetsOneSet) {
    TouchLayoutEditor* editor = openEditor(1);

    // The editor opens on set 0, the robot's, so index 1 refers to the second control in that
    // list.
    editor->Select(1); // the fire button
    editor->MoveSelected(-200, 100);
    editor->SetSize(1.5f);
    editor->SetOpacity(0.5f);
    editor->SelectSet(1); // the bike's stick is another entry
    editor->MoveSelected(80, 0);
    // No save call comes before this, so the edits must already have been stored as they were
    // made.
    restart();
    TouchLayout::Entry fireEntry = TouchLayout::current().entry("robot/FireButton");
    EXPECT_FLOAT_EQ(fireEntry.offset.x, -200.0f);
    EXPECT_FLOAT_EQ(fireEntry.scale, 1.5f);
    EXPECT_FLOAT_EQ(fireEntry.opacity, 0.5f);
    EXPECT_FLOAT_EQ(TouchLayout::current().entry("bike/Joystick").offset.x, 80.0f);

    // Switching the editor off and on makes it start over from the layout that was just read back.
    editorObject->setActive(false);
    editorObject->setActive(true);
    editor->SelectSet(0);
    // Reset drops the entries of the selected set only, so the robot's button goes and the bike's
    // stick stays.
    editor->ResetClicked();
    restart();
    EXPECT_FALSE(TouchLayout::current().entries.count("robot/FireButton"));
    EXPECT_TRUE(TouchLayout::current().entries.count("bike/Joystick"));
}

TEST_F(HudLayout, DraggingAProxyMovesItsControlByTheSameShareOfTheScreen) {
    TouchLayoutEditor* editor = openEditor(2);
    GameObject* proxy = editor->proxy(1);
    ASSERT_NE(proxy, nullptr);
    // The proxy's parent is the miniature screen, whose width is needed to turn a drag in pixels
    // into a share of the HUD.
    const ui::Rect before = rectOf(proxy), screen = rectOf(&proxy->transform().parent()->gameObject());
    const glm::vec2 start = before.center();
    ASSERT_TRUE(ui.pointerDown(0, start));
    ui.pointerMove(0, start + glm::vec2(-60, 30));
    ui.pointerUp(0, start + glm::vec2(-60, 30));
    frames(1);
    // Pressing the proxy also selects it; no Select call was made.
    EXPECT_EQ(editor->selected(), 1);
    EXPECT_NEAR(rectOf(proxy).center().x - start.x, -60.0f, 0.5f);
    // Moving 60 pixels across the miniature moves the control the same fraction of the HUD.
    restart();
    // Dividing by the scale factor turns 1280 screen pixels into canvas units, the unit in which
    // offsets are stored.
    const float hudWidth = 1280.0f / canvas->scaleFactor();
    // With a miniature 600 pixels wide and a HUD 1920 units wide, for example, -60 pixels is a
    // tenth of the width and gives an offset of -192.
    EXPECT_NEAR(TouchLayout::current().entry("robot/FireButton").offset.x, -60.0f / screen.width() * hudWidth, 1.0f);
}

// ---- the key bindings --------------------------------------------------------------------

constexpr const char* kTable = R"({
  "axes": {"Horizontal": {"negative": ["A"], "positive": ["D"], "stick": "leftx"},
           "PlaneHorizontal": {"negative": ["A"], "positive": ["D"], "stick": "leftx"}},
  "buttons": [
    {"control": "FlyButton", "keys": ["Space"], "pad": ["a"]},
    {"control": "TakeOffButton", "keys": ["Space"], "pad": ["a"]},
    {"control": "FireButton", "keys": ["F", "Left Ctrl"], "pad": ["righttrigger"]},
    {"control": "RocketButton", "keys": ["R"], "pad": ["y"]}
  ],
  "back": {"keys": ["Escape"], "pad": ["b"]}
})";

class Rebinding : public PlayerOptions {
protected:
    // Attaching lays the stored overrides over the table. The base constructor has already emptied
    // the folder, so the table starts out as kTable has it.
    Rebinding() : bindings(InputBindings::parse(kTable, "bindings.json")) { KeyRebinding::attach(bindings); }
    const InputBindings::Table& table() const { return bindings.table(); }
    // The result of the lookup is dereferenced unchecked, so the id must be one of the known
    // actions.
    std::vector<std::string> keys(const char* id) const { return KeyRebinding::keysOf(table(), *KeyRebinding::find(id)); }
    std::vector<std::string> pad(const char* id) const { return KeyRebinding::padOf(table(), *KeyRebinding::find(id)); }
    // Counts the clashes of one action on one device: keys when onPad is false, pad buttons when
    // it is true.
    int conflicts(const char* id, bool onPad) const {
        return static_cast<int>(KeyRebinding::conflicts(table(), *KeyRebinding::find(id), onPad).size());
    }
    InputBindings bindings;
};

TEST_F(Rebinding, ANewKeyReachesEveryControlOfItsActionAndSurvivesARestart) {
    KeyRebinding::Overrides o;
    o.keys["fly"] = {"j"};
    o.keys["moveLeft"] = {"q"};
    o.pad["fire"] = {"x"};
    // This both changes the attached table in place and stores the overrides, so the checks below
    // need no restart.
    KeyRebinding::set(o);
    EXPECT_EQ(table().buttons[0].keys, std::vector<std::string>{"j"});
    EXPECT_EQ(table().buttons[1].keys, std::vector<std::string>{"j"}); // take-off is the same action
    // Moving left covers the negative side of both axes, and index 1 is PlaneHorizontal.
    EXPECT_EQ(table().axes[1].negative, std::vector<std::string>{"q"});
    EXPECT_EQ(pad("fire"), std::vector<std::string>{"x"});
    // Key names come back in lower case, although the table spells them "F" and "Left Ctrl".
    EXPECT_EQ(keys("fire"), (std::vector<std::string>{"f", "left ctrl"})); // untouched

    KeyRebinding::detach();
    restart();
    // A second table parsed from the same text holds only shipped keys, so a "j" found in it can
    // only come from the stored overrides.
    InputBindings next(InputBindings::parse(kTable, "bindings.json"));
    KeyRebinding::attach(next);
    EXPECT_EQ(KeyRebinding::current(), o);
    EXPECT_EQ(next.table().buttons[1].keys, std::vector<std::string>{"j"});
}

TEST_F(Rebinding, ResetBringsTheShippedTableBack) {
    // This has to be a copy: table() returns a reference, which would follow the changes made
    // below.
    const InputBindings::Table shipped = table();
    KeyRebinding::set({{{"fire", {"g"}}}, {{"rocket", {"x"}}}});
    KeyRebinding::set({});
    EXPECT_EQ(keys("fire"), KeyRebinding::keysOf(shipped, *KeyRebinding::find("fire")));
    EXPECT_EQ(pad("rocket"), std::vector<std::string>{"y"});
    restart();
    EXPECT_EQ(KeyRebinding::load(), KeyRebinding::Overrides{});
}

TEST_F(Rebinding, AKeyTwoActionsShareIsAConflictOnBothSides) {
    EXPECT_EQ(conflicts("fire", false), 0);
    // FlyButton and TakeOffButton both use Space, but sharing within one action is no conflict.
    EXPECT_EQ(conflicts("fly", false), 0); // three controls, one action
    // The first map holds keys and the second pad buttons: the rocket takes fire's "f", and back
    // takes the "a" that fly uses.
    KeyRebinding::set({{{"rocket", {"f"}}}, {{"back", {"a"}}}});
    EXPECT_EQ(conflicts("rocket", false), 1);
    EXPECT_EQ(conflicts("fire", false), 1);
    EXPECT_EQ(conflicts("fly", true), 1);
    EXPECT_EQ(conflicts("back", true), 1);
    EXPECT_EQ(conflicts("rocket", true), 0); // keys and pad buttons never clash
}

TEST_F(Rebinding, AStoredFileThatDoesNotReadIsKeptAside) {
    // One bad entry rejects the whole file. Moving left is bound to a stick on the pad, so even
    // the valid button name "a" is refused for it.
    const std::pair<const char*, const char*> files[] = {
        {"not JSON", "{"},
        {"no version", R"({"keys": {"fire": ["g"]}})"},
        {"an empty list", R"({"version": 1, "keys": {"fire": []}})"},
        {"a pad button SDL does not know", R"({"version": 1, "pad": {"fire": ["trigger"]}})"},
        {"a pad button for a stick", R"({"version": 1, "pad": {"moveLeft": ["a"]}})"},
        {"a name that is not text", R"({"version": 1, "keys": {"fire": [7]}})"},
    };
    for (auto& [what, text] : files) {
        SCOPED_TRACE(what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(dir / "key_bindings.json", text);
        // Loading reads the file directly and sets it aside itself, so no restart is needed here.
        EXPECT_EQ(KeyRebinding::load(), KeyRebinding::Overrides{});
        EXPECT_EQ(filesStartingWith("key_bindings.json.corrupt-"), 1);
    }
    // An action this version does not know is skipped; the rest still counts.
    write(dir / "key_bindings.json", R"({"version": 1, "keys": {"teleport": ["t"], "fire": ["G"]}})");
    KeyRebinding::Overrides o = KeyRebinding::load();
    EXPECT_EQ(o.keys.size(), 1u);
    // The stored "G" is brought to lower case on reading, as the names in the table are.
    EXPECT_EQ(o.keys["fire"], std::vector<std::string>{"g"});
}

TEST_F(Rebinding, ThePanelTakesTheNextKeyOrPadButtonAndNothingElseSeesIt) {
    GameObject* p = scene->createObject("Controls", canvasObject);
    // Kept inactive until its panel is assigned, so the component wakes with the field filled.
    p->setActive(false);
    auto* panel = p->addComponent<ControlsPanel>();
    panel->panel = element("Panel", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1600, 880});
    p->setActive(true);
    frames(1);
    // ROCKET opens the third page.
    panel->NextPage();
    panel->NextPage();
    // The arguments are the row on the current page and whether a pad button is wanted; row 0 of
    // this page is the rocket.
    panel->Rebind(0, false);
    EXPECT_TRUE(panel->waiting());
    bindings.keyDown("Escape"); // would be the back key
    bindings.keyUp("Escape");
    EXPECT_EQ(keys("rocket"), std::vector<std::string>{"escape"});
    EXPECT_FALSE(panel->waiting());
    // A clash does not block the new key: it is taken and then reported.
    EXPECT_EQ(conflicts("rocket", false), 1); // escape is back's key too

    panel->Rebind(0, true);
    bindings.keyDown("T"); // a key while a pad button is asked for is taken and ignored
    // The panel is still waiting after the wrong kind of input, so this button completes the
    // request.
    bindings.padButton("leftshoulder", true);
    EXPECT_EQ(pad("rocket"), std::vector<std::string>{"leftshoulder"});
    EXPECT_EQ(keys("rocket"), std::vector<std::string>{"escape"});
    // T was never released, so it would count as held if the press had got past the panel to the
    // bindings.
    EXPECT_FALSE(bindings.keyHeld("T"));

    panel->ResetClicked();
    EXPECT_EQ(keys("rocket"), std::vector<std::string>{"r"});
    // Two outcomes of a reset are accepted: no file at all, or a file that holds no key overrides.
    EXPECT_FALSE(fs::exists(dir / "key_bindings.json") && !KeyRebinding::load().keys.empty());
}

TEST_F(Rebinding, CameraSpeedAndInvertYAreStoredWithTheSaves) {
    GameObject* p = scene->createObject("Controls", canvasObject);
    p->setActive(false);
    auto* panel = p->addComponent<ControlsPanel>();
    panel->panel = element("Panel", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1600, 880});
    p->setActive(true);
    frames(1);
    panel->SetSensitivity(2.5f);
    panel->ToggleInvertY();
    // The fallback of 0 differs from the expected value, so a key that was never stored fails the
    // check.
    EXPECT_FLOAT_EQ(KeyValueStore::global().getFloat("lookSensitivity", 0), 2.5f);
    EXPECT_EQ(KeyValueStore::global().getInt("invertY", 0), 1);
    panel->SetSensitivity(40.0f); // past the slider's end
    // The 40 is limited to 3 before it is stored, as the second table confirms when it loads the
    // same value.
    EXPECT_FLOAT_EQ(bindings.lookSensitivity(), 3.0f);
    restart();
    InputBindings next(InputBindings::parse(kTable, "bindings.json"));
    next.loadSettings();
    EXPECT_FLOAT_EQ(next.lookSensitivity(), 3.0f);
    EXPECT_TRUE(next.invertY());
}

// ---- graphics ----------------------------------------------------------------------------

TEST_F(PlayerOptions, GraphicsChoicesReachTheRendererAndSurviveARestart) {
    GameObject* p = scene->createObject("Graphics", canvasObject);
    p->setActive(false);
    auto* panel = p->addComponent<GraphicsPanel>();
    panel->panel = element("Panel", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1300, 780});
    p->setActive(true);
    frames(1);

    panel->SetQuality(0);
    // The panel takes a percentage while the setting is a fraction, so 65 becomes 0.65.
    panel->SetRenderScale(65);
    panel->SetFrameRateCap(30);
    panel->ToggleVsync();
    // A copy, since the current settings change again below and this is what the restart is
    // compared with.
    const GraphicsSettings chosen = GraphicsSettings::current();
    EXPECT_EQ(chosen.quality, GraphicsSettings::Quality::Low);
    EXPECT_FALSE(chosen.shadows);
    EXPECT_FALSE(chosen.bloom);
    EXPECT_FLOAT_EQ(chosen.renderScale, 0.65f);
    EXPECT_EQ(chosen.frameRateCap, 30);
    EXPECT_FALSE(chosen.vsync);

    // A preset keeps the scale, cap and vsync the player set.
    panel->SetQuality(2);
    EXPECT_TRUE(GraphicsSettings::current().ambientOcclusion);
    EXPECT_FLOAT_EQ(GraphicsSettings::current().renderScale, 0.65f);
    // Back to the low preset, so that the stored choice matches the copy taken above.
    panel->SetQuality(0);

    // Putting the running settings back to defaults leaves the store as the only source of the
    // choices. Setting them this way must not write to the store, or the defaults would replace
    // what the panel saved.
    GraphicsSettings::set(GraphicsSettings{});
    restart();
    applyStoredGraphics();
    EXPECT_EQ(GraphicsSettings::current(), chosen);
}

TEST_F(PlayerOptions, StoredGraphicsOutOfRangeAreBroughtIntoRange) {
    KeyValueStore& s = KeyValueStore::global();
    s.setString("graphicsQuality", "ultra");
    s.setFloat("renderScale", 7.0f);
    s.setInt("frameRateCap", 45);
    GraphicsSettings g = storedGraphics();
    // An unknown name falls back to High, a scale of 7 is limited to 1, and 45, which is not an
    // accepted cap, becomes 60.
    EXPECT_EQ(g.quality, GraphicsSettings::Quality::High);
    EXPECT_FLOAT_EQ(g.renderScale, 1.0f);
    EXPECT_EQ(g.frameRateCap, 60);
    s.setFloat("renderScale", 0.1f);
    EXPECT_FLOAT_EQ(storedGraphics().renderScale, 0.5f);
}

// A first launch starts at the renderer's preset; a valid stored choice stands, and what else
// the store holds (render scale, cap) is kept under the picked preset.
TEST_F(PlayerOptions, AFirstLaunchStartsAtThePresetForItsRenderer) {
    using Q = GraphicsSettings::Quality;
    struct Case {
        const char* what;
        const char* stored; // graphicsQuality in the store, null: none
        const char* renderer;
        Q expected;
        // True when the starting preset is expected to be applied, which is when the store holds
        // no valid quality.
        bool picked;
    } cases[] = {
        {"first launch on llvmpipe", nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", Q::Low, true},
        {"first launch on a GPU", nullptr, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Q::High, true},
        {"stored high on llvmpipe", "high", "llvmpipe (LLVM 15.0.6, 256 bits)", Q::High, false},
        {"stored medium on a GPU", "medium", "NVIDIA GeForce RTX 3060/PCIe/SSE2", Q::Medium, false},
        {"a broken stored value is no choice", "ultra", "llvmpipe (LLVM 15.0.6, 256 bits)", Q::Low, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyValueStore& s = KeyValueStore::global();
        // The cases share one store, so a quality left by the previous case would count as a
        // stored choice here.
        s.deleteKey("graphicsQuality");
        if (c.stored) s.setString("graphicsQuality", c.stored);
        s.setFloat("renderScale", 0.7f);
        GraphicsSettings::set(GraphicsSettings{});
        // The stored values go in first, so the preset is laid over the stored render scale
        // instead of being overwritten by it.
        applyStoredGraphics();
        EXPECT_EQ(applyStartingPreset(c.renderer).has_value(), c.picked);
        const GraphicsSettings& g = GraphicsSettings::current();
        EXPECT_EQ(g.quality, c.expected);
        // The preset is built on top of the current settings, so scale and cap match by
        // construction and a difference can only come from the switches the preset controls.
        EXPECT_EQ(g, GraphicsSettings::forPreset(c.expected, g)) << "the preset's switches, not only its name";
        EXPECT_FLOAT_EQ(g.renderScale, 0.7f);
        // The pick is not a choice: only the player's own is stored.
        EXPECT_EQ(s.getString("graphicsQuality", ""), c.stored ? c.stored : "");
    }
}

// ---- keeping the screen awake ------------------------------------------------------------

TEST_F(PlayerOptions, TheScreenStaysAwakeOnlyWhileTheHudIsOn) {
    std::vector<bool> calls;
    // Puts the shared request into a known state, so the recorded calls do not depend on an
    // earlier test.
    ScreenAwake::request(false);
    ScreenAwake::setHandler([&](bool on) { calls.push_back(on); });
    GameObject* hud = scene->createObject("HUD");
    hud->setActive(false);
    hud->addComponent<KeepScreenAwake>();
    EXPECT_FALSE(ScreenAwake::requested());
    hud->setActive(true); // a level starts
    EXPECT_TRUE(ScreenAwake::requested());
    hud->setActive(false); // back to the menus
    EXPECT_FALSE(ScreenAwake::requested());
    hud->setActive(true);
    // The HUD object goes away with its scene, so its pointer is not used after this; the request
    // must be withdrawn without a setActive(false) call.
    engine.loadSceneNow("menu"); // a reload takes the HUD down with the scene
    EXPECT_FALSE(ScreenAwake::requested());
    // The leading false arrives before the HUD is first switched on; the other four are its two
    // rounds of on and off.
    EXPECT_EQ(calls, (std::vector<bool>{false, true, false, true, false}));
    // The handler holds a reference to the local list, so it has to be removed before the test
    // returns.
    ScreenAwake::setHandler(nullptr);
}

} // namespace
} // namespace iw::game
