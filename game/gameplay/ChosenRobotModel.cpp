/*
 * Gives the ModelInstance beside it the model listed for the current robot, both on waking and at
 * each enabling.
 */
#include "game/gameplay/ChosenRobotModel.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/model/ModelInstance.h"
#include "game/core/GameConstants.h"

namespace iw::game {

static const auto reg = registerComponent<ChosenRobotModel>("ChosenRobotModel", [](TypeBuilder<ChosenRobotModel>& t) {
    t.field("models", &ChosenRobotModel::models);
});

const std::string& ChosenRobotModel::wanted() const {
    static const std::string none;
    if (models.empty()) return none;
    const int i = GameConstants::currentRobot;
    // A negative index also falls back to the first entry.
    return i >= 0 && static_cast<size_t>(i) < models.size() ? models[static_cast<size_t>(i)] : models.front();
}

void ChosenRobotModel::apply() {
    auto* mi = gameObject().getComponent<ModelInstance>();
    // Skips the rebuild when the right model already stands, so awake followed by onEnable sets it
    // once.
    if (!mi || wanted().empty() || mi->built() == wanted()) return;
    mi->setModel(wanted()); // its own awake then finds it built

}

void ChosenRobotModel::awake() { apply(); }
void ChosenRobotModel::onEnable() { apply(); }

} // namespace iw::game
