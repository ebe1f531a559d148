#pragma once

namespace iw {
class GameObject;
}

namespace iw::game {

// Rescue spots keep the person's model as their second child. Hiding it switches its renderers
// off rather than deactivating it, so clips and routines on the model keep their state.
void hidePersonModel(GameObject& spot);

} // namespace iw::game
