#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <string>

namespace iw {

class AudioSource;
class GameObject;

// Keeps a sound emitter where a moving object is (an engine on a vehicle), so its source can
// live with the other sounds and still be heard from the right place. With `whileActive` the
// source on this object plays while the target is active and stops when it goes. The target is
// a path looked up when first needed: the sounds are loaded in scenes that lack some vehicles,
// and then simply stay where they are.
class AudioFollow : public Component {
public:
    std::string target;
    bool whileActive = false;

protected:
    void lateUpdate() override;

private:
    Ref<GameObject> found_;
    bool looked_ = false;
    Ref<AudioSource> source_;
    uint64_t sourceVersion_ = 0;
};

} // namespace iw
