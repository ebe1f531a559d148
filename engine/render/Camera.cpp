/*
 * Holds a camera's settings, turns them into view and projection matrices, and decides which
 * cameras draw and in which order. Enabled cameras enter a shared live list, from which main()
 * picks one and which drawOrder() can sort and trim. Whether targetTexture is empty is what
 * separates screen cameras from texture cameras throughout, so target() and setTarget() keep that
 * name and the cached texture in step.
 */
#include "engine/render/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace iw {

static const auto reg = registerComponent<Camera>("Camera", [](TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("skyTop", &Camera::skyTop)
        .field("skyHorizon", &Camera::skyHorizon)
        .field("skyGround", &Camera::skyGround)
        .field("viewport", &Camera::viewport)
        .field("targetTexture", &Camera::targetTexture)
        .field("targetWidth", &Camera::targetWidth)
        .field("targetHeight", &Camera::targetHeight)
        .field("mapView", &Camera::mapView);
});

void Camera::onEnable() { Live<Camera>::add(this); }
void Camera::onDisable() { Live<Camera>::remove(this); }
const std::vector<Camera*>& Camera::live() { return Live<Camera>::all(); }

std::shared_ptr<RenderTexture> Camera::target() {
    // The texture is looked up only when the name differs from the one last resolved; targetWidth
    // and targetHeight are read just at that moment.
    if (targetTexture != targetName_) {
        targetName_ = targetTexture;
        target_ = targetTexture.empty() ? nullptr : RenderTexture::named(targetTexture, targetWidth, targetHeight);
    }
    return target_;
}

void Camera::setTarget(std::shared_ptr<RenderTexture> rt) {
    target_ = std::move(rt);
    targetTexture = target_ ? target_->texture()->name : std::string();
    // An unnamed texture still needs a non-empty name here, or drawOrder() and main() would take
    // this for a screen camera. Copying it to targetName_ keeps target() from looking the
    // placeholder up.
    if (target_ && targetTexture.empty()) targetTexture = "(code)";
    targetName_ = targetTexture;
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    glm::vec3 eye = t.position();
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    if (orthographic) {
        // With orthographicSize 5 and an aspect of 2, the view is 20 units wide and 10 high.
        float h = orthographicSize, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

float Camera::aspect(glm::ivec2 screen) {
    // Calling target() first refreshes target_, which the size is then read from.
    glm::vec2 size = target() ? glm::vec2(target_->width(), target_->height()) : glm::vec2(screen);
    // Half the width of a 1920x1080 screen gives 960 / 1080, about 0.89.
    size *= glm::vec2(viewport.z, viewport.w);
    return size.y > 0 ? size.x / size.y : 1.0f;
}

glm::vec3 Camera::worldToViewportPoint(const glm::vec3& world, float aspect) const {
    glm::vec4 clip = projectionMatrix(aspect) * viewMatrix() * glm::vec4(world, 1.0f);
    glm::vec3 viewPos = glm::vec3(viewMatrix() * glm::vec4(world, 1.0f));
    // In perspective, w is zero for a point in the camera's own plane; the centre is returned
    // instead of dividing by zero.
    if (clip.w == 0.0f) return {0.5f, 0.5f, viewPos.z};
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Behind a perspective camera w is negative, which mirrors x and y, so callers need to check
    // that z is positive before using them.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, viewPos.z};
}

std::vector<Camera*> Camera::drawOrder(const std::vector<Camera*>& live) {
    std::vector<Camera*> out;
    for (Camera* c : live)
        if (c && c->isActiveAndEnabled()) out.push_back(c);
    // The sort is stable so that cameras of equal depth keep their order in the live list.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        bool ta = !a->targetTexture.empty(), tb = !b->targetTexture.empty();
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    // A screen camera that wipes the whole screen hides everything drawn there before it.
    auto covers = [](const Camera* c) {
        const glm::vec4& v = c->viewport;
        return c->targetTexture.empty() && (c->clearFlags == ClearFlags::Sky || c->clearFlags == ClearFlags::SolidColor) &&
               v.x <= 0.0f && v.y <= 0.0f && v.x + v.z >= 1.0f && v.y + v.w >= 1.0f;
    };
    // Searching from the back finds the last covering camera, and only the screen cameras before
    // it are dropped. With texture camera T and screen cameras A, B, C, where B covers,
    // firstScreen is 1 and i is 2, so A goes and T, B, C remain.
    for (size_t i = out.size(); i-- > 0;) {
        if (!covers(out[i])) continue;
        size_t firstScreen = 0;
        while (firstScreen < i && !out[firstScreen]->targetTexture.empty()) ++firstScreen;
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(firstScreen), out.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    return out;
}

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : live()) {
        if (!c->targetTexture.empty()) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        // On equal depth the later camera wins, matching drawOrder(), which draws it on top.
        if (!best || c->depth >= best->depth) best = c;
    }
    return best;
}

} // namespace iw
