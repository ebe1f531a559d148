#pragma once
#include "engine/core/Component.h"

#include <memory>
#include <string>

namespace iw::game {

struct CityPlan;

// Builds the city from its layout file when its object first wakes: batched scenery under a
// child "City", static colliders grouped by tag under "City/Colliders" (roads tagged "Road",
// the river and the sea as "Water" triggers), and one plain transform per landmark under
// "Landmarks" at the layout's position and facing, with its named points ("Entrance", "Roof",
// ...) as children. Landmark objects already in the scene file are reused, so levels can refer
// to them by path. Headless runs build exactly the same objects.
class CityBuilder : public Component {
public:
    CityBuilder();
    ~CityBuilder() override;

    std::string layout = "city/city.json"; // asset path of the layout file
    // What the last build made, for dumps and scripts.
    int buildings = 0;
    int colliders = 0;
    int batches = 0;
    float buildMilliseconds = 0;

    bool built() const { return plan_ != nullptr; }
    // The plan of the last build; only valid when built().
    const CityPlan& plan() const { return *plan_; }

protected:
    void awake() override;

private:
    void build();
    void placeLandmarks();
    std::shared_ptr<const CityPlan> plan_;
};

} // namespace iw::game
