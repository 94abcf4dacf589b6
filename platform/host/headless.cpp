#include "platform/host/headless.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/engine/engine.h"

namespace hoist::headless {
namespace {
std::map<std::string, std::function<nlohmann::json(Engine&)>>& Fields() {
    static std::map<std::string, std::function<nlohmann::json(Engine&)>> fields;
    return fields;
}

// FNV-1a over bytes.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Float(float f) { Bytes(&f, sizeof f); }
    void Object(const GameObject& o) {
        Bytes(o.Name().data(), o.Name().size());
        bool active = o.ActiveInHierarchy();
        Bytes(&active, 1);
        Vec3 p = o.transform().Position();
        Quat q = o.transform().Rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) Float(f);
        for (int i = 0; i < o.transform().ChildCount(); ++i) Object(o.transform().GetChild(i)->gameObject());
    }
};
}  // namespace

void AddExitField(std::string key, std::function<nlohmann::json(Engine&)> value) {
    Fields()[std::move(key)] = std::move(value);
}

nlohmann::json ExitFields(Engine& engine) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [key, value] : Fields()) {
        nlohmann::json v = value(engine);
        if (!v.is_null()) out[key] = std::move(v);  // null: that subsystem is not in this run
    }
    return out;
}

std::string StateHash(Engine& engine) {
    Hasher hasher;
    for (Scene* scene : engine.LoadedScenes())
        for (const auto& root : scene->Roots()) hasher.Object(*root);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hasher.h));
    return text;
}

}  // namespace hoist::headless
