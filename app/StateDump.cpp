#include "app/StateDump.h"

#include "engine/core/FrameStats.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/KeyValueStore.h"

#include <cstdio>
#include <fstream>

namespace iw::app {

nlohmann::json dumpObject(const GameObject& o) {
    nlohmann::json j = {{"name", o.name()}, {"active", o.activeInHierarchy()}};
    if (!o.activeInHierarchy()) return j;
    j["tag"] = o.tag();
    j["position"] = FieldTraits<glm::vec3>::write(o.transform().position());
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
    nlohmann::json j = StateSections::all();
    j["time"] = {{"frame", Time::frameCount()}, {"gameTime", Time::time()}, {"realTime", Time::unscaledTime()},
                 {"timeScale", Time::timeScale()}};
    j["store"] = KeyValueStore::hasGlobal() ? KeyValueStore::global().toJson() : nlohmann::json::object();
    nlohmann::json tree = nlohmann::json::array();
    if (scene)
        for (GameObject* r : scene->roots()) tree.push_back(dumpObject(*r));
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
        f << state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        if (!f.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace iw::app
