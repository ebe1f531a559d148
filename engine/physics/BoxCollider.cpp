#include "engine/physics/BoxCollider.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>

namespace iw {

static const auto reg = registerComponent<BoxCollider>("BoxCollider", [](TypeBuilder<BoxCollider>& t) {
    t.base("Collider").field("size", &BoxCollider::size);
});

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const glm::vec3& scale) const {
    glm::vec3 half = glm::max(glm::abs(size.get()) * scale * 0.5f, glm::vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Bullet keeps the margin inside the box; a thin box needs a thinner margin.
    float minHalf = std::min({half.x, half.y, half.z});
    box->setMargin(std::min(btScalar(0.04), btScalar(minHalf * 0.2f)));
    return box;
}

} // namespace iw
