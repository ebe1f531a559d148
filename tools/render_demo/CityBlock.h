#pragma once

namespace iw {
class Scene;

// The render demo: a small city block (crossing streets, buildings with window facades,
// trees, a river with a bridge, cars, a robot built of boxes, chimney smoke) with its camera,
// sun and fog.
void buildCityBlock(Scene& scene);

} // namespace iw
