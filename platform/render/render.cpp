// Sections: [SECTION] Matrices, [SECTION] Field codecs, [SECTION] Materials, [SECTION] Camera,
//           [SECTION] Mesh renderer, [SECTION] Light, [SECTION] Particle system,
//           [SECTION] Text mesh, [SECTION] Render service.

#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace hoist {
namespace {

// Multiply degrees by this to get radians; ScreenFieldOfView divides by it to go back.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Removes the first match and keeps the order of the rest, which matters because Light::Main takes
// the front of its list and Camera::Main the first tagged entry. An item that is not in the list
// is ignored, so removing twice does no harm.
template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

// Reads a material object's keys into `m`; errors go to `c`.
bool ReadMaterialObject(const Json& j, Material& m, const FieldContext& c) {
    // One bad key does not stop the loop, so a single pass reports every problem. In each branch
    // Read stands before "&& ok", because the other order would skip the remaining reads after the
    // first failure. On failure `m` may be half filled, and both callers then drop it.
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        FieldContext item = c;
        item.field += "." + it.key();
        if (it.key() == "name") {
            ok = FieldCodec<std::string>::Read(*it, m.name, item) && ok;
        } else if (it.key() == "color") {
            ok = FieldCodec<Color>::Read(*it, m.color, item) && ok;
        } else if (it.key() == "outlineColor") {
            ok = FieldCodec<Color>::Read(*it, m.outlineColor, item) && ok;
        } else if (it.key() == "transparent") {
            ok = FieldCodec<bool>::Read(*it, m.transparent, item) && ok;
        } else if (it.key() == "floats") {
            if (!it->is_object()) {
                item.Error("expected an object of named numbers such as {\"_Outline\": 0}");
                ok = false;
                continue;
            }
            for (auto f = it->begin(); f != it->end(); ++f) {
                // Each number gets its own context, so an error names the full path: with a field
                // of "material", a bad _Outline is reported at "material.floats._Outline".
                FieldContext one = item;
                one.field += "." + f.key();
                float value = 0;
                if (FieldCodec<float>::Read(*f, value, one))
                    m.SetFloat(f.key(), value);
                else
                    ok = false;
            }
        } else {
            item.Error("unknown material key (known: name, color, transparent, outlineColor, floats)");
            ok = false;
        }
    }
    return ok;
}

// A plain relative resource path: no empty, "." or ".." parts, no backslash.
bool PlainPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size of the path, and finds an empty part. "a//b" fails the same way at its second part.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// May return null, unlike the Service call used when a component is shown. The OnHidden methods go
// through here so that hiding still works when there is no render service to leave.
RenderService* FindRender(const Component& c) { return c.engine().FindService<RenderService>(); }

}  // namespace

// [SECTION] Matrices

Mat4 Mat4::TRS(Vec3 p, Quat q, Vec3 s) {
    // Elements are stored as m[column][row]. The first three columns are the scaled axes after
    // rotation and the fourth is the position; the bottom row is not written and keeps the values
    // of a default Mat4.
    Mat4 r;
    Vec3 x = q * Vec3{s.x, 0, 0}, y = q * Vec3{0, s.y, 0}, z = q * Vec3{0, 0, s.z};
    r.m[0][0] = x.x, r.m[0][1] = x.y, r.m[0][2] = x.z;
    r.m[1][0] = y.x, r.m[1][1] = y.y, r.m[1][2] = y.z;
    r.m[2][0] = z.x, r.m[2][1] = z.y, r.m[2][2] = z.z;
    r.m[3][0] = p.x, r.m[3][1] = p.y, r.m[3][2] = p.z;
    return r;
}

Mat4 Mat4::Perspective(float fovDegrees, float aspect, float n, float f) {
    Mat4 r;
    // This is the cotangent of half the vertical angle: at 90 degrees it is 1, so a point as high
    // as it is far away lands on the top edge.
    float t = 1.0f / std::tan(fovDegrees * 0.5f * kDegToRad);
    r.m[0][0] = t / aspect;
    r.m[1][1] = t;
    // Together with the next line this maps depth n to -1 and f to 1 after the divide by w. With n
    // = 1 and f = 3 the terms are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
    r.m[2][2] = (f + n) / (f - n);
    r.m[3][2] = -2 * f * n / (f - n);
    r.m[2][3] = 1;  // w = view z: the camera looks along +z
    r.m[3][3] = 0;
    return r;
}

Mat4 Mat4::Orthographic(float halfHeight, float aspect, float n, float f) {
    Mat4 r;
    // With halfHeight 5 and aspect 2, x from -10 to 10 and y from -5 to 5 fill the range -1 to 1.
    // Depth is mapped linearly from n..f to -1..1, and w is left alone, so no perspective divide
    // is needed.
    r.m[0][0] = 1.0f / (halfHeight * aspect);
    r.m[1][1] = 1.0f / halfHeight;
    r.m[2][2] = 2.0f / (f - n);
    r.m[3][2] = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Column c of the result is this matrix applied to column c of `o`, so in A * B the
            // transform B acts on a point first.
            for (int k = 0; k < 4; ++k) sum += m[k][row] * o.m[c][k];
            r.m[c][row] = sum;
        }
    return r;
}

Vec4 Mat4::Multiply(Vec4 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
            m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = Multiply({p.x, p.y, p.z, 1});
    // A w of zero has no finite point; dividing by 1 instead returns the undivided coordinates
    // rather than infinities.
    float w = r.w != 0 ? r.w : 1;
    return {r.x / w, r.y / w, r.z / w};
}

Mat4 Mat4::Inverse() const {
    // Cofactor expansion over the flattened column-major array.
    const float* a = &m[0][0];
    // Holds the adjugate, the transposed matrix of cofactors; dividing it by the determinant gives
    // the inverse. `a` and `inv` share one layout, so an index means the same element in both.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant reuses four finished cofactors, so it must come after the block above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A matrix that cannot be inverted, such as one with a zero scale on an axis, yields the
    // identity, and the caller gets no other signal. The limit is absolute: a uniform scale of
    // 1e-7 has a determinant of about 1e-21 and also ends here.
    if (std::fabs(det) < 1e-20f) return Identity();
    Mat4 r;
    float* out = &r.m[0][0];
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return r;
}

Mat4 LocalToWorldMatrix(const Transform& t) {
    // Built from transformed points, so any parent chain of rotations and non-uniform scales
    // comes out exact (a product of per-level TRS matrices would be the same, at more cost).
    Vec3 o = t.TransformPoint(Vec3::Zero());
    // Subtracting the transformed origin removes the translation, leaving where each unit axis
    // goes, with rotation and scale included. These become the columns of the matrix.
    Vec3 x = t.TransformPoint(Vec3::Right()) - o, y = t.TransformPoint(Vec3::Up()) - o,
         z = t.TransformPoint(Vec3::Forward()) - o;
    Mat4 r;
    r.m[0][0] = x.x, r.m[0][1] = x.y, r.m[0][2] = x.z;
    r.m[1][0] = y.x, r.m[1][1] = y.y, r.m[1][2] = y.z;
    r.m[2][0] = z.x, r.m[2][1] = z.y, r.m[2][2] = z.z;
    r.m[3][0] = o.x, r.m[3][1] = o.y, r.m[3][2] = o.z;
    return r;
}

// [SECTION] Field codecs

bool FieldCodec<LayerBits>::Read(const Json& j, LayerBits& v, const FieldContext& c) {
    // Accepts "Everything", "Nothing" or a list of layer names. An empty list gives 0, the same as
    // "Nothing", and a repeated name changes nothing because bits are combined with OR.
    if (j.is_string() && (j == "Everything" || j == "Nothing")) {
        v.bits = j == "Everything" ? 0xFFFFFFFFu : 0;
        return true;
    }
    if (!j.is_array()) {
        c.Error("expected a list of layer names, \"Everything\" or \"Nothing\"");
        return false;
    }
    Engine* engine = Engine::Current();
    std::uint32_t bits = 0;
    bool ok = true;
    for (const auto& name : j) {
        if (!name.is_string()) {
            c.Error("expected layer names");
            return false;
        }
        auto index = engine ? engine->LayerIndex(name.get<std::string>()) : std::nullopt;
        // Without a running engine there is no layer table, so every name counts as unknown. The
        // loop goes on after an unknown name to report the others too, whereas an entry that is
        // not a string ends the read at once.
        if (!index) {
            c.Error("unknown layer '" + name.get<std::string>() + "' (add it to the layers of assets/project.json)");
            ok = false;
            continue;
        }
        // Layers at index 0 and 3 give 1 | 8 = 9. The index has to stay below 32, the width of the
        // mask.
        bits |= 1u << *index;
    }
    // The mask is stored only when every name was found, so a failed read leaves the old value in
    // place.
    if (ok) v.bits = bits;
    return ok;
}

// The form of the value decides the sharing: a path yields the cached material that every user of
// that path gets, while an inline object yields a new material for each read. Null clears the
// reference, and a failed read leaves `v` as it was.
bool FieldCodec<MaterialRef>::Read(const Json& j, MaterialRef& v, const FieldContext& c) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (j.is_string()) {
        Engine* engine = Engine::Current();
        // This text is reported only when there is no engine; otherwise a failing LoadMaterial
        // replaces it with its own reason.
        std::string error = "no engine is running";
        MaterialRef found = engine ? engine->Service<RenderService>().LoadMaterial(j.get<std::string>(), error) : nullptr;
        if (!found) return c.Error(error), false;
        v = found;
        return true;
    }
    if (!j.is_object()) {
        c.Error("expected a material {\"color\": ...}, a material asset path or null");
        return false;
    }
    auto m = std::make_shared<Material>();
    if (!ReadMaterialObject(j, *m, c)) return false;
    v = m;
    return true;
}

// Takes null or a string; primitives and OBJ paths share one namespace, which LoadMesh sorts out.
// The mesh comes from its cache, so equal names refer to the same object.
bool FieldCodec<MeshRef>::Read(const Json& j, MeshRef& v, const FieldContext& c) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_string()) {
        c.Error("expected a primitive name (box, sphere, cylinder, capsule, plane, cone) or an OBJ resource path");
        return false;
    }
    Engine* engine = Engine::Current();
    std::string error = "no engine is running";
    MeshRef found = engine ? engine->Service<RenderService>().LoadMesh(j.get<std::string>(), error) : nullptr;
    if (!found) return c.Error(error), false;
    v = found;
    return true;
}

bool FieldCodec<MinMax>::Read(const Json& j, MinMax& v, const FieldContext& c) {
    if (j.is_number()) {
        float f = 0;
        if (!detail::ReadFloat(j, f, c)) return false;
        // A single number becomes a range with equal ends, so 2 reads the same as [2, 2].
        v = {f, f};
        return true;
    }
    float pair[2];
    if (!detail::ReadFloats(j, pair, 2, c, "a number or [min, max]")) return false;
    v = {pair[0], pair[1]};
    return true;
}

// [SECTION] Materials

float Material::GetFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
    auto it = floats_.find(property);
    if (it == floats_.end())
        floats_.emplace(std::string(property), value);
    else
        it->second = value;
}

bool Material::HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }

// Copies member by member, so a field added to Material must be added here too or clones lose it.
// owner_ is left out on purpose of the copy: the clone belongs to no renderer until
// MeshRenderer::Materials claims it.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    m->transparent = transparent;
    m->outlineColor = outlineColor;
    m->floats_ = floats_;
    return m;
}

// [SECTION] Camera

void Camera::Describe(Fields<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depth", &Camera::depth)
        .Field("framedAspect", &Camera::framedAspect);
}

Camera* Camera::Main() {
    Engine* engine = Engine::Current();
    RenderService* service = engine ? engine->FindService<RenderService>() : nullptr;
    if (!service) return nullptr;
    // Only cameras that are currently shown are in this list, since OnShown adds them and OnHidden
    // removes them. With several tagged cameras the first in the list wins, whatever their depth.
    for (Camera* c : service->Cameras())
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
    Engine* engine = Engine::Current();
    RenderService* service = engine ? engine->FindService<RenderService>() : nullptr;
    if (!service) return {};
    // Sorting works on a copy, so the service's own order stays as it is. The sort is stable:
    // cameras of equal depth keep their order in the list.
    std::vector<Camera*> out = service->Cameras();
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

float Camera::Aspect() const {
    const Device& d = engine().device();
    return d.screenHeight > 0 ? static_cast<float>(d.screenWidth) / static_cast<float>(d.screenHeight) : 1.0f;
}

namespace {
// How much taller than framed the view of `camera` is on the current screen (1: as framed).
float FramedStretch(const Camera& camera) {
    const float aspect = camera.Aspect();
    // When the screen is narrower than framedAspect, the view grows taller by the ratio, which
    // keeps the framed width visible. With framedAspect 2 on a screen of aspect 1 the result is 2.
    // A framedAspect of 0 or less turns this off, and wider screens are not changed.
    return camera.framedAspect > 0 && aspect > 0 && aspect < camera.framedAspect ? camera.framedAspect / aspect : 1.0f;
}
}  // namespace

float Camera::ScreenFieldOfView() const {
    // The clamp keeps the half angle below 90 degrees, where the tangent would blow up.
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    const float stretch = FramedStretch(*this);
    if (stretch == 1.0f) return fov;
    // Visible height grows with the tangent of the half angle, not with the angle, so the tangent
    // is what gets stretched. For 60 degrees and a stretch of 2: tan 30 = 0.577, doubled 1.155,
    // whose arctangent is 49.1, giving about 98.2 degrees.
    const float widened = 2 * std::atan(std::tan(fov * 0.5f * kDegToRad) * stretch) / kDegToRad;
    return std::clamp(widened, 1.0f, 179.0f);
}

float Camera::ScreenOrthographicSize() const { return orthographicSize * FramedStretch(*this); }

Mat4 Camera::ViewMatrix() const {
    // Cameras ignore scale: the view is the inverse of the rigid pose.
    Quat inv = transform().Rotation().Inverse();
    Vec3 p = transform().Position();
    Mat4 r = Mat4::TRS(Vec3::Zero(), inv, Vec3::One());
    // The inverse of "rotate, then move by p" is "move by -p, then rotate back", so the
    // translation must itself be rotated. An unrotated camera at (0, 0, -5) gets (0, 0, 5), which
    // puts the world origin 5 units in front of it.
    Vec3 t = inv * -p;
    r.m[3][0] = t.x, r.m[3][1] = t.y, r.m[3][2] = t.z;
    return r;
}

Mat4 Camera::ProjectionMatrix() const {
    // Keeps n above zero and f strictly beyond n, as both projections divide by f - n. Near and
    // far both at 0.3 give f = 0.3003.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n * 1.001f);
    if (orthographic) return Mat4::Orthographic(ScreenOrthographicSize(), Aspect(), n, f);
    return Mat4::Perspective(ScreenFieldOfView(), Aspect(), n, f);
}

// Returns (0, 0) for the bottom left of the view and (1, 1) for the top right, with z as the
// distance along the camera's forward axis, not the clip depth. Callers should check z: behind a
// perspective camera it is negative, and x and y come out mirrored.
Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 view = ViewMatrix().MultiplyPoint(world);
    Vec4 clip = ProjectionMatrix().Multiply({view.x, view.y, view.z, 1});
    // In perspective, w equals the view z and is zero for points level with the camera; the tiny
    // substitute avoids dividing by zero and throws such points far off screen.
    float w = orthographic ? 1.0f : (clip.w != 0 ? clip.w : 1e-6f);
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    const Device& d = engine().device();
    return {v.x * static_cast<float>(d.screenWidth), v.y * static_cast<float>(d.screenHeight), v.z};
}

// Undoes WorldToViewportPoint, so z is again a distance along the forward axis. It uses the same
// screen-adjusted angle and size as ProjectionMatrix; the two must change together or points no
// longer survive the round trip.
Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
    Vec3 view;
    if (orthographic) {
        const float size = ScreenOrthographicSize();
        view = {nx * size * Aspect(), ny * size, viewport.z};
    } else {
        float t = std::tan(ScreenFieldOfView() * 0.5f * kDegToRad);
        // The view widens in proportion to depth. At 90 degrees and aspect 1, with no stretch,
        // viewport (1, 0.5, 10) has nx = 1 and t = 1 and becomes (10, 0, 10) in view space. At z =
        // 0 every point falls on the camera's position.
        view = {nx * t * Aspect() * viewport.z, ny * t * viewport.z, viewport.z};
    }
    return transform().Position() + transform().Rotation() * view;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Device& d = engine().device();
    return ViewportToWorldPoint(
        {screen.x / static_cast<float>(d.screenWidth), screen.y / static_cast<float>(d.screenHeight), screen.z});
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    Ray ray;
    // The ray starts on the near plane, not at the camera. In perspective the direction comes from
    // a second point one unit deeper on the same pixel; orthographic rays are all parallel to the
    // forward axis.
    ray.origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic)
        ray.direction = transform().Forward();
    else
        ray.direction = (ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1}) - ray.origin).Normalized();
    return ray;
}

// The service keeps a plain pointer to the camera, so each Add here relies on the Remove in
// OnHidden. The other components in this section list follow the same pairing.
void Camera::OnShown() { engine().Service<RenderService>().Add(this); }
void Camera::OnHidden() {
    if (auto* s = FindRender(*this)) s->Remove(this);
}

// [SECTION] Mesh renderer

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    // The "materials" field binds straight to materials_, so loaded references stay shared until
    // Materials is called.
    f.Field("mesh", &MeshRenderer::mesh)
        .Field("materials", &MeshRenderer::materials_)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

// Gives this renderer its own copy of each material before handing out the list, so changing one
// does not alter other users of a shared asset. Copies are made on the first call only; later
// calls find owner_ already set. Empty slots stay null.
const std::vector<MaterialRef>& MeshRenderer::Materials() {
    for (auto& m : materials_)
        if (m && m->owner_ != this) {
            // The slot is replaced before the owner is set, so the mark lands on the clone and
            // never on the shared original.
            m = m->Clone();
            m->owner_ = this;
        }
    return materials_;
}

// Works even when nothing was assigned: an empty list or a null first slot gets a default
// material. Going through Materials makes every slot private to this renderer, not just the first.
Material& MeshRenderer::material() {
    if (materials_.empty() || !materials_[0]) {
        if (materials_.empty()) materials_.emplace_back();
        materials_[0] = std::make_shared<Material>();
    }
    return *Materials()[0];
}

// On failure the error is logged with the object's path and the current mesh stays. On success the
// mesh is the shared one from the service's cache, not a copy as with materials.
bool MeshRenderer::SetMesh(std::string_view nameOrPath) {
    std::string error;
    MeshRef m = engine().Service<RenderService>().LoadMesh(nameOrPath, error);
    if (!m) {
        log::Error(gameObject().Path() + ": MeshRenderer: " + error);
        return false;
    }
    mesh = std::move(m);
    return true;
}

Mat4 MeshRenderer::LocalToWorld() const { return LocalToWorldMatrix(transform()); }

void MeshRenderer::OnShown() { engine().Service<RenderService>().Add(this); }
void MeshRenderer::OnHidden() {
    if (auto* s = FindRender(*this)) s->Remove(this);
}

// [SECTION] Light

void Light::Describe(Fields<Light>& f) {
    f.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("ambientColor", &Light::ambientColor)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance);
}

Light* Light::Main() {
    Engine* engine = Engine::Current();
    RenderService* service = engine ? engine->FindService<RenderService>() : nullptr;
    // The first light in the service's list counts as the main one; intensity plays no part. When
    // it is hidden, the next in the list takes over.
    return service && !service->Lights().empty() ? service->Lights().front() : nullptr;
}

void Light::OnShown() { engine().Service<RenderService>().Add(this); }
void Light::OnHidden() {
    if (auto* s = FindRender(*this)) s->Remove(this);
}

// [SECTION] Particle system

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
    f.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("look", &ParticleSystem::look)
        .Field("stopAction", &ParticleSystem::stopAction)
        .Field("randomSeed", &ParticleSystem::randomSeed);
}

// A nonzero randomSeed makes the effect repeat exactly; zero takes the next seed from the service.
void ParticleSystem::OnCreated() {
    std::uint64_t seed = randomSeed != 0 ? static_cast<std::uint64_t>(randomSeed)
                                         : engine().Service<RenderService>().NextParticleSeed();
    random_ = std::make_unique<Random>(seed);
}

void ParticleSystem::OnShown() {
    engine().Service<RenderService>().Add(this);
    if (playOnAwake) Play();
}

// Hiding throws away the live particles, so showing the system again starts from nothing, and only
// playOnAwake restarts it.
void ParticleSystem::OnHidden() {
    playing_ = false;
    particles_.clear();
    if (auto* s = FindRender(*this)) s->Remove(this);
}

void ParticleSystem::Play() {
    // Emit dereferences random_, so the generator must exist before the burst below, even if Play
    // runs before OnCreated has.
    if (!random_) OnCreated();
    playing_ = true;
    // Restarts the cycle and drops any fraction of a particle still owed, but particles already in
    // flight stay.
    time_ = 0;
    emitDebt_ = 0;
    Emit(burstCount);
}

// Ends emission only: Simulate keeps ageing the live particles until they expire. Clear does the
// reverse, removing the particles while emission goes on.
void ParticleSystem::Stop() { playing_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    const Transform& t = transform();
    // Particles beyond maxParticles are dropped, not held back for later. A count of zero or less
    // emits nothing.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // All draws come from this one generator, so changing their number or order changes how
        // effects with a fixed randomSeed look.
        Random& r = *random_;
        Vec3 dir, offset;
        switch (shape) {
            case ParticleShape::Sphere:
            case ParticleShape::Hemisphere: {
                // Uniform on the sphere: z uniform in [-1, 1], angle uniform.
                float z = r.Range(-1.0f, 1.0f), a = r.Range(0.0f, 6.2831853f);
                // The max guards against a tiny negative value from rounding, which would make the
                // root NaN.
                float s = std::sqrt(std::max(0.0f, 1 - z * z));
                dir = {s * std::cos(a), z, s * std::sin(a)};
                // Folding the lower half upward keeps the spread even, with no need to draw again.
                if (shape == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
                // Particles start on the line of their own direction, so they fly straight away
                // from the centre.
                offset = dir * (shapeRadius * r.Value());
                break;
            }
            case ParticleShape::Cone: {
                // Around the transform's up axis, opening by shapeAngle.
                float spread = std::sin(shapeAngle * kDegToRad) * std::sqrt(r.Value()), a = r.Range(0.0f, 6.2831853f);
                dir = Vec3{spread * std::cos(a), 1, spread * std::sin(a)}.Normalized();
                // The square root spreads starts evenly over the disc, since area grows with the
                // square of the radius: a draw of 0.25 gives half the radius, which encloses a
                // quarter of the area. The angle `a` is shared with the direction, so particles
                // lean away from the axis.
                float rad = shapeRadius * std::sqrt(r.Value());
                offset = {rad * std::cos(a), 0, rad * std::sin(a)};
                break;
            }
            case ParticleShape::Box:
                // The box is a cube reaching shapeRadius to each side of the centre, so a radius
                // of 1 gives an edge of 2.
                offset = Vec3{r.Range(-0.5f, 0.5f), r.Range(-0.5f, 0.5f), r.Range(-0.5f, 0.5f)} * (shapeRadius * 2);
                dir = Vec3::Up();
                break;
        }
        Particle p;
        float speed = r.Range(startSpeed.constantMin, startSpeed.constantMax);
        // The lower bound keeps age / lifetime in Simulate from dividing by zero.
        p.lifetime = std::max(1e-3f, r.Range(startLifetime.constantMin, startLifetime.constantMax));
        p.startSize = p.size = std::max(0.0f, r.Range(startSize.constantMin, startSize.constantMax));
        p.color = startColor;
        // World particles are placed once, at emission, and do not follow when the transform moves
        // later. Local ones are stored relative to the transform.
        if (simulationSpace == ParticleSpace::World) {
            p.position = t.TransformPoint(offset);
            p.velocity = t.TransformDirection(dir) * speed;
        } else {
            p.position = offset;
            p.velocity = dir * speed;
        }
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    Vec3 gravity = Vec3::Down() * (9.81f * gravityModifier);
    // Local particles move in the transform's own axes, so world down has to be turned into those
    // axes, or a tilted object would have particles falling sideways.
    if (simulationSpace == ParticleSpace::Local) gravity = transform().InverseTransformDirection(gravity);
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity is updated before position, so each step already moves with the new speed.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        float k = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        p.color = Color::Lerp(startColor, endColor, k);
        // endSize is a factor on the starting size, not a size: with startSize 2 and endSize 0.5,
        // halfway through life the size is 2 * (1 - 0.25) = 1.5.
        p.size = p.startSize * (1 + (endSize - 1) * k);
    }
    // Expired particles go before new ones are emitted, which frees room under maxParticles. New
    // particles therefore begin the next step at age 0.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    time_ += dt;
    if (rateOverTime > 0) {
        // Counts only the part of dt that lies before the end of the cycle. With duration 1, a
        // clock at 0.95 and dt 0.1, that is 0.05.
        float emitTime = std::min(dt, std::max(0.0f, duration - (time_ - dt)));
        // Carries fractions over from frame to frame, or low rates would never emit. At 0.16
        // particles a frame, the seventh frame reaches 1.12, emits one and keeps 0.12.
        emitDebt_ += rateOverTime * emitTime;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
    if (time_ >= duration) {
        if (looping) {
            // Subtracting, rather than resetting to 0, keeps the overshoot: 1.05 with duration 1
            // goes on from 0.05, so loops do not drift. Every new cycle fires the burst again.
            time_ -= duration;
            Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

// [SECTION] Text mesh

void TextMesh::Describe(Fields<TextMesh>& f) {
    f.Field("text", &TextMesh::text)
        .Field("size", &TextMesh::size)
        .Field("color", &TextMesh::color)
        .Field("anchor", &TextMesh::anchor);
}

void TextMesh::OnShown() { engine().Service<RenderService>().Add(this); }
void TextMesh::OnHidden() {
    if (auto* s = FindRender(*this)) s->Remove(this);
}

// [SECTION] Render service

RenderService::RenderService(Engine& engine) : engine_(engine) {}
RenderService::~RenderService() = default;

MeshRef RenderService::LoadMesh(std::string_view nameOrPath, std::string& error) {
    // Looks in the cache, then among the primitives, then for an OBJ file, so a primitive name
    // hides a file of the same name. Failures are not cached, and a later call tries the file
    // again.
    if (auto it = meshes_.find(nameOrPath); it != meshes_.end()) return it->second;
    MeshRef mesh = MakePrimitiveMesh(nameOrPath);
    if (!mesh) {
        std::string known = "box, sphere, cylinder, capsule, plane, cone";
        // Checked before any file is touched, so a name such as "../x" is turned down without an
        // attempt to open it.
        if (!PlainPath(nameOrPath)) {
            error = "unknown mesh '" + std::string(nameOrPath) + "' (a primitive: " + known + ", or an OBJ resource path)";
            return nullptr;
        }
        auto file = engine_.resources().Root() / (std::string(nameOrPath) + ".obj");
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "unknown mesh '" + std::string(nameOrPath) + "' (not a primitive: " + known + "; no file Resources/" +
                    std::string(nameOrPath) + ".obj)";
            return nullptr;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        auto parsed = ParseObj(text.str(), why);
        if (!parsed) {
            error = "Resources/" + std::string(nameOrPath) + ".obj: " + why;
            return nullptr;
        }
        parsed->name = std::string(nameOrPath);
        mesh = std::make_shared<Mesh>(std::move(*parsed));
    }
    // Primitives are cached as well as files, so everyone asking for one name shares one mesh.
    meshes_.emplace(std::string(nameOrPath), mesh);
    return mesh;
}

// Returns one shared material per path. MeshRenderer::Materials clones it before use, which keeps
// a change on one renderer out of this cache.
MaterialRef RenderService::LoadMaterial(std::string_view resourcePath, std::string& error) {
    if (auto it = materials_.find(resourcePath); it != materials_.end()) return it->second;
    auto file = engine_.resources().Find(resourcePath, AssetKind::Template);
    if (!file) {
        error = "no material asset Resources/" + std::string(resourcePath) + ".json";
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    // The last argument turns exceptions off; malformed text gives a discarded value, which the
    // check below turns into an error message.
    Json j = Json::parse(in, nullptr, false);
    std::string where = "Resources/" + std::string(resourcePath) + ".json";
    if (j.is_discarded() || !j.is_object()) {
        error = where + ": expected a JSON object such as {\"color\": [1, 0, 0]}";
        return nullptr;
    }
    std::vector<std::string> errors;
    FieldContext c;
    c.file = where;
    c.component = "Material";
    c.errors = &errors;
    auto m = std::make_shared<Material>();
    // Set before the file's keys are read, so a "name" key in the file replaces the path.
    m->name = std::string(resourcePath);
    if (!ReadMaterialObject(j, *m, c)) {
        // Every problem in the file was collected, but only the first is passed on to the caller.
        error = errors.empty() ? where + ": bad material" : errors.front();
        return nullptr;
    }
    materials_.emplace(std::string(resourcePath), m);
    return m;
}

void RenderService::Frame() {
    float dt = engine_.time().deltaTime;
    // A copy (a system that ends may hide or destroy its object), into a list that keeps its memory.
    simulating_.assign(particles_.begin(), particles_.end());
    for (auto& ref : simulating_) {
        ParticleSystem* p = ref.get();
        // An entry is null when its system is gone, for instance because one handled earlier in
        // this pass destroyed it.
        if (!p) continue;
        bool wasAlive = p->IsAlive();
        p->Simulate(dt);
        // Compares the state before and after the step, so the stop action runs in the frame where
        // the system ends and not again in later frames. A looping system never triggers it here,
        // even after Stop.
        if (wasAlive && !p->IsAlive() && !p->looping) {
            if (p->stopAction == ParticleStopAction::Disable)
                p->gameObject().SetActive(false);
            else if (p->stopAction == ParticleStopAction::Destroy)
                engine_.Destroy(&p->gameObject());
        }
    }
    // Drops the references but keeps the capacity, so the next frame need not allocate again.
    simulating_.clear();
}

// The lists hold plain pointers and do not own the components; removing an entry destroys nothing.
void RenderService::Remove(Camera* c) { EraseOne(cameras_, c); }
void RenderService::Remove(MeshRenderer* r) { EraseOne(renderers_, r); }
void RenderService::Remove(Light* l) { EraseOne(lights_, l); }
void RenderService::Remove(ParticleSystem* p) { EraseOne(particles_, p); }
void RenderService::Remove(TextMesh* t) { EraseOne(texts_, t); }

HOIST_COMPONENT(Camera)
HOIST_COMPONENT(MeshRenderer)
HOIST_COMPONENT(Light)
HOIST_COMPONENT(ParticleSystem)
HOIST_COMPONENT(TextMesh)

}  // namespace hoist
