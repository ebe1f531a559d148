#include "game/levels/PersonModel.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace iw::game {

void hidePersonModel(GameObject& spot) {
    Transform& t = spot.transform();
    if (t.childCount() < 2) return;
    GameObject& model = t.getChild(1).gameObject();
    // The model is built of parts; every one of them goes.
    for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(false);
}

} // namespace iw::game
