#include "game/city/CityBuilder.h"
#include "game/city/CityPropFade.h"
#include "engine/core/Application.h"
#include "game/city/CityLampPools.h"
#include "game/city/CityMeshes.h"
#include "game/city/CityPlan.h"

#include "engine/core/GameObject.h"
#include "engine/data/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <tuple>
#include <map>

namespace iw::game {

static const auto reg = registerComponent<CityBuilder>("CityBuilder", [](TypeBuilder<CityBuilder>& t) {
    t.field("layout", &CityBuilder::layout)
        .field("buildings", &CityBuilder::buildings)
        .field("colliders", &CityBuilder::colliders)
        .field("batches", &CityBuilder::batches)
        .field("buildMilliseconds", &CityBuilder::buildMilliseconds);
});

namespace {

GameObject* childNamed(GameObject& parent, const std::string& name) {
    for (Transform* t : parent.transform().children())
        if (t->gameObject().name() == name && !t->gameObject().pendingDestroy()) return &t->gameObject();
    return nullptr;
}

GameObject& child(GameObject& parent, const std::string& name) {
    if (GameObject* o = childNamed(parent, name)) return *o;
    return *parent.scene().createObject(name, &parent);
}

const char* tagOf(const std::string& group) {
    if (group == "Roads") return "Road";
    if (group == "Water") return "Water";
    // Street furniture and parked cars: what a camera may see through rather than stop at.
    if (group == "Props") return "Prop";
    return "Untagged";
}

} // namespace

CityBuilder::CityBuilder() = default;
CityBuilder::~CityBuilder() = default;

void CityBuilder::awake() { build(); }

void CityBuilder::build() {
    auto started = std::chrono::steady_clock::now();
    // The plan follows from the layout text alone: a restart with an unchanged file reuses it
    // (and with it the meshes); the objects and colliders are made anew in the new scene.
    static std::string cachedText;
    static std::shared_ptr<const CityPlan> cachedPlan;
    std::string text;
    try {
        text = Assets::readText(layout);
    } catch (const std::exception&) {
        text.clear(); // the load below reports it
    }
    if (!cachedPlan || text.empty() || text != cachedText) {
        CityLayout layoutData;
        try {
            layoutData = CityLayout::load(layout);
        } catch (const CityLayoutError& e) {
            log::error("{}", e.what());
            Application::stopWithError(e.what());
            return;
        }
        cachedPlan = std::make_shared<const CityPlan>(planCity(layoutData));
        cachedText = std::move(text);
    }
    plan_ = cachedPlan;
    const CityPlan& plan = *plan_;

    GameObject& city = child(gameObject(), "City");
    GameObject& scenery = child(city, "Scenery");
    CityMeshStats meshes = buildCityMeshes(plan_, scenery);
    buildLampPools(plan_, scenery);

    // Colliders of a group are spread over one object per 240 m square: finding a collider's
    // body looks through the components of its object, which would grow with the whole city.
    GameObject& groups = child(city, "Colliders");
    // The camera fades furniture merged into the batches through the colliders' group.
    GameObject& props = child(groups, "Props");
    auto* fade = props.getComponent<CityPropFade>();
    if (!fade) fade = props.addComponent<CityPropFade>();
    fade->setBatches(meshes.batches, meshes.props);
    std::map<std::tuple<std::string, int, int>, GameObject*> byGroup;
    for (const CityCollider& c : plan.colliders) {
        int cx = static_cast<int>(std::floor(c.center.x / 240.0f)), cz = static_cast<int>(std::floor(c.center.z / 240.0f));
        GameObject*& g = byGroup[{c.group, cx, cz}];
        if (!g) {
            GameObject& top = child(groups, c.group);
            top.setTag(tagOf(c.group));
            // The flight levels know the sea and river volumes by the name "OceanWater".
            const std::string name = c.group == "Water" ? std::string("OceanWater") : fmt::format("{} {} {}", c.group, cx, cz);
            g = gameObject().scene().createObject(name, &top);
            g->setTag(tagOf(c.group));
        }
        GameObject* holder = g;
        if (c.euler != glm::vec3(0.0f)) {
            // Turned boxes (bridge ramps) need an object of their own.
            holder = gameObject().scene().createObject("Ramp", g);
            holder->setTag(g->tag());
            holder->transform().setPosition(c.center);
            holder->transform().setEulerAngles(c.euler);
        }
        auto* box = holder->addComponent<BoxCollider>();
        box->center = holder == g ? c.center - g->transform().position() : glm::vec3(0.0f);
        box->size = c.size;
        box->isTrigger = c.trigger;
        if (c.prop >= 0) fade->addCollider(*box, c.prop);
    }
    placeLandmarks();

    buildings = static_cast<int>(plan.buildings.size());
    colliders = static_cast<int>(plan.colliders.size());
    batches = meshes.renderers + 1; // and the lamps' pools
    buildMilliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::info("city: {} buildings, {} trees, {} lamps, {} cars; {} batches of {}k triangles, {} colliders in {:.1f} ms", buildings,
              plan.treeCount, plan.lampCount, plan.carCount, batches, meshes.triangles / 1000, colliders, buildMilliseconds);
}

void CityBuilder::placeLandmarks() {
    GameObject& root = child(gameObject(), "Landmarks");
    for (const CityAnchor& a : plan_->anchors) {
        GameObject* existing = childNamed(root, a.name);
        GameObject& o = existing ? *existing : *gameObject().scene().createObject(a.name, &root);
        if (existing && glm::length(o.transform().position() - a.position) > 0.01f)
            log::warn("city: landmark {} stands at ({}, {}, {}) in the scene but at ({}, {}, {}) in {}; the layout wins", a.name,
                      o.transform().position().x, o.transform().position().y, o.transform().position().z, a.position.x,
                      a.position.y, a.position.z, layout);
        o.transform().setPosition(a.position);
        o.transform().setEulerAngles({0, a.yaw, 0});
        for (const auto& [name, p] : a.points) child(o, name).transform().setLocalPosition(p);
    }
}

} // namespace iw::game
