/*
 * Holds the GLSL sources for drawing a frame, from shadow depth to bloom. Surface and sky shaders
 * put how strongly a pixel glows into the alpha of their output, postFragment passes that alpha
 * on, and bloomDownFragment multiplies by it to pick out what blooms. The vertex and fragment
 * stage of a pair must agree on the names and types of their varyings, and the surface and depth
 * shaders share attribute locations. Each string starts with #version right after the opening
 * bracket, because GLSL allows only blanks and comments before it.
 */
#include "engine/render/Shaders.h"

namespace iw::shaders {

// The model matrix arrives as four columns in locations 3 to 6. For the normal, a scale of (2,1,1)
// gives s2 = (4,1,1), so (1,1,0) becomes (0.25,1,0) and then (0.5,1,0) after m, which stays
// perpendicular to the stretched surface; a zero scale on an axis would divide by zero. World UVs
// project along the normal's largest axis: a floor uses world.xz, so x = 3, z = 5 at 2 metres per
// repeat gives (1.5, 2.5) before tiling and offset.
const char* const litVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in float aOcclusion;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUvTransform;   // tiling xy, offset zw
uniform float uWorldUvScale; // metres per repeat, 0 for mesh UVs
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec4 vLight;
out float vOcclusion;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // Inverse-transpose for rotation and scale without shear: divide by the squared scale.
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = normalize(m * (aNormal / s2));
    vWorld = world.xyz;
    vec2 uv = aUv;
    if (uWorldUvScale > 0.0) {
        vec3 n = abs(vNormal);
        if (n.x >= n.y && n.x >= n.z) uv = world.zy;
        else if (n.z >= n.y) uv = world.xy;
        else uv = world.xz;
        uv /= uWorldUvScale;
    }
    vUv = uv * uUvTransform.xy + uUvTransform.zw;
    vColor = iColor;
    vEmission = iEmission.rgb;
    vLight = uLightViewProj * world;
    vOcclusion = aOcclusion;
    gl_Position = uViewProj * world;
}
)";

// Shadows only dim the sun term, and faces turned from the sun skip the lookup. Points outside the
// shadow map count as lit. The bias runs from 0.03 m facing the sun to 0.15 m at grazing angles,
// against self-shadowing. The loops give x offsets of -1.5 to 1.5 and y of -1 to 1, twelve taps,
// matching the division. A point light at half its range has r = 0.5 and falls to 0.75 squared,
// 0.5625; one level with the surface still gives 0.25 / 1.25 = 0.2. uPointCount must not exceed
// kMaxPointLights, the size of the arrays.
const char* const litFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec4 vLight;
in float vOcclusion;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDirection; // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength; // 0 when shadows are off
uniform vec2 uShadowTexel;
uniform float uShadowDepthPerMetre;
uniform vec3 uCameraPosition;
uniform vec4 uFog; // rgb colour, a: 1 when on
uniform vec2 uFogRange;
uniform float uUnlit;
uniform float uTransparent;
uniform float uOcclusion; // 1: baked ambient occlusion on
const int kMaxPointLights = 8;
uniform int uPointCount;
uniform vec4 uPointPosition[kMaxPointLights]; // xyz, w: range
uniform vec3 uPointColor[kMaxPointLights];    // colour times intensity
layout(location = 0) out vec4 outColor; // a: how much of it glows (emissive), 0 for the rest

float shadowFactor(vec3 n) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - max(dot(n, -uSunDirection), 0.0);
    float bias = (0.03 + 0.12 * slope) * uShadowDepthPerMetre;
    // Twelve taps on a rotated grid with hardware comparison filtering: soft edges.
    float lit = 0.0;
    for (int x = -1; x <= 2; ++x)
        for (int y = -1; y <= 1; ++y) {
            vec2 o = vec2(float(x) - 0.5, float(y)) * uShadowTexel * 1.25;
            lit += texture(uShadowMap, vec3(p.xy + o, p.z - bias));
        }
    lit /= 12.0;
    // Fade out toward the far edge of the shadowed area instead of a hard border.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = smoothstep(0.0, 0.06, min(edge.x, edge.y));
    return mix(1.0, lit, fade);
}

void main() {
    vec4 albedo = texture(uTexture, vUv) * vColor;
    vec3 n = normalize(vNormal);
    vec3 color;
    if (uUnlit > 0.5) {
        color = albedo.rgb;
    } else {
        float ndl = max(dot(n, -uSunDirection), 0.0);
        float shade = 1.0;
        if (uShadowStrength > 0.0 && ndl > 0.0) shade = mix(1.0, shadowFactor(n), uShadowStrength);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        float ao = mix(1.0, vOcclusion, uOcclusion);
        vec3 light = ambient * ao + uSunColor * ndl * shade * mix(1.0, ao, 0.35);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPosition[i].xyz - vWorld;
            float d = length(toLight);
            float r = d / uPointPosition[i].w;
            if (r >= 1.0) continue;
            float fall = (1.0 - r * r);
            // Slightly wrapped, so the ground under a fire lights up and not only faces toward it.
            float facing = clamp((dot(n, toLight / max(d, 1e-4)) + 0.25) / 1.25, 0.0, 1.0);
            light += uPointColor[i] * (fall * fall * facing);
        }
        color = albedo.rgb * light;
    }
    color += vEmission;
    float glow = clamp(max(vEmission.r, max(vEmission.g, vEmission.b)) * 1.2, 0.0, 1.0);
    if (uFog.a > 0.5) {
        float d = distance(vWorld, uCameraPosition);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        float fog = f * f * (3.0 - 2.0 * f);
        color = mix(color, uFog.rgb, fog);
        glow *= 1.0 - fog;
    }
    // Transparent surfaces blend by their alpha and leave the glow channel alone.
    outColor = vec4(color, uTransparent > 0.5 ? albedo.a : glow);
}
)";

// The cheap path (low quality): sun and sky light worked out per vertex, no shadow taps, point
// lights or occlusion. llvmpipe runs both sides of a branch under a mask, so a switched-off
// feature in the full shader still costs its work on every pixel; here it is not there at all.
const char* const litPlainVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
uniform mat4 uViewProj;
uniform vec4 uUvTransform;
uniform float uWorldUvScale;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform float uUnlit;
out vec3 vFromEye;
out vec2 vUv;
out vec4 vColor; // the tint with the light already in it
flat out vec3 vEmission;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / s2));
    vec2 uv = aUv;
    if (uWorldUvScale > 0.0) {
        vec3 a = abs(n);
        if (a.x >= a.y && a.x >= a.z) uv = world.zy;
        else if (a.z >= a.y) uv = world.xy;
        else uv = world.xz;
        uv /= uWorldUvScale;
    }
    vUv = uv * uUvTransform.xy + uUvTransform.zw;
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * max(dot(n, -uSunDirection), 0.0);
    vColor = vec4(iColor.rgb * mix(light, vec3(1.0), uUnlit), iColor.a);
    vEmission = iEmission.rgb;
    vFromEye = world.xyz - uCameraPosition;
    gl_Position = uViewProj * world;
}
)";

// Light is already inside vColor, so this only textures, adds emission and fogs. The vertex stage
// passes the offset from the eye rather than its length: an offset interpolates exactly across a
// triangle, a distance does not. Multiplying by uFog.a turns fog off without a branch. vEmission
// must be flat in both stages.
const char* const litPlainFragment = R"(#version 330 core
in vec3 vFromEye;
in vec2 vUv;
in vec4 vColor;
flat in vec3 vEmission;
uniform sampler2D uTexture;
uniform vec4 uFog; // rgb colour, a: 1 when on
uniform vec2 uFogRange;
uniform float uTransparent;
layout(location = 0) out vec4 outColor;
void main() {
    vec4 albedo = texture(uTexture, vUv) * vColor;
    float f = clamp((length(vFromEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    float fog = f * f * (3.0 - 2.0 * f) * uFog.a;
    vec3 color = mix(albedo.rgb + vEmission, uFog.rgb, fog);
    float glow = clamp(max(vEmission.r, max(vEmission.g, vEmission.b)) * 1.2, 0.0, 1.0) * (1.0 - fog);
    outColor = vec4(color, uTransparent > 0.5 ? albedo.a : glow);
}
)";

// Reads position and model columns from the same locations as the lit shaders, so the same vertex
// layout can feed it. Normals, UVs and colours play no part in depth.
const char* const depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written from gl_Position without any help here; with no colour output declared, nothing
// meaningful reaches a colour buffer.
const char* const depthFragment = R"(#version 330 core
void main() {}
)";

// Needs no vertex buffer: ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the screen. Subtracting the near point from the far point cancels the camera's position
// and leaves the view ray. Since z equals w, the sky lands at depth 1, which passes a
// less-or-equal test against a buffer cleared to 1 but fails a strict less.
const char* const skyVertex = R"(#version 330 core
uniform mat4 uInverseViewProj;
out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 farPoint = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec4 nearPoint = uInverseViewProj * vec4(p, -1.0, 1.0);
    vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The steps build on each other: clouds set cover, the sun is dimmed by it, and fog comes last so
// that it also hides the sun and its glow near the horizon. The ground colour is reached at d.y =
// -1/6. Adding 0.12 keeps the cloud projection finite at the horizon, and the length checks avoid
// normalizing a zero vector when the view or the sun is vertical. Fog covers the horizon fully and
// drops to about a quarter at d.y = 0.1. Defining CLEAR_SKY compiles the cloud block out and
// leaves cover at 0.
const char* const skyFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec4 uFog; // rgb, w = 1 when the scene has fog
uniform float uClouds; // 0: a clear sky, and no noise to work out on every sky pixel
layout(location = 0) out vec4 outColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) {
        v += a * noise(p);
        p = p * 2.03 + vec2(17.0, 9.0);
        a *= 0.5;
    }
    return v;
}
void main() {
    vec3 d = normalize(vDirection);
    vec3 c;
    if (d.y >= 0.0) c = mix(uHorizon, uTop, pow(d.y, 0.55));
    else c = mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
    float s = max(dot(d, -uSunDirection), 0.0);
    float cover = 0.0;
    // Clouds on a layer high above: noise projected on a plane, thinning toward the horizon.
#ifndef CLEAR_SKY
    if (d.y > 0.0 && uClouds > 0.5) {
        vec2 uv = d.xz / (d.y + 0.12) * 1.3;
        float n = fbm(uv);
        cover = smoothstep(0.46, 0.74, n) * smoothstep(0.02, 0.22, d.y);
        vec3 lit = mix(vec3(0.72, 0.76, 0.84), vec3(1.0), clamp((n - 0.5) * 2.5, 0.0, 1.0));
        lit *= 0.8 + 0.25 * uSunColor + 0.3 * pow(s, 8.0);
        c = mix(c, lit, cover * 0.9);
    }
#endif
    // The sun: a disc about 1.5 degrees across with a darker limb, a tight halo, a wide glow,
    // and the horizon warming toward it. Clouds dim the disc more than the glow.
    float disc = smoothstep(0.99962, 0.99972, s);
    float limb = mix(0.82, 1.0, smoothstep(0.99962, 0.99990, s));
    vec3 sunTint = uSunColor / max(max(uSunColor.r, max(uSunColor.g, uSunColor.b)), 1e-3);
    c = mix(c, sunTint * 1.6 * limb, disc * (1.0 - cover * 0.85));
    c += uSunColor * (pow(s, 180.0) * 0.45 + pow(s, 14.0) * 0.16) * (1.0 - cover * 0.5);
    vec2 level = d.xz, sunFlat = -uSunDirection.xz;
    float toward = length(level) > 1e-4 && length(sunFlat) > 1e-4 ? max(dot(normalize(level), normalize(sunFlat)), 0.0) : 0.0;
    c += uSunColor * vec3(1.0, 0.75, 0.5) * 0.12 * pow(toward, 6.0) * exp(-abs(d.y) * 7.0);
    float glow = disc * (1.0 - cover) * 0.9 + pow(s, 180.0) * 0.25;
    // The horizon melts into the fog, so the world's far edge is never seen.
    if (uFog.w > 0.0) {
        float f = exp(-abs(d.y) * 14.0);
        c = mix(c, uFog.rgb, f);
        glow *= 1.0 - f;
    }
    outColor = vec4(c, clamp(glow, 0.0, 1.0));
}
)";

// Expands vertex ids 0 to 3 into the corners of a quad in triangle-strip order. The corners are
// offset in view space, so the quad faces the camera. With a stretch above 0 the long side follows
// the velocity as seen on screen: size 0.2, stretch 0.5 and speed 4 give a half length of 0.1 * (1
// + 2) = 0.3. Motion straight along the view has no screen direction and keeps the plain square.
const char* const particleVertex = R"(#version 330 core
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iVelocityStretch;
uniform mat4 uView;
uniform mat4 uProjection;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vec3 center = (uView * vec4(iPositionSize.xyz, 1.0)).xyz;
    vec2 along = vec2(1.0, 0.0);
    vec2 across = vec2(0.0, 1.0);
    float size = iPositionSize.w * 0.5;
    float halfLength = size;
    if (iVelocityStretch.w > 0.0) {
        vec3 v = mat3(uView) * iVelocityStretch.xyz;
        if (length(v.xy) > 1e-4) {
            along = normalize(v.xy);
            across = vec2(-along.y, along.x);
            halfLength = size * (1.0 + iVelocityStretch.w * length(iVelocityStretch.xyz));
        }
    }
    vec3 p = center + vec3(along * corner.x * halfLength + across * corner.y * size, 0.0);
    vColor = iColor;
    vCorner = corner;
    gl_Position = uProjection * vec4(p, 1.0);
}
)";

// r is the squared distance from the centre, so the discard cuts the quad to a disc, or an ellipse
// when stretched. Halfway out r is 0.25 and alpha is scaled by 0.75 squared, 0.5625.
const char* const particleFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vCorner;
uniform vec4 uFog;
layout(location = 0) out vec4 outColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) discard;
    float soft = 1.0 - r;
    outColor = vec4(vColor.rgb, vColor.a * soft * soft);
}
)";

// One oversized triangle made from the vertex id, with no buffer and no diagonal seam. Its UVs
// reach 2 at the far corners, so the visible part spans exactly 0 to 1.
const char* const screenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Red and blue are sampled on opposite sides of the pixel, with a shift that grows with the cube
// of the distance from the centre: nothing in the middle, and uChromatic times the region's size
// at a corner. The vignette starts 0.2 from the centre. Alpha is read unshifted and undarkened, so
// the glow channel survives this pass.
const char* const postFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec4 uRegion;     // the camera's viewport in the source: x, y, width, height (0..1)
uniform float uChromatic; // fringe width in uv at the corners, 0 for none
uniform float uVignette;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 uv = uRegion.xy + vUv * uRegion.zw;
    vec2 fromCenter = vUv - 0.5;
    vec2 shift = fromCenter * dot(fromCenter, fromCenter) * 4.0 * uChromatic * uRegion.zw;
    vec3 c;
    c.r = texture(uSource, uv + shift).r;
    c.g = texture(uSource, uv).g;
    c.b = texture(uSource, uv - shift).b;
    c *= 1.0 - uVignette * smoothstep(0.2, 0.75, length(fromCenter));
    outColor = vec4(c, texture(uSource, uv).a);
}
)";

// Mixes nothing itself: the alpha only has an effect through the blending set for the draw.
const char* const fadeFragment = R"(#version 330 core
uniform vec4 uColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = uColor; }
)";

// The averaging relies on linear filtering and on taps that land where four source pixels meet.
// With a target a quarter of the source's size, pixel 0 is centred at source position 2, and its
// taps at 1 and 3 cover pixels 0 to 3 on each axis. Surfaces with zero alpha add nothing.
const char* const bloomDownFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec4 uRegion; // the camera's viewport in the source (0..1)
uniform vec2 uTexel;  // one source pixel
layout(location = 0) out vec4 outColor;
// Four bilinear taps, each the mean of four pixels: a 4x4 box, weighted by the glow channel.
void main() {
    vec2 uv = uRegion.xy + vUv * uRegion.zw;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        vec2 o = vec2(float(i & 1) * 2.0 - 1.0, float(i >> 1) * 2.0 - 1.0) * uTexel;
        vec4 t = texture(uSource, uv + o);
        sum += t.rgb * t.a;
    }
    outColor = vec4(sum * 0.25, 1.0);
}
)";

// Blurs along one axis, so a round blur takes two passes, with uStep horizontal in one and
// vertical in the other. Each offset lies between two texels, so linear filtering weighs both in
// one fetch. The weights sum to 1, which keeps the brightness.
const char* const bloomBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep; // one texel along the blur
layout(location = 0) out vec4 outColor;
// Nine-tap Gaussian in five bilinear fetches.
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270270;
    c += texture(uSource, vUv + uStep * 1.3846153846).rgb * 0.3162162162;
    c += texture(uSource, vUv - uStep * 1.3846153846).rgb * 0.3162162162;
    c += texture(uSource, vUv + uStep * 3.2307692308).rgb * 0.0702702703;
    c += texture(uSource, vUv - uStep * 3.2307692308).rgb * 0.0702702703;
    outColor = vec4(c, 1.0);
}
)";

// Outputs only the scaled glow, so the draw needs additive blending; without it the glow would
// replace the picture instead of brightening it.
const char* const bloomAddFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform float uIntensity;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(texture(uSource, vUv).rgb * uIntensity, 1.0); }
)";

} // namespace iw::shaders
