#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <vector>

namespace iw::kits {

// A meteor shower: `count` meteors, one every `interval` seconds, fall from around
// `sourcePoint` (spread over `spread` metres) onto the ground below it, each a copy of
// `meteorTemplate` that becomes a copy of `impactTemplate` where it lands. The shower's object
// removes itself `afterglow` seconds after the last impact. onImpact is called once per impact.
class MeteorSwarm : public Component {
public:
    glm::vec3 sourcePoint{0.0f, 80.0f, 0.0f};
    Ref<GameObject> meteorTemplate;
    Ref<GameObject> impactTemplate;
    int count = 8;
    float interval = 0.4f;
    float fallTime = 1.5f;
    float spread = 20.0f;
    glm::vec3 drift{12.0f, 0.0f, 6.0f}; // meteors start this far up-wind of where they land
    float impactLifetime = 3.0f;
    float afterglow = 3.0f;
    Binding onImpact;

    int impacts() const { return impacts_; }

protected:
    void update() override;

private:
    struct Meteor {
        Ref<GameObject> body;
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        float t = 0.0f;
    };
    void launch();
    void land(Meteor& m);

    std::vector<Meteor> falling_;
    int launched_ = 0;
    int impacts_ = 0;
    float clock_ = 0.0f;
    bool done_ = false;
};

} // namespace iw::kits
