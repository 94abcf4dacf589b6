// Sections: [SECTION] Shaders, [SECTION] UI canvases.

#include "platform/gl/renderer.h"

#include "platform/gl/gl_util.h"
#include "platform/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace hoist::gl {
namespace {

// [SECTION] Shaders. Written in the common ground of GLSL 3.30 and GLSL ES 3.00; the version
// line and precision statements are put in front per context.

const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;  // x: receives shadows, y: outline width in pixels
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uViewport;
uniform int uMode;  // 0 lit, 1 outline, 2 shadow depth
out vec3 vNormal;
out vec4 vLightPos;
out vec4 vColor;
out float vReceive;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vec3 n = normalize(transpose(inverse(mat3(model))) * aNormal);
    vec4 clip = uViewProj * world;
    if (uMode == 1) {
        // Push the silhouette outwards in screen space, so the rim is as wide at any distance.
        vec4 ahead = uViewProj * vec4(world.xyz + n * 0.01, 1.0);
        vec2 d = ahead.xy / ahead.w - clip.xy / clip.w;
        float len = length(d);
        vec2 dir = len > 1e-6 ? d / len : vec2(0.0);
        clip.xy += dir * aParams.y * 2.0 / uViewport * clip.w;
    }
    gl_Position = clip;
    vNormal = n;
    vLightPos = uLightViewProj * world;
    vColor = aColor;
    vReceive = aParams.x;
}
)";

const char* kMeshFs = R"(
in vec3 vNormal;
in vec4 vLightPos;
in vec4 vColor;
in float vReceive;
uniform int uMode;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform int uShadows;
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
out vec4 fragColor;
float Lit(vec4 lightPos, float bias) {
    vec3 p = lightPos.xyz / lightPos.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    // 3 x 3 taps of the sampler's bilinear depth compare: soft edges over a 4 x 4 texel
    // footprint without a second pass, at a third of the lookups of a plain 5 x 5 filter.
    float lit = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            lit += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z - bias));
    return lit / 9.0;
}
void main() {
    if (uMode != 0) {
        fragColor = vColor;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -uLightDir), 0.0);
    float shade = 1.0;
    if (uShadows == 1 && vReceive > 0.5 && ndl > 0.0)
        shade = mix(1.0, Lit(vLightPos, 0.0008 + 0.002 * (1.0 - ndl)), uShadowStrength);
    vec3 c = vColor.rgb * (uAmbient + uLightColor * ndl * shade);
    fragColor = vec4(c, vColor.a);
}
)";

// Makes one triangle from gl_VertexID, with no vertex buffer: ids 0, 1 and 2 give (0,0), (2,0) and
// (0,2), which become clip positions (-1,-1), (3,-1) and (-1,3). That covers the whole viewport,
// with vUv running from 0 to 1 across the visible part. Depth is 1, the far plane.
const char* kSkyVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Shades from a darker tone at the bottom to a lighter one at the top: a channel of 0.5 runs from
// 0.4 to 0.61, and the upper tone is capped at 1.
const char* kSkyFs = R"(
in vec2 vUv;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec3 low = uColor.rgb * 0.8;
    vec3 high = min(uColor.rgb * 1.12 + 0.05, vec3(1.0));
    fragColor = vec4(mix(low, high, clamp(vUv.y, 0.0, 1.0)), 1.0);
}
)";

// Builds a quad facing the camera from its right and up vectors. Corners run from -1 to 1 and are
// scaled by half the size, so the size is the full width in world units. vUv keeps the unturned
// corner, so the fragment shader's shapes turn with the piece.
const char* kParticleVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
uniform int uLook;  // 0 soft, 1 square, 2 star
out vec2 vUv;
out vec4 vColor;
void main() {
    vec2 c = aCorner;
    if (uLook == 1) {
        // Confetti: each piece turned and flattened by an angle of its own, tumbling with its
        // position as it flies.
        float a = dot(aPosSize.xyz, vec3(3.1, 5.7, 2.3));
        c = mat2(cos(a), sin(a), -sin(a), cos(a)) * vec2(aCorner.x, aCorner.y * (0.35 + 0.65 * abs(sin(a * 1.7))));
    }
    vec3 w = aPosSize.xyz + (uCamRight * c.x + uCamUp * c.y) * (aPosSize.w * 0.5);
    gl_Position = uViewProj * vec4(w, 1.0);
    vUv = aCorner;
    vColor = aColor;
}
)";

// The soft look is solid to half the radius and gone at radius 1, which leaves the quad's corners
// (radius about 1.41) empty. In the star, k is 1 at a point and 0 midway between two points, which
// moves the edge radius between 1.0 and 0.4. Nearly transparent fragments are discarded.
const char* kParticleFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uLook;
out vec4 fragColor;
void main() {
    float a = vColor.a;
    if (uLook == 0) {
        a *= 1.0 - smoothstep(0.5, 1.0, length(vUv));
    } else if (uLook == 2) {
        // A five-pointed star: the edge radius swings between the inner and the outer corner.
        float r = length(vUv), t = atan(vUv.y, vUv.x) + 1.5708;
        float k = abs(fract(t * 5.0 / 6.28318) - 0.5) * 2.0;
        a *= 1.0 - smoothstep(-0.04, 0.04, r - mix(0.4, 1.0, k * k));
    }
    if (a <= 0.002) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// The v coordinate is flipped because the uploaded surface starts with its top row, while the
// rectangle is built upwards from its bottom edge.
const char* kTextVs = R"(
layout(location = 0) in vec2 aCorner;  // -1..1
uniform mat4 uViewProj;  // times the text's own matrix
uniform vec4 uRect;      // left, bottom, width, height in the text's local units
out vec2 vUv;
void main() {
    vec2 c = aCorner * 0.5 + 0.5;
    gl_Position = uViewProj * vec4(uRect.xy + c * uRect.zw, 0.0, 1.0);
    vUv = vec2(c.x, 1.0 - c.y);
}
)";

// The texture holds white glyphs with their coverage in alpha, so the colour is applied here and a
// change of colour needs no new texture.
const char* kTextFs = R"(
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (t.a * uColor.a <= 0.002) discard;
    fragColor = vec4(uColor.rgb * t.rgb, uColor.a * t.a);
}
)";

// Chinese and Latin letters in one font.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int kFontPixels = 64;  // glyph height the text is rasterised at

// Maps the box to clip space with l, b, n going to -1 and r, t, f to +1. Matrices are indexed
// column first, so the offsets sit in m[3]. With l = 2 and r = 6 the scale is 0.5 and the offset
// -2, which takes 2 to -1 and 6 to 1. Opposite sides must differ, or the divisions fail.
Mat4 OrthoOffCenter(float l, float r, float b, float t, float n, float f) {
    Mat4 m;
    m.m[0][0] = 2 / (r - l);
    m.m[1][1] = 2 / (t - b);
    m.m[2][2] = 2 / (f - n);
    m.m[3][0] = -(r + l) / (r - l);
    m.m[3][1] = -(t + b) / (t - b);
    m.m[3][2] = -(f + n) / (f - n);
    return m;
}

// Undoes a rotation followed by a translation: the rotation is inverted, and the new translation
// is the negated position turned by that inverse. Scale is not accounted for, so it fits rigid
// transforms alone.
Mat4 RigidInverse(Vec3 position, Quat rotation) {
    Quat inv = rotation.Inverse();
    Mat4 r = Mat4::TRS(Vec3::Zero(), inv, Vec3::One());
    Vec3 t = inv * -position;
    r.m[3][0] = t.x, r.m[3][1] = t.y, r.m[3][2] = t.z;
    return r;
}

// CPU time of this thread: what issuing the frame costs us, without the time spent waiting
// for the GPU (or, with Mesa's software renderer, for its drawing threads).
double ThreadCpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Gives the way the light travels, not the way towards it. The shadow pass and the lit shading
// both take it from here, so they agree on the direction even when the scene has no light.
Vec3 LightDirection(const Light* light) {
    if (light) return light->transform().Forward().Normalized();
    return Vec3{0.35f, -1.0f, 0.45f}.Normalized();  // no light in the scene: from above, a little aslant
}

}  // namespace

GLint Renderer::Program::U(const char* name) {
    // Build looks every uniform name up once; -1 (a name the shader lacks) is ignored by GL.
    auto it = uniforms.find(name);
    return it != uniforms.end() ? it->second : -1;
}

// Deletes GL objects directly, so the context they were made in must still be current. GL ignores
// the name 0 in these delete calls. The font is closed through ttf_, which is set whenever font_
// is.
Renderer::~Renderer() {
    for (auto& [mesh, g] : meshes_) {
        gl_.glDeleteVertexArrays(1, &g.vao);
        gl_.glDeleteBuffers(1, &g.vbo);
        gl_.glDeleteBuffers(1, &g.ebo);
    }
    GLuint buffers[] = {instanceVbo_, quadVbo_, particleVbo_};
    gl_.glDeleteBuffers(3, buffers);
    GLuint vaos[] = {emptyVao_, quadVao_, textVao_};
    gl_.glDeleteVertexArrays(3, vaos);
    for (auto& [t, tex] : texts_) gl_.glDeleteTextures(1, &tex.texture);
    if (font_) ttf_->TTF_CloseFont(font_);
    if (shadowFbo_) gl_.glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) gl_.glDeleteTextures(1, &shadowTex_);
    for (Program* p : {&mesh_, &sky_, &particles_, &text_})
        if (p->id) gl_.glDeleteProgram(p->id);
}

// The header has to come first because GLSL wants the #version line ahead of other code. A uniform
// added to a shader must also be added to the name list below: U returns -1 for a name that is not
// in the map, and setting it then does nothing, without an error.
bool Renderer::Build(Program& p, bool es, const char* vs, const char* fs, std::string& error) {
    std::string header = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                            : "#version 330 core\n";
    p.id = BuildProgram(gl_, header, vs, fs, "", error);
    if (!p.id) return false;
    for (const char* name : {"uViewProj", "uLightViewProj", "uViewport", "uMode", "uLightDir", "uLightColor", "uAmbient",
                             "uShadowStrength", "uShadows", "uShadowMap", "uShadowTexel", "uColor", "uCamRight", "uCamUp",
                             "uRect", "uTex", "uLook"})
        p.uniforms[name] = gl_.glGetUniformLocation(p.id, name);
    return true;
}

// Builds what the frame needs and returns false with the error set when a program, the UI or the
// shadow framebuffer fails; missing 3D text is just logged. The order matters in two places: the
// instance buffer must exist before Upload describes it in a vertex array, and sdl_ and ttf_ must
// be set before InitUi passes them on.
bool Renderer::Init(bool es, std::string& error) {
    if (!Build(mesh_, es, kMeshVs, kMeshFs, error) || !Build(sky_, es, kSkyVs, kSkyFs, error) ||
        !Build(particles_, es, kParticleVs, kParticleFs, error) || !Build(text_, es, kTextVs, kTextFs, error))
        return false;
    gl_.glGenBuffers(1, &instanceVbo_);
    // The sky has no vertex attributes, but a core profile still refuses to draw without a vertex
    // array bound, hence this empty one.
    gl_.glGenVertexArrays(1, &emptyVao_);

    // Particles: one unit quad, drawn once per particle with per-particle position, size, colour.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    gl_.glGenVertexArrays(1, &quadVao_);
    gl_.glGenBuffers(1, &quadVbo_);
    gl_.glGenBuffers(1, &particleVbo_);
    gl_.glBindVertexArray(quadVao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl_.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has to
    // come between the corner attribute and the two particle attributes.
    gl_.glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Eight floats per particle, 32 bytes: attribute 1 (position and size) starts at byte 0 and
    // attribute 2 (colour) at byte 16. The divisor of 1 advances them once per particle instead of
    // once per corner.
    for (GLuint a = 1; a <= 2; ++a) {
        gl_.glEnableVertexAttribArray(a);
        gl_.glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>((a - 1) * 4 * sizeof(float))));
        gl_.glVertexAttribDivisor(a, 1);
    }
    // Text shares the quad's corner buffer but needs its own vertex array, because its program
    // reads attribute 0 and has no per-instance input.
    gl_.glGenVertexArrays(1, &textVao_);
    gl_.glBindVertexArray(textVao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl_.glBindVertexArray(0);

    // 3D text goes through SDL2_ttf; without it (or the font) the game runs, minus its texts.
    std::string ttfError;
    sdl_ = Sdl(ttfError);
    ttf_ = sdl_ ? Ttf(ttfError) : nullptr;
    if (ttf_) {
        font_ = ttf_->TTF_OpenFont(kFontFile, kFontPixels);
        // The line skip is kept at 1 or more because DrawTexts divides by it.
        if (font_)
            fontLineSkip_ = std::max(1, ttf_->TTF_FontLineSkip(font_));
        else
            ttfError = std::string(kFontFile) + " cannot be opened (fonts-wqy-microhei)";
    }
    if (!font_) log::Warning("3D text will not be drawn: " + ttfError);
    if (!InitUi(es, error)) return false;

    // The shadow map is a depth texture with comparison switched on: a lookup returns how much of
    // the sampled area lies no nearer to the light than the tested depth, so 1 means lit.
    gl_.glGenTextures(1, &shadowTex_);
    gl_.glBindTexture(GL_TEXTURE_2D, shadowTex_);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
    SetTextureFilters(gl_, GL_LINEAR, GL_LINEAR);  // with the compare mode: filtered depth tests
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl_.glGenFramebuffers(1, &shadowFbo_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has no colour attachment, so drawing and reading of colour are both turned
    // off; some drivers would otherwise report it as incomplete.
    GLenum none = GL_NONE;
    gl_.glDrawBuffers(1, &none);
    gl_.glReadBuffer(GL_NONE);
    bool complete = gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Bound back before the result is looked at, so the failure path leaves the default
    // framebuffer in place too.
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    return true;
}

// Returns the GPU copy of a mesh, creating it the first time the pointer is seen. The contents are
// not compared afterwards, so changes made to a mesh after its first upload do not reach the GPU.
// The normals must be at least as many as the positions, since both are read with one index.
Renderer::GpuMesh& Renderer::Upload(const MeshRef& mesh) {
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end()) return it->second;
    GpuMesh g;
    g.keep = mesh;
    std::vector<float> vertices;
    vertices.reserve(mesh->positions.size() * 6);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        Vec3 p = mesh->positions[i], n = mesh->normals[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    gl_.glGenVertexArrays(1, &g.vao);
    gl_.glGenBuffers(1, &g.vbo);
    gl_.glGenBuffers(1, &g.ebo);
    gl_.glBindVertexArray(g.vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    FillBuffer(gl_, GL_ARRAY_BUFFER, vertices, GL_STATIC_DRAW);
    // The element buffer binding is stored in the bound vertex array, so g.vao has to be bound by
    // now. DrawBatches reads the indices as 32-bit unsigned integers.
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    FillBuffer(gl_, GL_ELEMENT_ARRAY_BUFFER, mesh->indices, GL_STATIC_DRAW);
    // Per-instance attributes all come from the shared instance buffer, refilled per batch.
    MeshVertexLayout(gl_, g.vbo, g.ebo, instanceVbo_);
    gl_.glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());
    return meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

// Flattens the scene's renderers into items_, the list that the shadow pass and the cameras draw
// from. A renderer gives one item per non-null material, and each item draws the whole mesh: with
// two materials the mesh is drawn twice. Without a RenderService the list stays empty.
void Renderer::CollectItems(Engine& engine) {
    items_.clear();
    RenderService* service = engine.FindService<RenderService>();
    if (!service) return;
    static const MaterialRef kDefault = [] {
        auto m = std::make_shared<Material>();
        m->color = {0.8f, 0.8f, 0.8f, 1};
        return m;
    }();
    for (MeshRenderer* r : service->Renderers()) {
        if (!r->mesh) continue;
        // Uploading here guarantees that DrawBatches, which looks the mesh up with at(), finds an
        // entry.
        GpuMesh& g = Upload(r->mesh);
        (void)g;
        Mat4 model = r->LocalToWorld();
        auto add = [&](const Material& m) {
            Item it;
            it.mesh = r->mesh.get();
            std::memcpy(it.model, &model.m[0][0], sizeof it.model);
            it.color = m.color;
            it.outlineColor = m.outlineColor;
            it.outline = m.GetFloat("_Outline");
            it.transparent = m.transparent;
            it.castShadows = r->castShadows && !m.transparent;
            it.receiveShadows = r->receiveShadows;
            it.layer = r->gameObject().Layer();
            // A placeholder: the depth depends on the camera, so Render fills it in for each one.
            it.viewDepth = 0;
            // Opaque items are drawn with blending off, so their alpha would go straight into the
            // framebuffer.
            if (!it.transparent) it.color.a = 1;
            items_.push_back(it);
        };
        bool any = false;
        for (const MaterialRef& m : r->SharedMaterials())
            if (m) add(*m), any = true;
        // A renderer with no usable material is still drawn, in light grey.
        if (!any) add(*kDefault);
    }
}

// Draws runs of neighbouring items that share a mesh as one instanced call. Sorting by mesh makes
// the runs as long as possible: A A B A takes two calls sorted and three unsorted. Transparent
// items are passed unsorted to keep their depth order. The mode here just picks the colour; the
// caller must already have the mesh program in use and uMode set.
void Renderer::DrawBatches(std::vector<const Item*>& items, bool sortByMesh, int mode, int& drawCalls, int& triangles) {
    if (sortByMesh)
        std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->mesh < b->mesh; });
    std::size_t i = 0;
    while (i < items.size()) {
        std::size_t j = i;
        while (j < items.size() && items[j]->mesh == items[i]->mesh) ++j;
        // Each instance is 16 floats of matrix, 4 of colour and 4 of parameters, in the layout
        // MeshVertexLayout describes. The last two floats are padding.
        scratch_.clear();
        for (std::size_t k = i; k < j; ++k) {
            const Item& it = *items[k];
            scratch_.insert(scratch_.end(), it.model, it.model + 16);
            Color c = mode == 1 ? it.outlineColor : it.color;
            scratch_.insert(scratch_.end(), {c.r, c.g, c.b, c.a, it.receiveShadows ? 1.0f : 0.0f, it.outline, 0, 0});
        }
        GpuMesh& g = meshes_.at(items[i]->mesh);
        gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // Refilling replaces the buffer's contents but keeps its name, so the vertex arrays that
        // point at it stay valid.
        FillBuffer(gl_, GL_ARRAY_BUFFER, scratch_, GL_STREAM_DRAW);
        gl_.glBindVertexArray(g.vao);
        gl_.glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
        ++drawCalls;
        // A mesh of 36 indices drawn 5 times counts as 36 / 3 * 5 = 60 triangles.
        triangles += g.indexCount / 3 * static_cast<int>(j - i);
        i = j;
    }
}

// Renders the casters' depth as seen from the light and hands back the matrix used, which the lit
// pass needs to find the same spot in the map. It leaves the viewport at the map's size, so the
// caller has to set its own afterwards.
void Renderer::ShadowPass(Engine& engine, const Light* light, Mat4& lightViewProj) {
    Vec3 dir = LightDirection(light);
    // A look rotation needs an up vector that is not parallel to the direction; for a light
    // shining almost straight down or up, forward takes that part.
    Quat rot = Quat::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Mat4 view = RigidInverse(Vec3::Zero(), rot);
    // Fit the light's box around the casters, but no further than shadowDistance from the
    // main camera, so one far-off object does not blur every shadow.
    float reach = light ? light->shadowDistance : 40.0f;
    Camera* main = Camera::Main();
    Vec3 centre = main ? main->transform().Position() : Vec3::Zero();
    // The box starts inside out, so the first corner sets both ends.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const Item& it : items_) {
        if (!it.castShadows) continue;
        const Mesh& m = *it.mesh;
        Mat4 model;
        std::memcpy(&model.m[0][0], it.model, sizeof it.model);
        // The three bits of c choose minimum or maximum per axis: c = 5 (binary 101) is maximum x,
        // minimum y, maximum z.
        for (int c = 0; c < 8; ++c) {
            Vec3 p{c & 1 ? m.boundsMax.x : m.boundsMin.x, c & 2 ? m.boundsMax.y : m.boundsMin.y,
                   c & 4 ? m.boundsMax.z : m.boundsMin.z};
            Vec3 w = model.MultiplyPoint(p);
            // Clamping happens in world space, before the turn into light space. With the camera
            // at x = 0 and a reach of 40, a corner at x = 300 counts as 40. This limits the box,
            // not the list of casters drawn below.
            w = {std::clamp(w.x, centre.x - reach, centre.x + reach), std::clamp(w.y, centre.y - reach, centre.y + reach),
                 std::clamp(w.z, centre.z - reach, centre.z + reach)};
            Vec3 l = view.MultiplyPoint(w);
            lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
            hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
            any = true;
        }
    }
    // With no casters the box would still be inside out; a point at the origin gives a valid
    // matrix once padded.
    if (!any) lo = hi = Vec3::Zero();
    float pad = 0.5f;
    // The padding keeps a flat or empty box from having zero size. The near side moves another 50
    // units towards the light, to keep casters that were clamped out of the box: light-space
    // depths 3 to 10 give a range of -47.5 to 10.5.
    lightViewProj = OrthoOffCenter(lo.x - pad, hi.x + pad, lo.y - pad, hi.y + pad, lo.z - pad - 50, hi.z + pad) * view;

    // The map is this pass's target, so it must not stay bound where the mesh program samples it
    // (the last frame left it there): WebGL refuses every draw of such a loop, and the browser
    // build had no shadows; desktop GL only leaves it undefined.
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl_.glViewport(0, 0, shadowSize_, shadowSize_);
    // Clearing depth obeys the depth mask. The clear also runs with no casters, so the map then
    // reads as lit everywhere instead of showing the last frame's shadows.
    gl_.glDepthMask(GL_TRUE);
    gl_.glClear(GL_DEPTH_BUFFER_BIT);
    if (any) {
        gl_.glUseProgram(mesh_.id);
        // The mesh program is reused with the light's matrix in place of the camera's; Render has
        // to set both uViewProj and uMode again before its own draws.
        gl_.glUniformMatrix4fv(mesh_.U("uViewProj"), 1, GL_FALSE, &lightViewProj.m[0][0]);
        gl_.glUniform1i(mesh_.U("uMode"), 2);
        gl_.glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, more on steep surfaces, which
        // works with the shader's bias against self-shadowing.
        gl_.glPolygonOffset(1.5f, 2.0f);
        std::vector<const Item*> casters;
        for (const Item& it : items_)
            if (it.castShadows) casters.push_back(&it);
        auto& stats = engine.Service<RenderService>().stats;
        DrawBatches(casters, true, 2, stats.drawCalls, stats.triangles);
        ropes_.Draw(engine, nullptr, stats.drawCalls, stats.triangles);
        gl_.glDisable(GL_POLYGON_OFFSET_FILL);
    }
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws each visible system with one instanced call. Program, matrices and vertex array are bound
// at the first system that has something to draw. Particles are not sorted by depth.
void Renderer::DrawParticles(const Camera& cam, const Mat4& viewProj, int& drawCalls) {
    RenderService* service = cam.engine().FindService<RenderService>();
    if (!service) return;
    Vec3 right = cam.transform().Right(), up = cam.transform().Up();
    bool bound = false;
    for (ParticleSystem* ps : service->ParticleSystems()) {
        if (ps->Particles().empty() || !cam.cullingMask.Contains(ps->gameObject().Layer())) continue;
        scratch_.clear();
        bool local = ps->simulationSpace == ParticleSpace::Local;
        for (const Particle& p : ps->Particles()) {
            // The shader expects world positions, so particles simulated in local space are moved
            // by their system's transform first; their size is passed on unscaled.
            Vec3 w = local ? ps->transform().TransformPoint(p.position) : p.position;
            scratch_.insert(scratch_.end(), {w.x, w.y, w.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a});
        }
        if (!bound) {
            gl_.glUseProgram(particles_.id);
            gl_.glUniformMatrix4fv(particles_.U("uViewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
            gl_.glUniform3f(particles_.U("uCamRight"), right.x, right.y, right.z);
            gl_.glUniform3f(particles_.U("uCamUp"), up.x, up.y, up.z);
            gl_.glBindVertexArray(quadVao_);
            bound = true;
        }
        // The enum's numeric values go straight to the shader, so they must match the numbers
        // uLook is compared with there.
        gl_.glUniform1i(particles_.U("uLook"), static_cast<int>(ps->look));
        gl_.glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
        FillBuffer(gl_, GL_ARRAY_BUFFER, scratch_, GL_STREAM_DRAW);
        gl_.glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(ps->Particles().size()));
        ++drawCalls;
    }
}

// Returns the cached texture of a text, rasterising it again when the string has changed. Colour,
// size and anchor are applied at draw time and so do not count as changes. An empty string or a
// failed rasterisation leaves the width at 0, which DrawTexts takes as nothing to draw.
Renderer::TextTexture* Renderer::TextFor(const TextMesh& t) {
    TextTexture& tex = texts_[&t];
    tex.seen = true;
    if (tex.texture && tex.text == t.text) return &tex;
    tex.text = t.text;
    tex.width = tex.height = 0;
    if (t.text.empty()) return &tex;
    // A wrap width of 0 breaks lines at newline characters only.
    SDL_Surface* drawn = ttf_->TTF_RenderUTF8_Blended_Wrapped(font_, t.text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!drawn) return &tex;
    SDL_Surface* rgba = sdl_->SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    sdl_->SDL_FreeSurface(drawn);
    if (!rgba) return &tex;
    if (!tex.texture) gl_.glGenTextures(1, &tex.texture);
    gl_.glBindTexture(GL_TEXTURE_2D, tex.texture);
    // SDL may pad its rows, and GL wants the row length in pixels: a pitch of 32 bytes is 8
    // pixels, even if the picture is 5 wide. It is reset after the upload because the setting is
    // global and would skew later uploads.
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The minifying filter set next reads mipmaps, so the levels have to be rebuilt after each
    // upload.
    gl_.glGenerateMipmap(GL_TEXTURE_2D);
    SetTextureFilters(gl_, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    tex.width = rgba->w;
    tex.height = rgba->h;
    sdl_->SDL_FreeSurface(rgba);
    return &tex;
}

void Renderer::DrawTexts(Engine& engine, const Camera& cam, const Mat4& viewProj, int& drawCalls) {
    RenderService* service = engine.FindService<RenderService>();
    // This check also protects TextFor, which uses ttf_ and sdl_ without testing them: a font
    // implies both.
    if (!service || !font_) return;
    bool bound = false;
    for (TextMesh* t : service->TextMeshes()) {
        // A text skipped by every camera is not marked as seen, so Render drops its texture at the
        // end of the frame.
        if (!cam.cullingMask.Contains(t->gameObject().Layer())) continue;
        TextTexture* tex = TextFor(*t);
        if (!tex->width) continue;
        // The text's size is the height of one line: size 2 with a line skip of 80 pixels gives
        // 0.025 units per pixel, so a texture 200 pixels wide spans 5 units.
        float unit = t->size / static_cast<float>(fontLineSkip_);  // world units per pixel
        float w = static_cast<float>(tex->width) * unit, h = static_cast<float>(tex->height) * unit;
        // The anchor counts row by row from the top left: the remainder by 3 is left, centre or
        // right, and the quotient is top, middle or bottom. An anchor of 5 gives left = -w and
        // bottom = -h / 2, so the text ends at its origin and is centred vertically.
        int a = static_cast<int>(t->anchor);
        float left = a % 3 == 0 ? 0 : a % 3 == 1 ? -w / 2 : -w;
        float bottom = a / 3 == 0 ? -h : a / 3 == 1 ? -h / 2 : 0;
        Mat4 mvp = viewProj * LocalToWorldMatrix(t->transform());
        if (!bound) {
            gl_.glUseProgram(text_.id);
            gl_.glBindVertexArray(textVao_);
            gl_.glActiveTexture(GL_TEXTURE0);
            gl_.glUniform1i(text_.U("uTex"), 0);
            bound = true;
        }
        gl_.glBindTexture(GL_TEXTURE_2D, tex->texture);
        gl_.glUniformMatrix4fv(text_.U("uViewProj"), 1, GL_FALSE, &mvp.m[0][0]);
        gl_.glUniform4f(text_.U("uRect"), left, bottom, w, h);
        gl_.glUniform4f(text_.U("uColor"), t->color.r, t->color.g, t->color.b, t->color.a);
        gl_.glDrawArrays(GL_TRIANGLES, 0, 6);
        ++drawCalls;
    }
}

// Draws one frame: collect the items, render the shadow map, clear the window, draw each camera's
// view in the order AllCameras gives, then the UI. Later steps rely on GL state left by earlier
// ones, so a new pass must put back what it changes.
void Renderer::Render(Engine& engine, const Placement& placement) {
    double started = ThreadCpuMilliseconds();
    RenderService& service = engine.Service<RenderService>();
    // Reset before the first pass, because the passes add to these counters.
    service.stats = {};
    CollectItems(engine);

    const Light* light = Light::Main();
    bool shadows = !light || light->shadows;
    Mat4 lightViewProj;
    gl_.glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets the sky, at depth 1, pass against a freshly cleared buffer, and lets a
    // mesh with several materials draw again over its own depth.
    gl_.glDepthFunc(GL_LEQUAL);
    gl_.glEnable(GL_CULL_FACE);
    // Outward-facing triangles (render_mesh.h) land clockwise on screen in our left-handed view.
    gl_.glFrontFace(GL_CW);
    gl_.glCullFace(GL_BACK);
    if (shadows) ShadowPass(engine, light, lightViewProj);

    // Bars where the window's shape is not the screen's; the cameras' clears then stay inside
    // the screen's rect.
    gl_.glViewport(0, 0, placement.framebufferWidth, placement.framebufferHeight);
    gl_.glClearColor(0, 0, 0, 1);
    gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_.glViewport(placement.x, placement.y, placement.width, placement.height);
    gl_.glScissor(placement.x, placement.y, placement.width, placement.height);
    // glClear ignores the viewport but obeys the scissor, so the black clear above must run before
    // this line and the cameras' clears after it.
    gl_.glEnable(GL_SCISSOR_TEST);
    // Pixel sizes the scene asks for (outline widths) are screen pixels, scaled with the rect.
    const Device& device = engine.device();
    // At least 1, because the outline shader divides by the viewport size.
    const float screenWidth = static_cast<float>(std::max(device.screenWidth, 1));
    const float screenHeight = static_cast<float>(std::max(device.screenHeight, 1));
    std::vector<Camera*> cameras = Camera::AllCameras();
    Vec3 lightDir = LightDirection(light);
    Color lightColor = light ? light->color * light->intensity : Color{1, 0.96f, 0.9f, 1};
    Color ambient = light ? light->ambientColor : Color{0.42f, 0.44f, 0.5f, 1};

    for (Camera* cam : cameras) {
        // Must be on before the clears below, which would otherwise leave the depth buffer
        // untouched.
        gl_.glDepthMask(GL_TRUE);
        gl_.glDisable(GL_BLEND);
        Color bg = cam->backgroundColor;
        switch (cam->clearFlags) {
            case CameraClearFlags::Skybox:
                // Colour needs no clear here, as the sky triangle covers the whole rectangle.
                gl_.glClear(GL_DEPTH_BUFFER_BIT);
                gl_.glDepthMask(GL_FALSE);
                gl_.glDisable(GL_CULL_FACE);  // one big triangle, wound whichever way
                gl_.glUseProgram(sky_.id);
                gl_.glUniform4f(sky_.U("uColor"), bg.r, bg.g, bg.b, 1);
                gl_.glBindVertexArray(emptyVao_);
                gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
                ++service.stats.drawCalls;
                gl_.glEnable(GL_CULL_FACE);
                gl_.glDepthMask(GL_TRUE);
                break;
            case CameraClearFlags::SolidColor:
                gl_.glClearColor(bg.r, bg.g, bg.b, 1);
                gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Depth:
                // Keeps the picture of earlier cameras and draws over it, whatever their depth;
                // Nothing also keeps the depth, so earlier objects can still hide new ones.
                gl_.glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Nothing:
                break;
        }
        Mat4 view = cam->ViewMatrix();
        Mat4 viewProj = cam->ProjectionMatrix() * view;

        // These lists point into items_, which must not grow or shrink while they are in use. An
        // outlined item is in two lists, its own kind's and the outlined one.
        std::vector<const Item*> opaque, transparent, outlined;
        for (Item& it : items_) {
            if (!cam->cullingMask.Contains(it.layer)) continue;
            // Elements 12 to 14 of the matrix are its translation, so items are sorted by the
            // depth of their origin, not of their nearest point.
            it.viewDepth = view.MultiplyPoint({it.model[12], it.model[13], it.model[14]}).z;
            (it.transparent ? transparent : opaque).push_back(&it);
            if (it.outline > 0) outlined.push_back(&it);
        }
        // Uniforms go to the program in use, so this has to follow the sky, which switches
        // programs.
        gl_.glUseProgram(mesh_.id);
        gl_.glUniformMatrix4fv(mesh_.U("uViewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
        gl_.glUniformMatrix4fv(mesh_.U("uLightViewProj"), 1, GL_FALSE, &lightViewProj.m[0][0]);
        gl_.glUniform2f(mesh_.U("uViewport"), screenWidth, screenHeight);
        gl_.glUniform3f(mesh_.U("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
        gl_.glUniform3f(mesh_.U("uLightColor"), lightColor.r, lightColor.g, lightColor.b);
        gl_.glUniform3f(mesh_.U("uAmbient"), ambient.r, ambient.g, ambient.b);
        gl_.glUniform1f(mesh_.U("uShadowStrength"), light ? std::clamp(light->shadowStrength, 0.0f, 1.0f) : 0.7f);
        gl_.glUniform1i(mesh_.U("uShadows"), shadows ? 1 : 0);
        gl_.glUniform2f(mesh_.U("uShadowTexel"), 1.0f / static_cast<float>(shadowSize_), 1.0f / static_cast<float>(shadowSize_));
        // Bound again for each camera, since texts use the same texture unit.
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, shadowTex_);
        gl_.glUniform1i(mesh_.U("uShadowMap"), 0);

        // The shadow pass leaves this at 2, and uniforms keep their values between draws.
        gl_.glUniform1i(mesh_.U("uMode"), 0);
        DrawBatches(opaque, true, 0, service.stats.drawCalls, service.stats.triangles);
        // The passes below set uniforms and draw without selecting a program again, so the rope
        // drawer has to leave the mesh program in use.
        ropes_.Draw(engine, &cam->cullingMask, service.stats.drawCalls, service.stats.triangles);

        if (!outlined.empty()) {
            // The inverted hull: back faces pushed outwards, drawn behind the mesh itself.
            gl_.glCullFace(GL_FRONT);
            gl_.glUniform1i(mesh_.U("uMode"), 1);
            DrawBatches(outlined, true, 1, service.stats.drawCalls, service.stats.triangles);
            gl_.glCullFace(GL_BACK);
            // Back to lit mode for the transparent items that follow.
            gl_.glUniform1i(mesh_.U("uMode"), 0);
        }

        if (!transparent.empty()) {
            // Farthest first, as blending needs: depths 5 and 12 are drawn as 12, then 5. The sort
            // is stable, so items at equal depth keep their order.
            std::stable_sort(transparent.begin(), transparent.end(),
                             [](const Item* a, const Item* b) { return a->viewDepth > b->viewDepth; });
            gl_.glEnable(GL_BLEND);
            gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent items are still tested against the opaque depth, but they do not write
            // their own and so cannot cut each other out.
            gl_.glDepthMask(GL_FALSE);
            DrawBatches(transparent, false, 0, service.stats.drawCalls, service.stats.triangles);
        }

        // Set again because the block above is skipped when there are no transparent items.
        gl_.glEnable(GL_BLEND);
        gl_.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl_.glDepthMask(GL_FALSE);
        // Texts can then be read from behind, and turned particles are not lost to their winding.
        // Texts come first, so particles blend over them.
        gl_.glDisable(GL_CULL_FACE);
        DrawTexts(engine, *cam, viewProj, service.stats.drawCalls);
        DrawParticles(*cam, viewProj, service.stats.drawCalls);
        // Culling has to be restored here: the start of the loop resets the depth mask and
        // blending, but not this.
        gl_.glEnable(GL_CULL_FACE);
        gl_.glDepthMask(GL_TRUE);
        gl_.glDisable(GL_BLEND);
    }
    DrawUi(engine, placement);
    // The next frame's shadow map and window clears need the scissor off, or they would be cut to
    // this rectangle.
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glBindVertexArray(0);
    // Frees the textures of texts that no camera drew this frame, including those of texts that
    // are gone, and clears the mark on the rest for the next frame. erase returns the next entry,
    // so the loop advances in just one branch.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (!it->second.seen) {
            gl_.glDeleteTextures(1, &it->second.texture);
            it = texts_.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    service.stats.cpuMilliseconds = ThreadCpuMilliseconds() - started;
}

// [SECTION] UI canvases

bool Renderer::InitUi(bool es, std::string& error) {
    // sdl_ and ttf_ may be null here, when the libraries could not be loaded.
    ui_ = std::make_unique<UiDrawer>(gl_, sdl_, ttf_);
    return ui_->Init(es, error);
}

// Draws the canvases within the screen's rectangle, then the notice, if there is one, over the
// whole framebuffer. For the notice both scissor and viewport are widened, so it may cover the
// bars as well.
void Renderer::DrawUi(Engine& engine, const Placement& placement) {
    if (!ui_) return;
    const Device& device = engine.device();
    ui_->Draw(engine, device.screenWidth, device.screenHeight, engine.Service<RenderService>().stats);
    if (notice_.empty()) return;
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glViewport(0, 0, placement.framebufferWidth, placement.framebufferHeight);
    ui_->DrawNotice(notice_, placement.framebufferWidth, placement.framebufferHeight,
                    engine.Service<RenderService>().stats);
}

// Copies the bottom left width x height pixels of the framebuffer bound for reading into tightly
// packed RGBA rows, top row first. Neither size may be negative.
std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run from the bottom; pictures from the top.
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places, and row 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + stride * static_cast<std::size_t>(y);
        std::uint8_t* b = pixels.data() + stride * static_cast<std::size_t>(height - 1 - y);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    // Blending also changes the stored alpha: a half-transparent draw over 1 leaves 0.5 * 0.5 + 1
    // * 0.5 = 0.75, which would make the saved picture see-through.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window is opaque
    return pixels;
}

}  // namespace hoist::gl
