#pragma once
#include "engine/data/SceneError.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace iw {

class GameObject;
class Scene;

// Builds objects from the JSON scene and prefab files under the assets root (format in
// engine/data/README.md). Every call builds its whole file, then resolves the references in
// it, and only then lets the new objects wake, so awake sees every reference set. A call that
// fails throws SceneError and leaves none of its objects in play.
class SceneLoader {
public:
    // Builds "scenes/<name>.json" into `scene`; the engine's scene builder.
    static void loadScene(Scene& scene, const std::string& name);
    // Adds the objects of a scene file at run time, under `parent` if given; returns the
    // top-level objects it made.
    static std::vector<GameObject*> loadFile(Scene& scene, const std::string& assetPath, GameObject* parent = nullptr);
    // Same for scene JSON held in memory; `fileName` names it in errors.
    static std::vector<GameObject*> loadText(Scene& scene, std::string_view text, const std::string& fileName,
                                             GameObject* parent = nullptr);
    // A new instance of a prefab file; documents are parsed once per path and kept.
    static GameObject* instantiatePrefab(Scene& scene, const std::string& assetPath, GameObject* parent = nullptr);
    // Same, placed at a world position and rotation.
    static GameObject* instantiatePrefab(Scene& scene, const std::string& assetPath, const glm::vec3& position,
                                         const glm::quat& rotation, GameObject* parent = nullptr);

    // Builds a scene or prefab file into a scratch scene where nothing wakes, and throws on the
    // first problem. A prefab checked alone may point at scene objects by absolute path: those
    // are left to the scenes that use it.
    static void checkFile(const std::string& assetPath);

    // Forgets parsed prefabs and scene files (after the assets root changes or files are edited).
    static void clearCache();
};

} // namespace iw
