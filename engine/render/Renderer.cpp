/*
 * Draws the scene with OpenGL, one frame at a time. A frame flattens the live mesh renderers into
 * a list of items, fits one shadow map to a reference camera, lets the cameras draw into the
 * shared world target or their own textures, scales the 3D up to the window's size and puts the
 * fade and the overlays on top. `Impl` carries the GL objects and the frame's state, so order
 * matters: gathering fills the items and sun that the shadow pass reads, and that pass sets the
 * matrix the lit shaders use. Without GL there is no `Impl`, and nothing is drawn.
 */
#include "engine/render/Renderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Fog.h"
#include "engine/render/Frustum.h"
#include "engine/render/Gpu.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Shaders.h"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb/stb_image_write.h>
#include <stdexcept>
#include <unordered_map>

namespace iw {
namespace {

Renderer* g_renderer = nullptr;

// A linked shader program with its uniform locations cached by name. The setters write to
// whichever program is in use, so `use()` has to come before them.
class Program {
public:
    // A shader that fails stops the renderer's start with the driver's message.
    void build(const char* vs, const char* fs) { id = gpu::buildProgram("renderer", vs, fs); }
    // A name the linked program lacks gives -1, which is cached too. GL ignores writes to -1, so
    // shared code such as `setLitUniforms` can set one list of uniforms on programs that differ in
    // what they use.
    GLint loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
    void use() const { glUseProgram(id); }
    void set(const char* n, const glm::mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(const char* n, const glm::vec4& v) { glUniform4fv(loc(n), 1, glm::value_ptr(v)); }
    void set(const char* n, const glm::vec3& v) { glUniform3fv(loc(n), 1, glm::value_ptr(v)); }
    void set(const char* n, const glm::vec2& v) { glUniform2fv(loc(n), 1, glm::value_ptr(v)); }
    void set(const char* n, float v) { glUniform1f(loc(n), v); }
    void set(const char* n, int v) { glUniform1i(loc(n), v); }
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
};

// What one instance sends to the vertex shader: six vec4s, 96 bytes. `bindInstances` describes
// this layout to GL by hand, so a change here needs the same change there.
struct Instance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 emission;
};

// Three vec4s whose order fixes attributes 0 to 2 in the renderer's constructor. The spare fourth
// components carry the size and the stretch.
struct ParticleInstance {
    glm::vec4 positionSize;
    glm::vec4 color;
    glm::vec4 velocityStretch;
};

// One mesh renderer as the frame sees it.
struct Item {
    // Mesh and material are borrowed from the live renderers and fetched again each frame, so an
    // item must not be kept beyond the frame.
    Mesh* mesh;
    const Material* material;
    glm::mat4 model;
    Bounds bounds;
    bool castShadows;
    uint32_t count; // indices this camera draws: the coarse ones only, far off
};

// Tells whether two items can share one instanced draw, so it has to compare everything that is
// set per call. Colour and emission are left out because they travel per instance, and
// transparency because the lists are already split by it.
bool sameLook(const Item& a, const Item& b) {
    const Material& x = *a.material;
    const Material& y = *b.material;
    return a.mesh == b.mesh && a.count == b.count && x.mainTexture == y.mainTexture && x.tiling == y.tiling &&
           x.offset == y.offset && x.worldUvScale == y.worldUvScale && x.unlit == y.unlit;
}

// Brings equal looks next to each other so `drawRuns` finds long runs. Ordering by pointer has no
// meaning beyond that grouping. Index count is not compared, so a run still breaks where near and
// far copies of one mesh alternate.
bool lookBefore(const Item* a, const Item* b) {
    const Material& x = *a->material;
    const Material& y = *b->material;
    if (a->mesh != b->mesh) return a->mesh < b->mesh;
    if (x.mainTexture != y.mainTexture) return x.mainTexture < y.mainTexture;
    if (x.worldUvScale != y.worldUvScale) return x.worldUvScale < y.worldUvScale;
    if (x.unlit != y.unlit) return x.unlit < y.unlit;
    if (x.tiling.x != y.tiling.x) return x.tiling.x < y.tiling.x;
    if (x.tiling.y != y.tiling.y) return x.tiling.y < y.tiling.y;
    if (x.offset.x != y.offset.x) return x.offset.x < y.offset.x;
    return x.offset.y < y.offset.y;
}

glm::vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The shader source with `#define name` right after its version line.
std::string withDefine(const char* source, const char* name) {
    // GLSL allows nothing but comments and blank space before `#version`, so the define cannot
    // simply go in front.
    std::string s = source;
    size_t eol = s.find('\n');
    return s.insert(eol == std::string::npos ? s.size() : eol + 1, std::string("#define ") + name + "\n");
}

// The defaults light a scene that has no sun light. `gather` starts from them every frame.
struct Sun {
    glm::vec3 direction = glm::normalize(glm::vec3(-0.4f, -0.8f, 0.45f));
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    glm::vec3 ambientSky{0.34f, 0.39f, 0.45f};
    glm::vec3 ambientGround{0.23f, 0.21f, 0.19f};
    bool shadows = true;
    float strength = 0.75f;
    float distance = 90.0f;
    int resolution = 2048;
};

} // namespace

// Rows follow each other from the top, four bytes a pixel: at width 100, pixel (2, 1) starts at
// byte 408. The coordinates are not checked, so they must lie inside the image.
glm::u8vec4 Image::at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Caps the list in `pickLamps` and sizes the arrays in `setLitUniforms`. The shader's own arrays
// must be able to hold as many.
constexpr int kMaxPointLights = 8;

// A colour texture with an optional depth buffer to draw into.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    glm::ivec2 size{0};

    // Resetting to zero makes a second call do nothing and makes the next `ensure` build again.
    // The GL context must be current.
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }
    // Remade only when the size changes.
    void ensure(glm::ivec2 s, bool withDepth) {
        // The depth flag is not part of this test, so a given target should be asked for with the
        // same flag each time.
        if (fbo && s == size) return;
        release();
        size = s;
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // GL's default minifying filter wants mipmaps. With this single level the texture would
        // count as incomplete and could not be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.x, s.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("frame buffer incomplete");
    }
};

// The GL objects and the working state of a frame. The vectors are members so that their memory is
// reused from frame to frame.
struct Renderer::Impl {
    Program lit, litPlain, depth, sky, skyClear, particle, post, fadeProg, bloomDown, bloomBlur, bloomAdd;
    GLuint emptyVao = 0, instanceVbo = 0, particleVao = 0, particleVbo = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint copyFbo = 0, copyColor = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    glm::ivec2 size{0};
    // The 3D below render scale 1, scaled up into the frame before the UI.
    Target world;
    // Two small buffers the blur bounces between; the finished glow ends up in the first.
    Target bloom[2];
    // The target the screen cameras draw into this frame and its size.
    GLuint worldFbo = 0, worldColorTex = 0;
    glm::ivec2 worldSize{0};
    Target worldCopy;
    GraphicsSettings settings;
    // A point light reduced to what the shader needs, with the current intensity already
    // multiplied into the colour.
    struct Lamp {
        glm::vec3 position;
        float range;
        glm::vec3 color;
    };
    std::vector<Lamp> lamps;
    float viewFar = 0.0f; // the camera's far plane as the view distance cut it, 0 when not
    std::vector<Item> items;
    std::vector<Instance> instances;
    std::vector<ParticleInstance> particleInstances;
    glm::mat4 lightViewProj{1.0f};
    bool shadowReady = false;
    float depthPerMetre = 0.0f;
    Sun sun;
    // Points at the renderer's own statistics. `drawFrame` sets it before any pass runs, and the
    // passes add to it without a null check.
    RenderStats* stats = nullptr;
    bool instancing = true;

    // Builds the window-sized scene target and a copy of equal size. They are remade together
    // because `postProcess` copies a region between them at the same pixel coordinates.
    void createTargets(glm::ivec2 s) {
        if (s == size && sceneFbo) return;
        if (sceneFbo) {
            glDeleteFramebuffers(1, &sceneFbo);
            glDeleteTextures(1, &sceneColor);
            glDeleteRenderbuffers(1, &sceneDepth);
            glDeleteFramebuffers(1, &copyFbo);
            glDeleteTextures(1, &copyColor);
        }
        size = s;
        auto colorTex = [&](GLuint& t) {
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        };
        colorTex(sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.x, s.y);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("frame buffer incomplete");
        colorTex(copyColor);
        glGenFramebuffers(1, &copyFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, copyFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copyColor, 0);
    }

    void createShadowMap(int res) {
        // Shadow maps are costly to allocate, so one is kept until the resolution changes.
        if (res == shadowSize) return;
        if (shadowFbo) {
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowTex);
        }
        shadowSize = res;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the result of a depth comparison instead of the depth: 1 where the
        // tested point is no farther from the light than the stored surface. With linear
        // filtering, drivers usually blend neighbouring results, which softens edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        // There is no colour attachment, so drawing and reading colour are switched off. This
        // state belongs to the framebuffer object and need not be set again.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }

    // Takes a snapshot of the scene for the frame. Meshes, matrices and world bounds are worked
    // out once here and then shared by the shadow pass and the cameras.
    void gather() {
        items.clear();
        for (MeshRenderer* r : MeshRenderer::live()) {
            if (!r->enabled() || !r->gameObject().activeInHierarchy()) continue;
            Item it;
            it.mesh = r->sharedMesh().get();
            it.material = &r->effectiveMaterial();
            it.model = r->meshToWorld();
            it.bounds = it.mesh->bounds().transformed(it.model);
            it.castShadows = r->castsShadowWith(*it.material);
            // Starts at full detail; `drawCamera` sets it again for each camera.
            it.count = it.mesh->indexCount();
            items.push_back(it);
        }
        // Going back to the defaults first means a sun that was removed or switched off leaves
        // nothing behind from the last frame.
        sun = Sun{};
        if (Light* l = Light::sun()) {
            sun.direction = l->direction();
            sun.color = rgb(l->color) * l->intensity;
            sun.ambientSky = rgb(l->ambientSky) * l->ambientIntensity;
            sun.ambientGround = rgb(l->ambientGround) * l->ambientIntensity;
            sun.shadows = l->shadows;
            sun.strength = std::clamp(l->shadowStrength, 0.0f, 1.0f);
            // These limits keep the shadow map usable with extreme settings: a distance of 0
            // becomes 1, and a resolution of 8192 becomes 4096.
            sun.distance = std::max(l->shadowDistance, 1.0f);
            sun.resolution = std::clamp(l->shadowResolution, 256, 4096);
        }
    }

    // The point lights that reach into this camera's view, nearest first, at most a handful.
    void pickLamps(const Frustum& f, const glm::vec3& eye) {
        lamps.clear();
        for (PointLight* l : PointLight::live()) {
            if (!l->gameObject().activeInHierarchy() || l->range <= 0.0f) continue;
            float k = l->currentIntensity();
            if (k <= 0.0f) continue;
            glm::vec3 p = l->position();
            // The light's reach is tested as a box, so a lamp outside the view still counts when
            // its light may fall into it.
            Bounds b;
            b.add(p - glm::vec3(l->range));
            b.add(p + glm::vec3(l->range));
            if (!f.intersects(b)) continue;
            lamps.push_back({p, l->range, rgb(l->color) * k});
        }
        // Orders by distance to the edge of the light's reach, not to its centre. A lamp 20 m away
        // with a range of 15 scores 5 and goes before one 10 m away with a range of 2, which
        // scores 8. Within its own range a score is negative.
        std::sort(lamps.begin(), lamps.end(), [&](const Lamp& a, const Lamp& b) {
            return glm::distance(a.position, eye) - a.range < glm::distance(b.position, eye) - b.range;
        });
        if (lamps.size() > static_cast<size_t>(kMaxPointLights)) lamps.resize(kMaxPointLights);
        stats->pointLights += static_cast<int>(lamps.size());
    }

    // Points the mesh's vertex array at the instance data from index `first` on. The offset is put
    // into the attribute pointers, for example 960 bytes for instance 10, so it must be called
    // again before each run.
    void bindInstances(Mesh& mesh, size_t first) {
        glBindVertexArray(mesh.vertexArray());
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        size_t base = first * sizeof(Instance);
        // A mat4 attribute takes four consecutive slots, one for each column, here 3 to 6.
        for (int i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(3 + i);
            glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + sizeof(glm::vec4) * i));
            // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
            glVertexAttribDivisor(3 + i, 1);
        }
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
        glVertexAttribDivisor(7, 1);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, emission)));
        glVertexAttribDivisor(8, 1);
    }

    void upload(const std::vector<const Item*>& list) {
        // Instances keep the order of the list, so a list index is also an instance index. Both
        // run loops depend on this when they call `bindInstances`.
        instances.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const Item& it = *list[i];
            const Material& m = *it.material;
            instances[i] = {it.model, m.color.vec(), glm::vec4(rgb(m.emission), 0.0f)};
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // Specifying the whole store again lets the driver supply fresh memory, rather than wait
        // for earlier draws that still read the old contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                     GL_STREAM_DRAW);
    }

    // Draws runs of equal look as one instanced call each (or one call per object).
    void drawRuns(const std::vector<const Item*>& list, Program* prog, int& calls) {
        upload(list);
        // `i` is the start of a run and `j` one past its end. Looks A A B C C give three calls,
        // starting at 0, 2 and 3 with 2, 1 and 2 instances. With instancing off, `j` stays at `i +
        // 1`.
        for (size_t i = 0; i < list.size();) {
            size_t j = i + 1;
            if (instancing)
                while (j < list.size() && sameLook(*list[i], *list[j])) ++j;
            const Material& m = *list[i]->material;
            if (prog) {
                // `setLitUniforms` leaves unit 1 active with the shadow map on it. Without this
                // line the material's texture would replace the shadow map.
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, (m.mainTexture ? m.mainTexture : Texture::white())->glTexture());
                prog->set("uUvTransform", glm::vec4(m.tiling, m.offset));
                prog->set("uWorldUvScale", m.worldUvScale);
                prog->set("uUnlit", m.unlit ? 1.0f : 0.0f);
                prog->set("uTransparent", m.transparent ? 1.0f : 0.0f);
            }
            bindInstances(*list[i]->mesh, i);
            stats->triangles += static_cast<int64_t>(list[i]->count / 3) * static_cast<int64_t>(j - i);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(list[i]->count), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(j - i));
            ++calls;
            i = j;
        }
    }

    // A fixed-size box around the camera's near shadow range, moved in whole shadow-map texels,
    // so edges stay put while the camera turns and moves.
    void shadowPass(Camera& cam, float aspect) {
        // Cleared first, so that either early return leaves the frame marked as having no shadows.
        shadowReady = false;
        if (!sun.shadows || sun.strength <= 0.0f) return;
        createShadowMap(sun.resolution);
        // Only the part of the view up to the shadow distance is covered, which spends the map's
        // texels near the camera.
        float nearZ = cam.nearClipPlane, farZ = std::min(cam.farClipPlane, sun.distance);
        glm::mat4 proj = cam.orthographic ? glm::orthoLH_NO(-cam.orthographicSize * aspect, cam.orthographicSize * aspect,
                                                            -cam.orthographicSize, cam.orthographicSize, nearZ, farZ)
                                          : glm::perspectiveLH_NO(glm::radians(cam.fieldOfView), aspect, nearZ, farZ);
        glm::mat4 inv = glm::inverse(proj * cam.viewMatrix());
        glm::vec3 corners[8];
        glm::vec3 center(0.0f);
        for (int i = 0; i < 8; ++i) {
            // The three bits of `i` choose the sides of the clip cube: 5 is binary 101 and gives
            // (1, -1, 1). The inverse matrix takes each corner back into the world, and the
            // division by w undoes the perspective.
            glm::vec4 p = inv * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
            corners[i] = glm::vec3(p) / p.w;
            center += corners[i] / 8.0f;
        }
        float radius = 0.0f;
        for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
        // The distance from the centre to the farthest corner does not depend on where the camera
        // looks. Rounding up to a quarter metre, 37.1 to 37.25 for instance, hides tiny float
        // differences that would otherwise change the texel size from frame to frame.
        radius = std::ceil(radius * 4.0f) / 4.0f;
        // A view matrix cannot be built when the up vector is parallel to the direction, so a sun
        // almost overhead uses another axis.
        glm::vec3 up = std::abs(sun.direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // The light's view stays at the world origin and only turns with the sun. The texel grid
        // below is therefore fixed in the world and does not slide along with the camera.
        glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), sun.direction, up);
        glm::vec3 c = glm::vec3(lightView * glm::vec4(center, 1.0f));
        // The size of one texel in metres. A radius of 50 and 2048 texels give about 0.049 m, and
        // a centre at 10.03 then moves down to texel 205, at about 10.01.
        float texel = 2.0f * radius / static_cast<float>(shadowSize);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        constexpr float kCasterReach = 150.0f; // tall buildings behind the view still cast
        glm::mat4 ortho = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - kCasterReach,
                                          c.z + radius);
        lightViewProj = ortho * lightView;
        // The inverse of the box's depth, twice the radius plus the caster reach, so a distance in
        // metres can be turned into shadow-map depth. A radius of 50 gives 1 / 250 = 0.004.
        depthPerMetre = 1.0f / (2.0f * radius + kCasterReach);

        // Casters are tested against the light's box and not the camera's view, because something
        // off screen can still throw a shadow into it.
        Frustum f(lightViewProj);
        std::vector<const Item*> casters;
        for (const Item& it : items)
            if (it.castShadows && f.intersects(it.bounds)) casters.push_back(&it);
        std::sort(casters.begin(), casters.end(), [](const Item* a, const Item* b) { return a->mesh < b->mesh; });

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        // Clearing obeys both the scissor rectangle and the depth mask, so state left by the
        // previous frame could otherwise leave old depths in the map.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE); // thin parts (quads, planes) cast from both sides
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, so that surfaces do not shade
        // themselves in speckles.
        glPolygonOffset(1.5f, 3.0f);
        depth.use();
        depth.set("uViewProj", lightViewProj);
        int calls = 0;
        // Depth only cares about the mesh, so runs are longer than in the colour pass.
        upload(casters);
        for (size_t i = 0; i < casters.size();) {
            size_t j = i + 1;
            if (instancing)
                while (j < casters.size() && casters[j]->mesh == casters[i]->mesh) ++j;
            bindInstances(*casters[i]->mesh, i);
            stats->triangles += static_cast<int64_t>(casters[i]->mesh->indexCount() / 3) * static_cast<int64_t>(j - i);
            // Shadows use the mesh's full index count, since an item's own `count` is only chosen
            // later, for each camera.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(casters[i]->mesh->indexCount()), GL_UNSIGNED_INT,
                                    nullptr, static_cast<GLsizei>(j - i));
            ++calls;
            i = j;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats->shadowDrawCalls += calls;
        stats->drawCalls += calls;
        // Set even when nothing casts: the cleared map holds the farthest depth, which reads as
        // lit everywhere.
        shadowReady = true;
    }

    // Selects the program and sets what stays the same for one camera; `drawRuns` adds the values
    // of each material. It has to run again after another program was used in between.
    void setLitUniforms(Program& prog, Camera& cam, const glm::mat4& viewProj) {
        prog.use();
        prog.set("uViewProj", viewProj);
        prog.set("uLightViewProj", lightViewProj);
        prog.set("uTexture", 0);
        prog.set("uShadowMap", 1);
        prog.set("uSunDirection", sun.direction);
        prog.set("uSunColor", sun.color);
        prog.set("uAmbientSky", sun.ambientSky);
        prog.set("uAmbientGround", sun.ambientGround);
        // Without a map from this frame the strength is 0, so an old map or matrix cannot darken
        // the picture.
        prog.set("uShadowStrength", shadowReady ? sun.strength : 0.0f);
        // The lower limit of 1 avoids dividing by zero before any shadow map has been made.
        prog.set("uShadowTexel", glm::vec2(1.0f / static_cast<float>(std::max(shadowSize, 1))));
        prog.set("uShadowDepthPerMetre", depthPerMetre);
        prog.set("uCameraPosition", cam.transform().position());
        Fog* fog = Fog::current();
        // Alpha tells the shader whether there is fog at all.
        prog.set("uFog", fog ? glm::vec4(rgb(fog->color), 1.0f) : glm::vec4(0.0f));
        glm::vec2 fogRange = fog ? glm::vec2(fog->start, fog->end) : glm::vec2(0.0f);
        // Fog has to close before the shortened far plane, or objects would visibly pop at the
        // cut. With a view distance of 100, fog from 50 to 200 becomes 38 to 95. Fog that already
        // ends earlier is left alone.
        if (fog && viewFar > 0.0f && fogRange.y > viewFar * 0.95f) {
            fogRange.y = viewFar * 0.95f;
            fogRange.x = std::min(fogRange.x, fogRange.y * 0.4f);
        }
        prog.set("uFogRange", fogRange);
        prog.set("uOcclusion", settings.ambientOcclusion ? 1.0f : 0.0f);
        prog.set("uPointCount", static_cast<int>(lamps.size()));
        if (!lamps.empty()) {
            glm::vec4 pos[kMaxPointLights];
            glm::vec3 col[kMaxPointLights];
            for (size_t i = 0; i < lamps.size(); ++i) {
                pos[i] = glm::vec4(lamps[i].position, lamps[i].range);
                col[i] = lamps[i].color;
            }
            // Uploads only the lamps in use, in one call from the first array element on. The
            // range travels in the fourth component of the position.
            glUniform4fv(prog.loc("uPointPosition[0]"), static_cast<GLsizei>(lamps.size()), glm::value_ptr(pos[0]));
            glUniform3fv(prog.loc("uPointColor[0]"), static_cast<GLsizei>(lamps.size()), glm::value_ptr(col[0]));
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowReady ? shadowTex : 0);
    }

    // Runs after the opaque objects, so their depths hide particles behind them. Particles
    // themselves write no depth, or the nearer ones would cut holes in those drawn later.
    void drawParticles(const glm::mat4& view, const glm::mat4& proj, const glm::vec3& eye) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        particle.use();
        particle.set("uView", view);
        particle.set("uProjection", proj);
        glBindVertexArray(particleVao);
        for (ParticleSystem* ps : ParticleSystem::live()) {
            if (ps->particleCount() == 0 || !ps->isActiveAndEnabled()) continue;
            // World-space particles are already in place; the others move with their object.
            glm::mat4 toWorld = ps->worldSpace ? glm::mat4(1.0f) : ps->transform().localToWorldMatrix();
            particleInstances.clear();
            for (const Particle& p : ps->particles()) {
                glm::vec3 pos = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
                // Taking only the 3x3 part drops the translation, as a velocity is a direction and
                // must not shift with the object's position.
                glm::vec3 vel = glm::mat3(toWorld) * p.velocity;
                particleInstances.push_back({glm::vec4(pos, ps->sizeOf(p)), ps->colorOf(p).vec(), glm::vec4(vel, ps->stretch)});
            }
            // Adding light gives the same sum in any order, so only alpha-blended particles are
            // sorted, farthest first. The sorting is within one system; the systems themselves are
            // drawn in the order of the live list.
            if (!ps->additive)
                std::sort(particleInstances.begin(), particleInstances.end(), [&](const ParticleInstance& a, const ParticleInstance& b) {
                    return glm::length(glm::vec3(a.positionSize) - eye) > glm::length(glm::vec3(b.positionSize) - eye);
                });
            // Alpha holds the glow weight: added light glows, smoke hides the glow behind it.
            if (ps->additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
            glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleInstances.size() * sizeof(ParticleInstance)),
                         particleInstances.data(), GL_STREAM_DRAW);
            // The buffer holds only per-particle data. The four corners of a particle have to come
            // from the vertex index in the shader.
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particleInstances.size()));
            ++stats->drawCalls;
            stats->particles += static_cast<int>(particleInstances.size());
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Draws one camera into the framebuffer the caller has bound. The steps build on each other:
    // clear, sky, opaque objects, particles, transparent objects, bloom, alpha reset, screen
    // effects. `toScreen` separates screen cameras, which get the quality cuts and effects, from
    // cameras that fill a texture.
    void drawCamera(Camera& cam, glm::ivec2 targetSize, bool toScreen) {
        glm::vec4 vp = cam.viewport;
        // The viewport is stored as fractions of the target: (0.5, 0, 0.5, 1) on 1280 by 720
        // becomes x 640, y 0, width 640, height 720.
        glm::ivec4 px(static_cast<int>(std::round(vp.x * targetSize.x)), static_cast<int>(std::round(vp.y * targetSize.y)),
                      static_cast<int>(std::round(vp.z * targetSize.x)), static_cast<int>(std::round(vp.w * targetSize.y)));
        // An empty region has nothing to draw, and its height would be a zero divisor in the next
        // line.
        if (px.z <= 0 || px.w <= 0) return;
        float aspect = static_cast<float>(px.z) / static_cast<float>(px.w);
        glViewport(px.x, px.y, px.z, px.w);
        glScissor(px.x, px.y, px.z, px.w);
        // `glClear` ignores the viewport. The scissor keeps this camera's clears inside its own
        // region, so split-screen neighbours survive.
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        switch (cam.clearFlags) {
        case ClearFlags::Sky:
        case ClearFlags::SolidColor:
            // Alpha is the glow weight while a screen camera draws: the background does not glow.
            glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, toScreen ? 0.0f : 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::DepthOnly:
            // Keeps the colours already there, so this camera draws on top of the earlier ones
            // without being hidden by their depths.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Nothing:
            break;
        }
        glm::mat4 view = cam.viewMatrix(), proj = cam.projectionMatrix(aspect), viewProj = proj * view;
        // A shorter view distance (low quality) cuts what is drawn; the fog closes in before it.
        viewFar = 0.0f;
        // Only screen cameras with perspective are shortened, and only when their far plane lies
        // beyond the setting: 1000 with a view distance of 300 becomes 300.
        if (toScreen && settings.viewDistance > 0.0f && !cam.orthographic && cam.farClipPlane > settings.viewDistance) {
            viewFar = settings.viewDistance;
            proj = glm::perspectiveLH_NO(glm::radians(cam.fieldOfView), aspect, cam.nearClipPlane, viewFar);
            viewProj = proj * view;
        }
        if (cam.clearFlags == ClearFlags::Sky) {
            // The sky neither tests nor writes depth, so whatever is drawn later covers it.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            Program& skyProg = settings.clouds ? sky : skyClear;
            skyProg.use();
            // Only the rotation of the view is kept, so the sky does not move when the camera
            // travels.
            skyProg.set("uInverseViewProj", glm::inverse(proj * glm::mat4(glm::mat3(view))));
            skyProg.set("uTop", rgb(cam.skyTop));
            skyProg.set("uHorizon", rgb(cam.skyHorizon));
            skyProg.set("uGround", rgb(cam.skyGround));
            skyProg.set("uSunDirection", sun.direction);
            skyProg.set("uSunColor", sun.color);
            skyProg.set("uClouds", settings.clouds ? 1.0f : 0.0f);
            Fog* skyFog = Fog::current();
            skyProg.set("uFog", skyFog ? glm::vec4(rgb(skyFog->color), 1.0f) : glm::vec4(0.0f));
            // Core GL needs a vertex array bound even when a draw reads no attributes. The shader
            // makes its three vertices by itself.
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats->drawCalls;
            glDepthMask(GL_TRUE);
        }

        Frustum f(viewProj);
        // Per-vertex lighting has no point lights.
        Program& shade = settings.vertexLighting ? litPlain : lit;
        // Also drops lamps that an earlier camera picked, which would otherwise still be uploaded.
        if (settings.vertexLighting) lamps.clear();
        else pickLamps(f, cam.transform().position());
        // These lists hold addresses into `items`, which must therefore not grow or be reordered
        // until the draws are done.
        std::vector<const Item*> opaque, transparent;
        glm::vec3 eyePos = cam.transform().position();
        const float detailFar = toScreen ? settings.detailDistance : 0.0f;
        for (Item& it : items) {
            if (!f.intersects(it.bounds)) {
                ++stats->objectsCulled;
                continue;
            }
            // Wholly beyond the detail distance, a mesh with a coarse version draws only that; a
            // map camera draws only what reads on a map.
            it.count = it.mesh->indexCount();
            // Measures from the eye to the nearest point of the box, not to its centre. A long
            // wall beside the camera keeps full detail, and from inside the box the distance is 0.
            if (detailFar > 0.0f && it.mesh->coarseIndexCount &&
                glm::distance(glm::clamp(eyePos, it.bounds.min, it.bounds.max), eyePos) >= detailFar)
                it.count = std::min(*it.mesh->coarseIndexCount, it.count);
            if (cam.mapView && it.mesh->mapIndexCount) it.count = std::min(*it.mesh->mapIndexCount, it.count);
            // A mesh whose map version has no indices is hidden from map cameras this way.
            if (it.count == 0) {
                ++stats->objectsCulled;
                continue;
            }
            // With a view distance set, small things far off (under 1/80 of their distance
            // across) are left out too: on a software rasteriser vertices are serial work.
            if (viewFar > 0.0f) {
                float across = glm::length(it.bounds.extents()) * 2.0f;
                // An object 2 m across is dropped once its centre is more than 160 m away.
                if (across * 80.0f < glm::distance(it.bounds.center(), eyePos)) {
                    ++stats->objectsCulled;
                    continue;
                }
            }
            (it.material->transparent ? transparent : opaque).push_back(&it);
        }
        stats->objectsDrawn += static_cast<int>(opaque.size() + transparent.size());
        std::sort(opaque.begin(), opaque.end(), lookBefore);
        glm::vec3 eye = cam.transform().position();
        // Blending depends on order, so the farthest comes first. That takes priority over
        // grouping, and runs form only where neighbours happen to look alike.
        std::sort(transparent.begin(), transparent.end(), [&](const Item* a, const Item* b) {
            return glm::length(a->bounds.center() - eye) > glm::length(b->bounds.center() - eye);
        });

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Clockwise triangles count as front faces. A mesh wound the other way would show its
        // inside.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        setLitUniforms(shade, cam, viewProj);
        drawRuns(opaque, &shade, stats->drawCalls);
        drawParticles(view, proj, eye);
        if (!transparent.empty()) {
            glEnable(GL_BLEND);
            // The colour is blended, but the stored alpha is kept, so the glow weight of what lies
            // behind the glass is not changed.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glDepthMask(GL_FALSE);
            // The particles switched to another program in between, so the lit program has to be
            // selected again before these draws.
            setLitUniforms(shade, cam, viewProj);
            drawRuns(transparent, &shade, stats->drawCalls);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glDisable(GL_CULL_FACE);
        // Must come before the alpha reset below, as alpha is where it finds what glows.
        if (toScreen && settings.bloom) bloomPass(px);
        // The glow weight has been used: a later camera on top starts from none; a texture
        // target is opaque.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, toScreen ? 0.0f : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Runs after the bloom, so the glow is distorted and darkened together with the rest of
        // the picture.
        if (toScreen)
            if (auto* profile = cam.gameObject().getComponent<PostProcessProfile>(); profile && profile->isActiveAndEnabled() && profile->anyEffect())
                postProcess(*profile, px);
        glDisable(GL_SCISSOR_TEST);
    }

    void postProcess(const PostProcessProfile& p, const glm::ivec4& px) {
        GLuint copy = copyFbo, copyTex = copyColor;
        // A texture must not be sampled while it is being drawn into, so the effect reads from a
        // copy. At full resolution the scene's own copy has the right size; a scaled world needs
        // one of its own.
        if (worldFbo != sceneFbo) {
            worldCopy.ensure(worldSize, false);
            copy = worldCopy.fbo;
            copyTex = worldCopy.color;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, worldFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy);
        glBlitFramebuffer(px.x, px.y, px.x + px.z, px.y + px.w, px.x, px.y, px.x + px.z, px.y + px.w, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, worldFbo);
        glDisable(GL_DEPTH_TEST);
        post.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, copyTex);
        post.set("uSource", 0);
        const glm::vec2 ws(worldSize);
        // The region as fractions of the whole target, because the shader samples the full
        // texture: the right half is (0.5, 0, 0.5, 1).
        post.set("uRegion", glm::vec4(static_cast<float>(px.x) / ws.x, static_cast<float>(px.y) / ws.y,
                                      static_cast<float>(px.z) / ws.x, static_cast<float>(px.w) / ws.y));
        // Zero when the profile is active only for its vignette.
        post.set("uChromatic", p.chromaticAberration ? 0.012f * p.chromaticIntensity : 0.0f);
        post.set("uVignette", std::clamp(p.vignette, 0.0f, 1.0f));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats->drawCalls;
    }

    // A soft glow round what the alpha channel marks as emissive: down to a quarter, blurred
    // both ways there (cheap on a software rasteriser), added back over the camera's viewport.
    void bloomPass(const glm::ivec4& px) {
        // A 1280 by 720 viewport gives 320 by 180. The lower limit of 1 covers viewports narrower
        // than four pixels, where the division gives 0.
        glm::ivec2 small = glm::max(glm::ivec2(px.z, px.w) / 4, glm::ivec2(1));
        bloom[0].ensure(small, false);
        bloom[1].ensure(small, false);
        glDisable(GL_DEPTH_TEST);
        // The scissor still holds the camera's rectangle in full-size pixels and would clip the
        // small buffers.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(emptyVao);
        glActiveTexture(GL_TEXTURE0);
        const glm::vec2 ws(worldSize);
        auto draw = [&] {
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats->drawCalls;
            ++stats->bloomDrawCalls;
        };

        glBindFramebuffer(GL_FRAMEBUFFER, bloom[0].fbo);
        glViewport(0, 0, small.x, small.y);
        bloomDown.use();
        bloomDown.set("uSource", 0);
        bloomDown.set("uRegion", glm::vec4(static_cast<float>(px.x) / ws.x, static_cast<float>(px.y) / ws.y,
                                           static_cast<float>(px.z) / ws.x, static_cast<float>(px.w) / ws.y));
        bloomDown.set("uTexel", glm::vec2(1.0f) / ws);
        glBindTexture(GL_TEXTURE_2D, worldColorTex);
        draw();

        bloomBlur.use();
        bloomBlur.set("uSource", 0);
        // The first pass blurs sideways from buffer 0 into 1, the second up and down from 1 into
        // 0. Splitting the blur takes far fewer samples than a square one of equal width.
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, bloom[1 - pass].fbo);
            glBindTexture(GL_TEXTURE_2D, bloom[pass].color);
            bloomBlur.set("uStep", pass == 0 ? glm::vec2(1.0f / static_cast<float>(small.x), 0.0f)
                                             : glm::vec2(0.0f, 1.0f / static_cast<float>(small.y)));
            draw();
        }

        // The small buffers changed the framebuffer, the viewport and the scissor, so all three go
        // back to the camera's region before the glow is added.
        glBindFramebuffer(GL_FRAMEBUFFER, worldFbo);
        glViewport(px.x, px.y, px.z, px.w);
        glScissor(px.x, px.y, px.z, px.w);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        // Alpha is masked, so adding the glow changes only the colours.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        bloomAdd.use();
        bloomAdd.set("uSource", 0);
        bloomAdd.set("uIntensity", 0.8f);
        glBindTexture(GL_TEXTURE_2D, bloom[0].color);
        draw();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_BLEND);
    }
};

Renderer::Renderer(Window& window) : window_(window) {
    g_renderer = this;
    // Without GL the object still exists and keeps its overlays and settings, but `impl_` stays
    // empty and drawing is skipped.
    if (!window.hasGl()) return;
    window.makeCurrent();
    // Comes after the context is made current and before the first GL object, so that everything
    // created below belongs to this generation.
    gpu::beginGeneration();
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.lit.build(shaders::litVertex, shaders::litFragment);
    m.depth.build(shaders::depthVertex, shaders::depthFragment);
    m.sky.build(shaders::skyVertex, shaders::skyFragment);
    m.skyClear.build(shaders::skyVertex, withDefine(shaders::skyFragment, "CLEAR_SKY").c_str());
    m.litPlain.build(shaders::litPlainVertex, shaders::litPlainFragment);
    m.particle.build(shaders::particleVertex, shaders::particleFragment);
    m.post.build(shaders::screenVertex, shaders::postFragment);
    m.fadeProg.build(shaders::screenVertex, shaders::fadeFragment);
    m.bloomDown.build(shaders::screenVertex, shaders::bloomDownFragment);
    m.bloomBlur.build(shaders::screenVertex, shaders::bloomBlurFragment);
    m.bloomAdd.build(shaders::screenVertex, shaders::bloomAddFragment);
    glGenVertexArrays(1, &m.emptyVao);
    glGenBuffers(1, &m.instanceVbo);
    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    // The vertex array remembers this layout and its buffer. `drawParticles` can refill the buffer
    // with new data and only has to bind the array again.
    for (int i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(sizeof(glm::vec4) * i));
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    // Built now rather than at the first frame that needs them, so no level hitches later.
    for (const char* name : {"windows", "road", "water", "panels"})
        if (auto t = Texture::find(name)) t->glTexture();
}

Renderer::~Renderer() {
    if (impl_) {
        // Deleting GL objects works on the current context, which may be another one by now.
        window_.makeCurrent();
        Impl& m = *impl_;
        for (Program* p : {&m.lit, &m.litPlain, &m.depth, &m.sky, &m.skyClear, &m.particle, &m.post, &m.fadeProg, &m.bloomDown,
                           &m.bloomBlur, &m.bloomAdd})
            glDeleteProgram(p->id);
        for (Target* t : {&m.world, &m.bloom[0], &m.bloom[1], &m.worldCopy}) t->release();
        glDeleteVertexArrays(1, &m.emptyVao);
        glDeleteVertexArrays(1, &m.particleVao);
        GLuint buffers[] = {m.instanceVbo, m.particleVbo};
        glDeleteBuffers(2, buffers);
        // Targets that were never made still have the handle 0, which GL's delete calls ignore.
        GLuint fbos[] = {m.sceneFbo, m.copyFbo, m.shadowFbo};
        glDeleteFramebuffers(3, fbos);
        GLuint texs[] = {m.sceneColor, m.copyColor, m.shadowTex};
        glDeleteTextures(3, texs);
        glDeleteRenderbuffers(1, &m.sceneDepth);
        // Last, once the renderer's own objects are gone. Holders elsewhere, such as a
        // `RenderTexture`, compare their generation and do not delete handles of a finished one.
        gpu::endGeneration();
    }
    // A newer renderer may already have taken this place, and it must not be cleared by the older
    // one's end.
    if (g_renderer == this) g_renderer = nullptr;
}

Renderer* Renderer::instance() { return g_renderer; }

// Replaces any overlay with the same key and puts the new one last, so it is drawn over the
// others. It must not be called from inside an overlay's draw, because `drawFrame` is walking this
// list at that moment.
void Renderer::addOverlay(const void* key, std::function<void(glm::ivec2)> draw) {
    removeOverlay(key);
    overlays_.emplace_back(key, std::move(draw));
}

void Renderer::removeOverlay(const void* key) {
    std::erase_if(overlays_, [key](const auto& o) { return o.first == key; });
}

// Holds the matrix of the last shadow pass, even if later frames draw no shadows. It is the
// identity until the first pass.
glm::mat4 Renderer::shadowMatrix() const { return impl_ ? impl_->lightViewProj : glm::mat4(1.0f); }
int Renderer::shadowResolution() const { return impl_ ? impl_->shadowSize : 0; }

glm::ivec2 Renderer::frameSize() const { return window_.drawableSize(); }

void Renderer::render() {
    if (!enabled_ || !impl_) {
        // Zeroed so that readers do not see the numbers of the last drawn frame.
        stats_ = {};
        FrameStats::global().setDrawn(0, 0);
        return;
    }
    drawFrame();
    FrameStats::global().setDrawn(stats_.drawCalls, stats_.triangles);
    Impl& m = *impl_;
    // `drawFrame` leaves the picture in the scene target, where `readPixels` can fetch it. Only
    // this copy brings it into the window.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m.size.x, m.size.y, 0, 0, m.size.x, m.size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    window_.swap();
}

void Renderer::drawFrame() {
    stats_ = {};
    if (!impl_) return;
    Impl& m = *impl_;
    m.stats = &stats_;
    m.instancing = instancing_;
    window_.makeCurrent();
    // A window with no area would ask for empty textures, which cannot form a complete
    // framebuffer.
    glm::ivec2 size = glm::max(window_.drawableSize(), glm::ivec2(1));
    m.createTargets(size);
    // Copied once, so the whole frame works with one set of settings even if they change while it
    // is drawn.
    m.settings = GraphicsSettings::current();
    // The 3D at render scale; the UI keeps the window's full resolution.
    glm::ivec2 worldSize = size;
    // Values close to 1 count as full size. A scale of 0.75 turns 1280 by 720 into 960 by 540, and
    // scales above 1 have no effect.
    if (m.settings.renderScale < 0.999f)
        worldSize = glm::max(glm::ivec2(glm::round(glm::vec2(size) * m.settings.renderScale)), glm::ivec2(1));
    if (worldSize != size) {
        m.world.ensure(worldSize, true);
        m.worldFbo = m.world.fbo;
        m.worldColorTex = m.world.color;
    } else {
        // At full size the cameras draw straight into the scene target, so the scaled buffers are
        // given back.
        m.world.release();
        m.worldCopy.release();
        m.worldFbo = m.sceneFbo;
        m.worldColorTex = m.sceneColor;
    }
    m.worldSize = worldSize;
    stats_.sceneSize = worldSize;
    stats_.ambientOcclusion = m.settings.ambientOcclusion;
    m.gather();

    std::vector<Camera*> cameras = Camera::drawOrder(Camera::live());
    stats_.cameras = static_cast<int>(cameras.size());
    // One shadow map serves all cameras. It is fitted to the last one that draws to the screen or,
    // if there is none, to the last camera in draw order.
    Camera* reference = nullptr;
    for (Camera* c : cameras)
        if (c->targetTexture.empty()) reference = c;
    if (!reference && !cameras.empty()) reference = cameras.back();
    // Shadows off in the settings: no shadow pass at all, not just no darkening.
    if (reference && m.settings.shadows) m.shadowPass(*reference, reference->aspect(size));
    else m.shadowReady = false;

    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    // Both are cleared in full, so areas no camera covers are black. At full size both names mean
    // the same framebuffer, and the second clear changes nothing.
    for (GLuint fbo : {m.sceneFbo, m.worldFbo}) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, fbo == m.sceneFbo ? size.x : worldSize.x, fbo == m.sceneFbo ? size.y : worldSize.y);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    for (Camera* cam : cameras) {
        if (auto rt = cam->target()) {
            if (!rt->bind()) continue;
            m.drawCamera(*cam, {rt->width(), rt->height()}, false);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, m.worldFbo);
            m.drawCamera(*cam, worldSize, true);
        }
    }
    // The finished 3D is opaque (screenshots and the UI's blending see alpha 1).
    glBindFramebuffer(GL_FRAMEBUFFER, m.worldFbo);
    glViewport(0, 0, worldSize.x, worldSize.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (m.worldFbo != m.sceneFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.worldFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.sceneFbo);
        // Linear filtering, as this copy stretches the smaller picture to the window's size.
        glBlitFramebuffer(0, 0, worldSize.x, worldSize.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, m.sceneFbo);
    glViewport(0, 0, size.x, size.y);
    // Drawn before the overlays, so the fade covers the 3D but not the interface.
    if (fade_.a > 0.0f) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m.fadeProg.use();
        m.fadeProg.set("uColor", fade_.vec());
        glBindVertexArray(m.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glDisable(GL_BLEND);
    }
    for (auto& o : overlays_) {
        // The state is set again for each overlay, since the one before may have changed it. The
        // framebuffer is bound again after each for the same reason.
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        o.second(size);
        glBindFramebuffer(GL_FRAMEBUFFER, m.sceneFbo);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    ++frames_;
}

// Reads the last finished frame from the scene target and gives an empty image when there is none.
// It does not make the context current, so the caller must have it current.
Image Renderer::readPixels() {
    Image img;
    if (!impl_ || frames_ == 0) return img;
    Impl& m = *impl_;
    img.width = m.size.x;
    img.height = m.size.y;
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * img.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.sceneFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.rgba.resize(raw.size());
    size_t row = static_cast<size_t>(img.width) * 4;
    // GL delivers the bottom row first: in an image 720 high, output row 0 comes from raw row 719.
    for (int y = 0; y < img.height; ++y) std::copy_n(&raw[(img.height - 1 - y) * row], row, &img.rgba[y * row]);
    return img;
}

bool Renderer::screenshot(const std::string& path) {
    Image img = readPixels();
    if (img.empty()) {
        log::error("screenshot '{}': no frame has been drawn", path);
        return false;
    }
    // The flip switch is global to the library. It is turned off because the rows already start at
    // the top.
    stbi_flip_vertically_on_write(0);
    if (!stbi_write_png(path.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
        log::error("screenshot '{}': cannot write the file", path);
        return false;
    }
    log::info("screenshot written to {}", path);
    return true;
}

// Tests bounds against the camera's own projection only. The shorter view distance, the detail
// levels and the cut for small objects in `drawCamera` are not applied, so the list can hold more
// than is drawn. Objects hidden behind others are included too.
std::vector<MeshRenderer*> Renderer::visibleTo(Camera& camera, float aspect) {
    Frustum f(camera.projectionMatrix(aspect) * camera.viewMatrix());
    std::vector<MeshRenderer*> out;
    for (MeshRenderer* r : MeshRenderer::live())
        if (r->isActiveAndEnabled() && f.intersects(r->worldBounds())) out.push_back(r);
    return out;
}

} // namespace iw
