#pragma once
#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace iw {

// Hands the animations of a model file to the ClipPlayer on this object without building any
// of its nodes: for bodies whose pivots the scene owns (people), which play clips authored on
// a rig whose bones are named like those pivots. The rig's own node (`root`) is left out of
// the tracks' paths, so "Rig/Body/LegL" drives the child "Body/LegL". A clip the player
// already has takes the file's tracks, as with ModelInstance.
class ModelClips : public Component {
public:
    std::string model;                  // asset path of a .glb
    std::string root = "Rig";
    std::vector<std::string> loopClips; // file clips that loop

    // How many clips were handed over (0 when the file does not load: logged).
    int merged() const { return merged_; }

protected:
    void awake() override;

private:
    int merged_ = 0;
};

} // namespace iw
