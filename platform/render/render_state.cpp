// What cameras, meshes, lights, particles and 3D text add to the presentation part of the
// state hash (state_hash.h).

#include "platform/render/render.h"
#include "platform/engine/state_hash.h"

namespace hoist {
namespace {

// Hands one field-listing lambda per component type to AddStateFields while the namespace-scope
// constants are initialised, so registration needs no explicit call. The constants themselves are
// not read here; they exist so that their initialisers run. Each lambda takes its component by
// const reference and reports named values through `out`, sharing no state with the others.
const bool kCameraStateFields = AddStateFields<Camera>(StatePart::Presentation, [](const Camera& c, StateFields& out) {
    out.Add("fieldOfView", c.fieldOfView);
    out.Add("orthographic", c.orthographic);
    out.Add("orthographicSize", c.orthographicSize);
    out.Add("backgroundColor", c.backgroundColor);
    out.Add("depth", c.depth);
});

// The slot count goes in first, so adding or removing an empty slot still changes the reported
// fields.
const bool kMeshRendererStateFields =
    AddStateFields<MeshRenderer>(StatePart::Presentation, [](const MeshRenderer& r, StateFields& out) {
        const auto& materials = r.SharedMaterials();
        out.Add("materials", static_cast<int>(materials.size()));
        for (std::size_t i = 0; i < materials.size(); ++i) {
            // An empty slot adds no fields but keeps its index: with slots {A, null, B} the count
            // is 3 and the names start with "material0" and "material2".
            if (!materials[i]) continue;
            const Material& m = *materials[i];
            const std::string at = "material" + std::to_string(i);
            out.Add(at + ".name", m.name);
            out.Add(at + ".color", m.color);
            out.Add(at + ".transparent", m.transparent);
            out.Add(at + ".outlineColor", m.outlineColor);
            // Float properties share the slot's prefix, so "x" in slot 2 becomes "material2.x".
            for (const auto& [property, value] : m.Floats()) out.Add(at + "." + property, value);
        }
    });

const bool kLightStateFields = AddStateFields<Light>(StatePart::Presentation, [](const Light& l, StateFields& out) {
    out.Add("color", l.color);
    out.Add("intensity", l.intensity);
    out.Add("ambientColor", l.ambientColor);
});

// Particles are reported as a count, not one by one, and startSize by its constantMax alone.
const bool kParticleSystemStateFields =
    AddStateFields<ParticleSystem>(StatePart::Presentation, [](const ParticleSystem& p, StateFields& out) {
        out.Add("playing", p.IsPlaying());
        out.Add("cycleTime", p.CycleTime());
        out.Add("particles", p.ParticleCount());
        out.Add("startSize", p.startSize.constantMax);
        out.Add("startColor", p.startColor);
    });

const bool kTextMeshStateFields = AddStateFields<TextMesh>(StatePart::Presentation, [](const TextMesh& t, StateFields& out) {
    out.Add("text", t.text);
    out.Add("size", t.size);
    out.Add("color", t.color);
});

}  // namespace
}  // namespace hoist
