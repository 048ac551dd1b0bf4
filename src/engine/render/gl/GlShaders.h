/*
 * Holds the GLSL bodies of the scene, sky and post-processing passes as raw strings. Each vertex
 * shader's outputs must match the fragment shader's inputs by name and type, or the program does
 * not link. BONES, SPRITE_COLUMNS and SPRITE_ROWS are not declared in the bodies, so the text put
 * ahead of them has to define all three. kSkyFragment reads just vUv, which kPostVertex supplies.
 * That vertex shader needs no vertex buffer: vertex ids 0, 1 and 2 give corners (0,0), (2,0) and
 * (0,2), one triangle whose visible part covers the screen with vUv from 0 to 1.
 */
#pragma once

// Shader sources shared by desktop GL 3.3 core and GLES 3.0 / WebGL2: each is compiled after a
// #version line (and, for ES, default precisions) chosen at run time, so the body must stay
// within what both languages accept.

namespace sr::gl {

/// The scene pass: instanced, lit by one directional light, fogged by view distance.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;     // the material's colour × the renderer's tint
layout(location = 8) in vec4 aEmission;  // the material's emission (rgb)
layout(location = 9) in vec4 aVertexColor;
layout(location = 10) in uvec4 aJoints;  // skinned meshes: four bones and their weights
layout(location = 11) in vec4 aWeights;
layout(location = 12) in vec3 aVertexEmission;  // merged meshes: each piece's own emission
uniform mat4 uViewProj;
uniform int uBoneCount;       // 0: a rigid draw
uniform mat4 uBones[BONES];   // bind space -> world, per bone
uniform int uSprites;         // 1: particle atlas sprites, drawn from the first cell's quad
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
// The weighted mix of a vertex's bones; bones beyond the palette are left out and the rest
// renormalised, and a vertex that no bone moves stays where the bind put it.
mat4 SkinMatrix() {
  mat4 m = mat4(0.0);
  float total = 0.0;
  for (int k = 0; k < 4; ++k) {
    int bone = int(aJoints[k]);
    if (aWeights[k] > 0.0 && bone < uBoneCount) {
      m += uBones[bone] * aWeights[k];
      total += aWeights[k];
    }
  }
  return total > 0.0 ? m * (1.0 / total) : mat4(1.0);
}
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  if (uBoneCount > 0) model = model * SkinMatrix();
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vUv = aUv;
  if (uSprites != 0) {
    // The instance names its sprite's cell in the atlas (row-major, top row first).
    int cell = int(aEmission.w + 0.5);
    vUv += vec2(float(cell % SPRITE_COLUMNS) / float(SPRITE_COLUMNS),
                float(cell / SPRITE_COLUMNS) / float(SPRITE_ROWS));
  }
  vColor = aColor * aVertexColor;
  vEmission = aEmission.rgb + aVertexEmission;
  gl_Position = uViewProj * world;
}
)";

// Emission is added after lighting, so it shows in the dark, yet fog still covers it.
// Interpolation shortens normals, hence the normalize; a face turned from the light keeps its
// ambient part. A particle without a sprite is cut to a soft disc: opaque up to r = 0.55, half
// faded at 0.775, gone at 1. Fog grows linearly: with start 10 and end 50, a point 30 away gets f
// = 0.5. The 0.0001 floor avoids dividing by zero when start equals end. Fog changes the colour
// and leaves alpha alone.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
uniform int uShading;       // 0 lit, 1 unlit, 2 particle
uniform int uHasTexture;
uniform int uSprites;       // 1: the particle atlas's sprites, whose pictures carry their shape
uniform int uAdditive;      // 1: added onto what is behind
uniform sampler2D uTexture;
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;          // start, end, on (0 or 1)
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 base = vColor;
  if (uHasTexture != 0) base *= texture(uTexture, vUv);
  vec3 rgb;
  if (uShading == 0) {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    rgb = base.rgb * (uAmbient + uLightColor * diffuse) + vEmission;
  } else {
    rgb = base.rgb + vEmission;
  }
  if (uShading == 2) {
    if (uSprites == 0) {
      float r = length(vUv * 2.0 - 1.0);
      base.a *= 1.0 - smoothstep(0.55, 1.0, r);
    }
    if (base.a < 0.004) discard;
  }
  if (uFog.z > 0.5) {
    float distance = length(vWorld - uCameraPos);
    float f = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
    // Light that is added fades out in the fog instead of adding the fog's colour again.
    rgb = uAdditive != 0 ? rgb * (1.0 - f) : mix(rgb, uFogColor, f);
  }
  fragColor = vec4(rgb, base.a);
}
)";

/// The sky, behind everything: the view ray of each pixel picks its colour from the gradient.
inline constexpr const char* kSkyFragment = R"(
in vec2 vUv;
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform float uFalloff;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w - uCameraPos);
  float up = max(ray.y, 0.0);
  fragColor = vec4(mix(uHorizon, uZenith, pow(up, uFalloff)), 1.0);
}
)";

/// The last pass: grades the offscreen image onto the output with the active profile.
inline constexpr const char* kPostVertex = R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The order of the steps matters, and nothing is clamped until the last line, so values may leave
// 0..1 in between. Exposure counts in stops: 0.25 at exposure 1 becomes 0.5. Contrast pivots on
// 0.5, so at 1.5 a value of 0.7 becomes 0.8. Saturation 0 gives grey and 1 changes nothing. The
// vignette distance is 0 in the centre and 1 in the corners, so the middle of a side gets about
// half of the corner's darkening.
inline constexpr const char* kPostFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec3 uTint;
uniform float uVignette;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 c = texture(uScene, vUv).rgb * exp2(uExposure);
  c = (c - 0.5) * uContrast + 0.5;
  float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(luma), c, uSaturation);
  c *= uTint;
  float edge = length(vUv - 0.5) * 1.41421356;
  c *= 1.0 - uVignette * smoothstep(0.4, 1.0, edge);
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

}  // namespace sr::gl
