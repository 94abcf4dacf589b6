#pragma once
// What the screen shows, as scene components: cameras, mesh renderers with their materials,
// the directional light, particle effects and 3D text. Everything here works headless; the
// window build (platform/gl/) draws from this state after each frame and nothing else.
//
//   Camera* cam = Camera::Main();                       // enabled, tagged "MainCamera"
//   Ray ray = cam->ScreenPointToRay(engine.input().PointerPosition());
//   MeshRenderer* r = object->GetComponent<MeshRenderer>();
//   r->Materials()[0]->color = Color::Green();          // only this renderer turns green
//
// Scene files:
//   {"type": "Camera", "fieldOfView": 60, "clearFlags": "SolidColor",
//    "backgroundColor": [0.34, 0.97, 1], "cullingMask": ["Default", "Sucker"], "depth": 0,
//    "framedAspect": 0.5625}                            // taller phones keep the 9:16 width
//   {"type": "MeshRenderer", "mesh": "box",
//    "materials": [{"color": "#FF0000", "transparent": true, "floats": {"_Outline": 0}},
//                  "Materials/Rope"]}                   // a shared material asset
//   {"type": "Light", "color": [1, 0.96, 0.9], "intensity": 1, "ambientColor": [0.4, 0.42, 0.5]}
//   {"type": "ParticleSystem", "duration": 0.5, "burstCount": 40, "startSize": [0.1, 0.3]}
//   {"type": "TextMesh", "text": "120", "size": 0.5, "color": "#FFFFFF"}
//
// Conventions: world units, left-handed (x right, y up, z forward); a camera looks along its
// transform's forward. Screen points are pixels of engine.device()'s screen size, origin at
// the bottom-left, y up (the same as Input::PointerPosition); their z is the distance in
// world units in front of the camera.
//
// Sections: [SECTION] Matrices and rays, [SECTION] Layer masks, [SECTION] Materials,
//           [SECTION] Camera, [SECTION] Mesh renderer, [SECTION] Light,
//           [SECTION] Particle system, [SECTION] Text mesh, [SECTION] Render service.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/render/render_mesh.h"

namespace hoist {

class RenderService;

// [SECTION] Matrices and rays

/// A 4 × 4 matrix, column-major (m[column][row]) as the GPU takes it; acts on column vectors.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Identity() { return {}; }
    /// Translation, then rotation, then scale applied to a point: T * R * S.
    static Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
    /// Perspective projection of a camera looking along +z: vertical field of view in
    /// degrees (1..179), width / height, near and far distances (0 < near < far). Maps the
    /// view volume onto -1..1 in x, y and z (near -> -1).
    static Mat4 Perspective(float fovDegrees, float aspect, float nearDist, float farDist);
    /// Orthographic projection: half the view height in world units, width / height, near, far.
    static Mat4 Orthographic(float halfHeight, float aspect, float nearDist, float farDist);

    Mat4 operator*(const Mat4& o) const;
    /// (x, y, z, 1) transformed, divided by w.
    Vec3 MultiplyPoint(Vec3 p) const;
    /// (x, y, z, 1) transformed, w kept.
    Vec4 Multiply(Vec4 v) const;
    /// The inverse; a singular matrix gives Identity.
    Mat4 Inverse() const;
};

/// A half-line: starts at `origin`, runs along the unit vector `direction`.
struct Ray {
    Vec3 origin;
    Vec3 direction = Vec3::Forward();
    /// The point `distance` world units along the ray.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// Object-to-world matrix of a transform, scale included (exact for any parent chain).
Mat4 LocalToWorldMatrix(const Transform& transform);

// [SECTION] Layer masks

/// A set of layers (bit i = layer i). Scene files give layer names: ["Default", "Sucker"],
/// or "Everything" / "Nothing". An unknown layer name is an error line.
struct LayerBits {
    std::uint32_t bits = 0xFFFFFFFFu;  ///< all layers by default
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};
template <>
struct FieldCodec<LayerBits> {
    static bool Read(const Json& j, LayerBits& v, const FieldContext& c);
};

// [SECTION] Materials

class MeshRenderer;

/// Surface look of a mesh: colour with alpha, transparency, and named float properties the
/// game sets ("_Outline": outline width in pixels, 0 = none). An Object, so a tween can aim
/// at it and die with it.
class Material final : public Object {
public:
    std::string name;                 ///< for log lines; the asset path for shared assets
    Color color = Color::White();     ///< base colour; alpha counts only when transparent
    bool transparent = false;         ///< blended by colour alpha, drawn after the opaque ones, casts no shadow
    Color outlineColor = Color::Black();  ///< colour of the "_Outline" rim

    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    /// A named float property; 0 when never set.
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    bool HasFloat(std::string_view property) const;
    const std::map<std::string, float, std::less<>>& Floats() const { return floats_; }

    /// A new material with the same settings, owned by nobody.
    std::shared_ptr<Material> Clone() const;
    /// The renderer whose private instance this is; null for a shared material.
    const MeshRenderer* InstanceOwner() const { return owner_; }

private:
    friend class MeshRenderer;
    std::map<std::string, float, std::less<>> floats_;
    const MeshRenderer* owner_ = nullptr;
};

using MaterialRef = std::shared_ptr<Material>;

/// Scene files: an inline material {"color": ..., "transparent": ..., "outlineColor": ...,
/// "floats": {"_Outline": 0}, "name": ...}, or the resource path of a shared material asset
/// ("Materials/Rope" = assets/Resources/Materials/Rope.json holding the same object), or null.
template <>
struct FieldCodec<MaterialRef> {
    static bool Read(const Json& j, MaterialRef& v, const FieldContext& c);
};

// [SECTION] Camera

enum class CameraClearFlags {
    Skybox,      ///< clear to the background colour shaded as a soft vertical gradient
    SolidColor,  ///< clear colour and depth to the background colour
    Depth,       ///< keep the colour of the cameras drawn before; clear depth only
    Nothing,     ///< clear nothing
};

/// Looks along its transform's forward and draws the layers of its culling mask. Cameras draw
/// in order of `depth` (lower first, later ones over them); equal depths in the order they
/// were shown.
class Camera final : public Component {
public:
    float fieldOfView = 60;        ///< vertical, degrees, 1..179
    float nearClipPlane = 0.3f;    ///< world units, > 0
    float farClipPlane = 1000;     ///< world units, > nearClipPlane
    bool orthographic = false;
    float orthographicSize = 5;    ///< half the view height in world units (orthographic only)
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = {0.19f, 0.30f, 0.47f, 1};
    LayerBits cullingMask;         ///< layers drawn (and hit by rays cast through it)
    float depth = 0;               ///< draw order, lower first
    /// The screen shape (width / height) the view was framed on, 0 for none. A screen narrower
    /// than that shows the same width of the scene, with more above and below (the vertical
    /// field of view, or the orthographic size, widens about the centre) instead of cutting
    /// off the sides; a wider one keeps the vertical view and shows more at the sides. Either
    /// way the screen shows all the framed shape showed. 0.5625 is a 9:16 phone.
    float framedAspect = 0;

    static void Describe(Fields<Camera>& f);

    /// The main camera: the first shown camera whose object is tagged "MainCamera"; or null.
    static Camera* Main();
    /// Every shown camera in draw order (depth, then the order they were shown).
    static std::vector<Camera*> AllCameras();

    /// Screen width / height in pixels, from engine().device().
    float Aspect() const;
    /// The vertical field of view (degrees) and the orthographic half height on the current
    /// screen: fieldOfView and orthographicSize, widened by framedAspect on a narrower screen.
    float ScreenFieldOfView() const;
    float ScreenOrthographicSize() const;
    /// World to view space (camera at the origin looking along +z, y up).
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;

    /// Pixels (origin bottom-left, y up) and, in z, the distance in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// The world point at screen pixel (x, y) that is z world units in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// Viewport: (0, 0) bottom-left to (1, 1) top-right, z as for screen points.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    /// The ray from the near plane through a screen pixel (y up), direction of unit length.
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2{screen.x, screen.y}); }

protected:
    void OnShown() override;
    void OnHidden() override;
};

// [SECTION] Mesh renderer

/// Draws a mesh with a list of materials, one per sub-mesh; our meshes have one sub-mesh, so
/// the first material colours the mesh and further ones are drawn over it (outlines, tints).
class MeshRenderer final : public Component {
public:
    MeshRef mesh;                          ///< null draws nothing
    bool castShadows = true;
    bool receiveShadows = true;

    static void Describe(Fields<MeshRenderer>& f);

    /// This renderer's own material instances: a material it shares with others (set from a
    /// scene file asset, copied by Instantiate, or given by SetSharedMaterials) is replaced by
    /// a private copy on the first call, so changing it changes this renderer only.
    const std::vector<MaterialRef>& Materials();
    /// The first of Materials(), made if the list is empty.
    Material& material();
    /// The materials as they are, possibly shared: changing one changes every user.
    const std::vector<MaterialRef>& SharedMaterials() const { return materials_; }
    /// Uses these materials as they are (shared with whoever else holds them).
    void SetSharedMaterials(std::vector<MaterialRef> materials) { materials_ = std::move(materials); }
    void SetSharedMaterial(MaterialRef material) { materials_ = {std::move(material)}; }
    /// Sets the mesh by primitive name or OBJ resource path; false (and an error line) if unknown.
    bool SetMesh(std::string_view nameOrPath);

    /// Object-to-world matrix from the transform hierarchy (scale included).
    Mat4 LocalToWorld() const;

protected:
    void OnShown() override;
    void OnHidden() override;

private:
    std::vector<MaterialRef> materials_;
};

/// Scene files: a primitive name ("box", "sphere", ...) or an OBJ resource path ("Meshes/Cup"
/// = assets/Resources/Meshes/Cup.obj), or null. Unknown names and bad OBJ files are error lines.
template <>
struct FieldCodec<MeshRef> {
    static bool Read(const Json& j, MeshRef& v, const FieldContext& c);
};

// [SECTION] Light

/// The scene's directional light, shining along its transform's forward, with the ambient
/// light that fills the shadows. The first shown one counts; others are ignored.
class Light final : public Component {
public:
    Color color = {1, 0.96f, 0.9f, 1};
    float intensity = 1;                    ///< 0..8
    Color ambientColor = {0.42f, 0.44f, 0.5f, 1};
    bool shadows = true;                    ///< soft shadows from a shadow map
    float shadowStrength = 0.7f;            ///< 0 = no darkening .. 1 = only ambient in shadow
    float shadowDistance = 40;              ///< world units around the main camera that get shadows

    static void Describe(Fields<Light>& f);
    /// The light in use, or null (then a default light from above is used).
    static Light* Main();

protected:
    void OnShown() override;
    void OnHidden() override;
};

// [SECTION] Particle system

/// A value drawn uniformly from [min, max] for each new particle. Scene files: a number (both
/// ends) or [min, max].
struct MinMax {
    float constantMin = 1;
    float constantMax = 1;
};
template <>
struct FieldCodec<MinMax> {
    static bool Read(const Json& j, MinMax& v, const FieldContext& c);
};

enum class ParticleShape { Sphere, Hemisphere, Cone, Box };
enum class ParticleSpace { Local, World };
/// How one particle is drawn: a soft round blob, a hard-edged square (confetti, turned by its
/// own spin), or a five-pointed star.
enum class ParticleLook { Soft, Square, Star };
/// What happens when a system that is not looping has ended and its last particle died.
enum class ParticleStopAction { None, Disable, Destroy };

/// One live particle, as the window draws it: a camera-facing square.
struct Particle {
    Vec3 position;     ///< in the system's simulation space (world or its transform's local space)
    Vec3 velocity;     ///< units per second, same space
    float age = 0;     ///< seconds since emitted
    float lifetime = 1;
    float startSize = 1;
    float size = 1;    ///< world units, current
    Color color;       ///< current
};

/// Particle effect: starts playing when its object is shown (with playOnAwake), emits a burst
/// and/or a steady rate for `duration` seconds, and ends by itself when not looping. Time is the
/// game's scaled time. Random draws come from the system's own generator, never the game's.
class ParticleSystem final : public Component {
public:
    float duration = 1;                 ///< seconds of emission per cycle
    bool looping = false;
    bool playOnAwake = true;
    MinMax startLifetime{1, 1};         ///< seconds
    MinMax startSpeed{2, 2};            ///< units per second, along the shape's direction
    MinMax startSize{0.2f, 0.2f};       ///< world units; read and written by effects each frame
    Color startColor = Color::White();
    Color endColor = {1, 1, 1, 0};      ///< colour at the end of a particle's life (lerped)
    float endSize = 1;                  ///< size at the end of life as a factor of its start size
    float gravityModifier = 0;          ///< times 9.81 units/s² downwards
    float rateOverTime = 0;             ///< particles per second while emitting
    int burstCount = 10;                ///< particles at the start of each cycle
    int maxParticles = 500;
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.5f;           ///< world units
    float shapeAngle = 25;              ///< cone opening, degrees
    ParticleSpace simulationSpace = ParticleSpace::World;
    ParticleLook look = ParticleLook::Soft;
    ParticleStopAction stopAction = ParticleStopAction::None;
    int randomSeed = 0;                 ///< 0: seeded from the order systems are made in

    static void Describe(Fields<ParticleSystem>& f);

    /// Starts a new cycle from the beginning (particles alive now stay).
    void Play();
    /// Stops emitting; live particles play out.
    void Stop();
    /// Removes every live particle.
    void Clear();
    bool IsPlaying() const { return playing_; }
    /// Emitting, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    /// Seconds into the current cycle.
    float CycleTime() const { return time_; }
    const std::vector<Particle>& Particles() const { return particles_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    /// Moves the simulation on by dt seconds (the render service calls it every frame).
    void Simulate(float dt);

protected:
    void OnCreated() override;
    void OnShown() override;
    void OnHidden() override;

private:
    void Emit(int count);
    bool playing_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
    std::vector<Particle> particles_;
    std::unique_ptr<Random> random_;
};

// [SECTION] Text mesh

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

/// Text standing in the 3D scene (the level countdown), facing along the transform's forward
/// as seen from a camera behind it. UTF-8, Chinese and Latin letters; "\n" breaks lines.
class TextMesh final : public Component {
public:
    std::string text;
    float size = 1;                       ///< height of one line, world units
    Color color = Color::White();
    TextAnchor anchor = TextAnchor::MiddleCenter;

    static void Describe(Fields<TextMesh>& f);

protected:
    void OnShown() override;
    void OnHidden() override;
};

// [SECTION] Render service

/// What the renderer measured in its last frame (zero headless).
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    double cpuMilliseconds = 0;   ///< CPU time of the drawing thread spent issuing the frame (driver work included)
};

/// The registry of everything that is shown, the mesh and material caches, and the particle
/// step. Reached through engine.Service<RenderService>(); made on first use.
class RenderService final : public EngineService {
public:
    explicit RenderService(Engine& engine);
    ~RenderService() override;

    /// The mesh by primitive name or OBJ resource path, loaded once; null with `error` set.
    MeshRef LoadMesh(std::string_view nameOrPath, std::string& error);
    /// The shared material asset at a resource path, loaded once; null with `error` set.
    MaterialRef LoadMaterial(std::string_view resourcePath, std::string& error);

    /// Shown components, in the order they were shown.
    const std::vector<Camera*>& Cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
    const std::vector<Light*>& Lights() const { return lights_; }
    const std::vector<ParticleSystem*>& ParticleSystems() const { return particles_; }
    const std::vector<TextMesh*>& TextMeshes() const { return texts_; }

    /// Next seed for a particle system without its own.
    std::uint64_t NextParticleSeed() { return ++particleSeeds_; }

    RenderStats stats;  ///< written by the window's renderer

    void Frame() override;

    // Used by the components' showing hooks.
    void Add(Camera* c) { cameras_.push_back(c); }
    void Add(MeshRenderer* r) { renderers_.push_back(r); }
    void Add(Light* l) { lights_.push_back(l); }
    void Add(ParticleSystem* p) { particles_.push_back(p); }
    void Add(TextMesh* t) { texts_.push_back(t); }
    void Remove(Camera* c);
    void Remove(MeshRenderer* r);
    void Remove(Light* l);
    void Remove(ParticleSystem* p);
    void Remove(TextMesh* t);

private:
    Engine& engine_;
    std::map<std::string, MeshRef, std::less<>> meshes_;
    std::map<std::string, MaterialRef, std::less<>> materials_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Ref<ParticleSystem>> simulating_;  // Frame's copy of particles_, kept with its memory
    std::vector<TextMesh*> texts_;
    std::uint64_t particleSeeds_ = 0;
};

}  // namespace hoist

HOIST_ENUM(hoist::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")
HOIST_ENUM(hoist::ParticleShape, "Sphere", "Hemisphere", "Cone", "Box")
HOIST_ENUM(hoist::ParticleSpace, "Local", "World")
HOIST_ENUM(hoist::ParticleLook, "Soft", "Square", "Star")
HOIST_ENUM(hoist::ParticleStopAction, "None", "Disable", "Destroy")
HOIST_ENUM(hoist::TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
           "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")
