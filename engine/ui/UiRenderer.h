#pragma once
#include <cstdint>
#include <glm/glm.hpp>

namespace iw::ui {

class UiMesh;

// Draws a UiMesh into the bound framebuffer: one shader, one vertex buffer, one draw call per
// batch. Must be made and used with the renderer's GL context current; its GL objects are
// remade when the context generation changes.
class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void draw(const UiMesh& mesh, glm::ivec2 size);

private:
    bool ensure();
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int uScreen_ = -1, uTex_ = -1, uFont_ = -1;
    size_t capacity_ = 0;
    uint32_t gen_ = 0;
};

} // namespace iw::ui
