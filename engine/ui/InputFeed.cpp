/*
 * Routes each InputEvent to the code that consumes it: pointers and layout to the UiSystem, keys,
 * pads, mouse drags and release-all to the InputBindings, the rest to static calls on Input and
 * VideoPlayer. deliver() shows the event to the observer and then passes it to deliverTo(), which
 * needs no feed. Feeds link back through previous_, with g_current at the newest end.
 */
#include "engine/ui/InputFeed.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoPlayer.h"

#include <array>
#include <utility>

namespace iw::ui {
namespace {

using Kind = InputEvent::Kind;
// Both lookups search this table, so a new Kind needs an entry here and a case in deliverTo. The
// count has to match the entries: a larger one would leave pairs with a null name at the end.
constexpr std::array<std::pair<Kind, const char*>, 16> kNames = {{
    {Kind::PointerDown, "pointer-down"}, {Kind::PointerMove, "pointer-move"}, {Kind::PointerUp, "pointer-up"},
    {Kind::CancelPointers, "cancel-pointers"}, {Kind::Layout, "layout"}, {Kind::KeyDown, "key-down"},
    {Kind::KeyUp, "key-up"}, {Kind::PadDown, "pad-down"}, {Kind::PadUp, "pad-up"}, {Kind::PadAxis, "pad-axis"},
    {Kind::MouseDrag, "mouse-drag"}, {Kind::Axis, "axis"}, {Kind::Back, "back"}, {Kind::Tilt, "tilt"},
    {Kind::ScreenTouch, "screen-touch"}, {Kind::ReleaseAll, "release-all"},
}};

InputFeed* g_current = nullptr;

} // namespace

const char* InputEvent::kindName(Kind k) {
    for (auto& [kind, name] : kNames)
        if (kind == k) return name;
    return "?";
}

// The match is exact. An unknown name, the "?" of kindName included, returns false and leaves
// `out` untouched.
bool InputEvent::kindFromName(const std::string& name, Kind& out) {
    for (auto& [kind, n] : kNames)
        if (name == n) {
            out = kind;
            return true;
        }
    return false;
}

InputFeed::InputFeed(UiSystem* ui, InputBindings* bindings) : ui_(ui), bindings_(bindings), previous_(g_current) {
    g_current = this;
}

// Only the current feed hands the place back, to the one that was current when it was built;
// destroying a feed while a newer one is current leaves g_current alone.
InputFeed::~InputFeed() {
    if (g_current == this) g_current = previous_;
}

InputFeed* InputFeed::current() { return g_current; }

bool InputFeed::deliver(const InputEvent& e) {
    if (observer) observer(e);
    return deliverTo(ui_, bindings_, e);
}

bool InputFeed::deliverTo(UiSystem* ui, InputBindings* bindings, const InputEvent& e) {
    const glm::vec2 at(e.value);
    switch (e.kind) {
    // Without a UI no control can take the press, so the answer is false rather than the true of
    // the other kinds.
    case Kind::PointerDown: return ui ? ui->pointerDown(e.id, at) : false;
    case Kind::PointerMove: if (ui) ui->pointerMove(e.id, at); break;
    case Kind::PointerUp: if (ui) ui->pointerUp(e.id, at); break;
    case Kind::CancelPointers: if (ui) ui->cancelPointers(); break;
    case Kind::Layout: if (ui) ui->layout(); break;
    case Kind::KeyDown: if (bindings) bindings->keyDown(e.name); break;
    case Kind::KeyUp: if (bindings) bindings->keyUp(e.name); break;
    case Kind::PadDown: if (bindings) bindings->padButton(e.name, true); break;
    case Kind::PadUp: if (bindings) bindings->padButton(e.name, false); break;
    case Kind::PadAxis: if (bindings) bindings->padAxis(e.name, e.value.x); break;
    case Kind::MouseDrag: if (bindings) bindings->mouseDrag(e.value.x, e.value.y); break;
    case Kind::Axis: Input::setAxis(e.name, e.value.x); break;
    case Kind::Back: Input::pressBack(); break;
    case Kind::Tilt: Input::setAcceleration(e.value); break;
    case Kind::ScreenTouch: VideoPlayer::screenTouched(); break;
    case Kind::ReleaseAll: if (bindings) bindings->releaseAll(); break;
    }
    return true;
}

} // namespace iw::ui
