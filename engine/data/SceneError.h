#pragma once
#include <stdexcept>
#include <string>

namespace iw {

// A problem in a scene or prefab file. The message says where, so a designer can go straight
// to it:  assets/scenes/demo.json: object "HUD/FlyButton": component Control field "onClik": unknown field
struct SceneLocation {
    std::string file;      // asset path, "scenes/demo.json"
    int line = 0;          // JSON syntax errors only
    int column = 0;
    std::string object;    // scene path of the object, or where it would stand ("HUD/children[2]")
    std::string component; // registered type name
    std::string field;     // field of the component, or key of the object
};

class SceneError : public std::runtime_error {
public:
    SceneError(SceneLocation where, std::string detail);

    const SceneLocation& where() const { return where_; }
    const std::string& file() const { return where_.file; }
    const std::string& object() const { return where_.object; }
    const std::string& component() const { return where_.component; }
    const std::string& field() const { return where_.field; }
    const std::string& detail() const { return detail_; }

private:
    SceneLocation where_;
    std::string detail_;
};

} // namespace iw
