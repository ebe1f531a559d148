/*
 * Collects the state of a run into one JSON document and writes it to disk. dumpState gathers the
 * clock, store, screen, log, journal and frame figures, and walks the scene through dumpObject,
 * which calls itself for children. UI geometry reaches that recursion through g_view, set just for
 * the duration of the walk; dumpObject called on its own leaves it out.
 */
#include "app/StateDump.h"

#include "engine/core/FrameStats.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <cstdio>
#include <fstream>
#include <unordered_map>

namespace iw::app {

namespace {
// Screen geometry of the last UI layout, as people read it: pixels from the top-left corner.
struct UiView {
    ui::UiSystem* ui = nullptr;
    std::unordered_map<const ui::Graphic*, int> order;
    float height = 0;
    nlohmann::json rect(const ui::Rect& r) const {
        // UI rects count up from the bottom, so the top edge is height minus max.y: on a screen
        // 800 high, a rect from y 100 to 150 is reported at 650.
        return {r.min.x, height - r.max.y, r.width(), r.height()};
    }
};
const UiView* g_view = nullptr;

void addUi(const GameObject& o, nlohmann::json& j) {
    if (!g_view) return;
    const ui::Graphic* first = nullptr;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<const ui::Graphic*>(c.get()); g && !c->destroyed() && g_view->order.count(g)) {
            // A graphic counts only if it is in the draw list, so one that is not drawn gives no
            // drawOrder. The first in component order speaks for the object.
            first = g;
            break;
        }
    auto* rt = o.getComponent<ui::RectTransform>();
    // The object's own laid-out rect is preferred; the graphic's rect is the fallback.
    if (rt && rt->laidOut()) j["screenRect"] = g_view->rect(rt->rect());
    else if (first) j["screenRect"] = g_view->rect(first->rect());
    if (!first) return;
    j["drawOrder"] = g_view->order.at(first);
    if (auto* t = dynamic_cast<const ui::Text*>(first)) j["textPixels"] = t->fontSize * t->pixelScale().y;
}
} // namespace

nlohmann::json dumpObject(const GameObject& o) {
    nlohmann::json j = {{"name", o.name()}, {"active", o.activeInHierarchy()}};
    // An inactive object is cut to name and active flag, and its children are left out with it.
    if (!o.activeInHierarchy()) return j;
    j["tag"] = o.tag();
    j["position"] = FieldTraits<glm::vec3>::write(o.transform().position());
    addUi(o, j);
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : o.components()) {
        if (c->destroyed()) continue;
        nlohmann::json cj = {{"type", c->typeName()}, {"enabled", c->enabled()}};
        if (const TypeInfo* t = c->typeInfo())
            for (const FieldInfo* f : t->allFields()) cj[f->name] = f->write(*c);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    nlohmann::json children = nlohmann::json::array();
    for (Transform* t : o.transform().children()) children.push_back(dumpObject(t->gameObject()));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

nlohmann::json dumpState(const Scene* scene) {
    // Comes first because it replaces the whole of j; the keys set below overwrite sections of the
    // same name.
    nlohmann::json j = StateSections::all();
    j["time"] = {{"frame", Time::frameCount()}, {"gameTime", Time::time()}, {"realTime", Time::unscaledTime()},
                 {"timeScale", Time::timeScale()}};
    j["store"] = KeyValueStore::hasGlobal() ? KeyValueStore::global().toJson() : nlohmann::json::object();
    UiView view;
    if ((view.ui = ui::UiSystem::instance())) {
        const auto& list = view.ui->drawList();
        for (size_t i = 0; i < list.size(); ++i) view.order[list[i]] = static_cast<int>(i);
        glm::vec2 size = view.ui->screenSize();
        view.height = size.y;
        j["screen"] = {{"size", {size.x, size.y}}, {"pixelsPerPoint", view.ui->pixelsPerPoint()},
                       {"advertStrip", {view.ui->advertStrip().x, view.ui->advertStrip().y}}};
        j["safeArea"] = view.rect(view.ui->safeArea());
        g_view = &view;
    }
    nlohmann::json tree = nlohmann::json::array();
    if (scene)
        for (GameObject* r : scene->roots()) tree.push_back(dumpObject(*r));
    // view is a local, so the pointer must be cleared before returning.
    g_view = nullptr;
    j["scene"] = {{"name", scene ? scene->name() : std::string()}, {"objects", std::move(tree)}};
    j["log"] = log::lines();
    j["journal"] = Journal::all();
    j["frameStats"] = FrameStats::global().toJson();
    return j;
}

bool writeStateFile(const std::string& path, const nlohmann::json& state) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        // Invalid UTF-8 in a string is replaced; the default handler would throw and lose the
        // dump.
        f << state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        if (!f.flush()) return false;
    }
    // Renamed after the stream has closed, so a failed write leaves the file at path as it was.
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace iw::app
