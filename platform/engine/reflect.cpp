/*
 * Reads JSON values into typed fields and keeps the table through which component types are found,
 * created, copied and called by name. The readers return false after reporting through a
 * FieldContext, which puts the place of the problem in front of the message. The registry is one
 * list for the whole process, searched by name or by C++ type. Method calls go from a component to
 * its info, then to the bound method, whose declared argument kind is checked before the call.
 */
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"

namespace hoist {

// File "a.json", an empty path, component "Door" and field "speed" give "a.json: /: Door.speed";
// with no field it ends at "Door".
std::string FieldContext::Where() const {
    std::string where = file + ": " + (objectPath.empty() ? "/" : objectPath);
    if (!component.empty() || !field.empty()) {
        where += ": ";
        if (!component.empty()) where += component + (field.empty() ? "" : ".");
        where += field;
    }
    return where;
}

// Without an error list to collect into, the message goes to the log instead.
void FieldContext::Error(const std::string& message) const {
    std::string line = Where() + ": " + message;
    if (errors)
        errors->push_back(std::move(line));
    else
        log::Error(line);
}

namespace detail {
bool ReadFloat(const Json& j, float& out, const FieldContext& c) {
    if (!j.is_number()) return c.Error("expected a number"), false;
    double d = j.get<double>();
    // Checked while still a double, because converting a value outside float's range is undefined:
    // 1e39 is refused here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return c.Error("number out of range"), false;
    out = static_cast<float>(d);
    return true;
}

// out must have room for n floats. If element i fails, the ones before it have already been
// written.
bool ReadFloats(const Json& j, float* out, int n, const FieldContext& c, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        c.Error(std::string("expected ") + what);
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (!ReadFloat(j[i], out[i], c)) return false;
    return true;
}
}  // namespace detail

bool FieldCodec<int>::Read(const Json& j, int& v, const FieldContext& c) {
    if (!j.is_number_integer()) return c.Error("expected a whole number"), false;
    // Read into a wider type first, so 3000000000 is reported as out of range instead of being cut
    // down to an int.
    auto value = j.get<long long>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return c.Error("whole number out of range"), false;
    v = static_cast<int>(value);
    return true;
}

// v is assigned only once the whole colour has been read, so a failure leaves it as it was.
bool FieldCodec<Color>::Read(const Json& j, Color& v, const FieldContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        auto hex = [](char ch) -> int {
            if (ch >= '0' && ch <= '9') return ch - '0';
            if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
            return -1;
        };
        // These two lengths leave an even number of digits after '#', so s[i + 1] below stays
        // inside the string.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float channels[4] = {1, 1, 1, 1};
            bool ok = true;
            // "#FF8000" is read at i = 1, 3 and 5, giving 255, 128 and 0, or about 1, 0.502 and 0.
            // The fourth channel keeps its starting 1, so six digits mean opaque.
            for (std::size_t i = 1, k = 0; i + 1 < s.size() + 1 && i < s.size(); i += 2, ++k) {
                int hi = hex(s[i]), lo = hex(s[i + 1]);
                if (hi < 0 || lo < 0) ok = false;
                channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = Color{channels[0], channels[1], channels[2], channels[3]};
                return true;
            }
        }
        c.Error("expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
        return false;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        c.Error("expected a colour [r, g, b] or [r, g, b, a] (0..1)");
        return false;
    }
    // A three-element array leaves the last entry at 1, which makes it opaque too.
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i)
        if (!detail::ReadFloat(j[i], ch[i], c)) return false;
    v = Color{ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Keys are gathered in a local list and v is replaced only at the end, so one bad key leaves the
// old curve in place.
bool FieldCodec<Curve>::Read(const Json& j, Curve& v, const FieldContext& c) {
    if (!j.is_array()) return c.Error("expected a curve: a list of [time, value] keys"), false;
    std::vector<Keyframe> keys;
    for (const Json& k : j) {
        Keyframe key{};
        // The short form [time, value] leaves both tangents at 0.
        if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            float f[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < k.size(); ++i)
                if (!detail::ReadFloat(k[i], f[i], c)) return false;
            key = Keyframe{f[0], f[1], f[2], f[3]};
        } else if (k.is_object() && k.contains("time") && k.contains("value")) {
            if (!detail::ReadFloat(k["time"], key.time, c) || !detail::ReadFloat(k["value"], key.value, c))
                return false;
            if (k.contains("in") && !detail::ReadFloat(k["in"], key.inTangent, c)) return false;
            if (k.contains("out") && !detail::ReadFloat(k["out"], key.outTangent, c)) return false;
        } else {
            c.Error("a curve key is [time, value], [time, value, in, out] or {\"time\", \"value\", \"in\", \"out\"}");
            return false;
        }
        keys.push_back(key);
    }
    v = Curve(std::move(keys));
    return true;
}

// [SECTION] Registry

const FieldInfo* ComponentInfo::FindField(std::string_view field) const {
    for (const auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* ComponentInfo::FindMethod(std::string_view method) const {
    for (const auto& m : methods)
        if (m.name == method) return &m;
    return nullptr;
}

// Goes by the registered fields alone; state that is not registered is not visited.
void ComponentInfo::CopyFields(const Component& src, Component& dst, const CloneMap& map) const {
    for (const auto& f : fields) f.copy(src, dst, map);
}

std::unique_ptr<Component> ComponentInfo::Create() const {
    auto c = create();
    Attach(*c, this);
    return c;
}

// Created on first use, so static initialisers in other files can register types in any order.
ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

// A repeated name overwrites the entry in place. Entries are held by unique_ptr, so pointers
// handed out by Find stay valid when the list grows, and see the new contents after a replacement.
void ComponentRegistry::Add(ComponentInfo info) {
    for (auto& existing : infos_)
        if (existing->name == info.name) {
            *existing = std::move(info);
            return;
        }
    infos_.push_back(std::make_unique<ComponentInfo>(std::move(info)));
}

const ComponentInfo* ComponentRegistry::Find(std::string_view name) const {
    for (const auto& i : infos_)
        if (i->name == name) return i.get();
    return nullptr;
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) const {
    for (const auto& i : infos_)
        if (i->type == type) return i.get();
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& i : infos_) names.push_back(i->name);
    // Sorted so that the result does not depend on registration order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string InvokeMethod(Component& component, std::string_view method, const MethodArg& arg) {
    const ComponentInfo* info = component.Info();
    // A component without info is reported the same way as one lacking the method.
    const MethodInfo* m = info ? info->FindMethod(method) : nullptr;
    if (!m) return std::string(component.TypeName()) + " has no bound method '" + std::string(method) + "'";
    auto expect = [&](const char* kind) {
        return std::string(component.TypeName()) + "." + m->name + " takes " + kind;
    };
    switch (m->arg) {
        // Whatever arg holds is dropped here; a superfluous argument is not an error.
        case MethodInfo::Arg::None: m->call(component, std::monostate{}); return {};
        case MethodInfo::Arg::Int:
            if (!std::holds_alternative<int>(arg)) return expect("a whole number");
            break;
        case MethodInfo::Arg::Bool:
            if (!std::holds_alternative<bool>(arg)) return expect("true or false");
            break;
        case MethodInfo::Arg::Float:
            // ReadArg stores a JSON 2 as an int, so a float method has to accept it: it receives
            // 2.0f. No other kind is converted; an int method refuses 2.0.
            if (std::holds_alternative<int>(arg)) {
                m->call(component, static_cast<float>(std::get<int>(arg)));
                return {};
            }
            if (!std::holds_alternative<float>(arg)) return expect("a number");
            break;
        case MethodInfo::Arg::String:
            if (!std::holds_alternative<std::string>(arg)) return expect("a string");
            break;
    }
    // Reached only when arg holds the very type the method declares.
    m->call(component, arg);
    return {};
}

}  // namespace hoist
