#pragma once
// Component classes and their designer-set fields, declared once.
//
//   class Rope : public Component {
//   public:
//       float plugSpeed = 0.8f;           ///< rope length change at full lever (units/s)
//       Ref<Transform> ropeRootPointTrans;
//       static void Describe(Fields<Rope>& f) {
//           f.Field("plugSpeed", &Rope::plugSpeed).Field("ropeRootPointTrans", &Rope::ropeRootPointTrans);
//           f.Method("ResetLength", &Rope::ResetLength);
//       }
//   };
//   HOIST_COMPONENT(Rope)   // in the .cpp
//
// Scene files read these fields by name; cloning copies them (references into the
// copied tree are pointed at the copy); input scripts and buttons call the methods.
//
// Sections: [SECTION] Reading context, [SECTION] Enums by name, [SECTION] Field codecs,
//           [SECTION] Component registry.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/engine/scene.h"

namespace hoist {

using Json = nlohmann::json;

// [SECTION] Reading context

/// Where a value is being read, for error lines: "file: /Obj/Path: Type.field: message".
struct FieldContext {
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;
    std::vector<std::string>* errors = nullptr;
    /// Queues the resolution of a reference by object path until the whole file is built.
    std::function<void(std::string path, std::function<std::string(GameObject*)> resolve)> deferRef;

    void Error(const std::string& message) const;
    std::string Where() const;
};

/// Original → copy, for every object and component of a cloned tree.
struct CloneMap {
    std::unordered_map<const Object*, Object*> map;
    Object* Find(const Object* original) const {
        auto it = map.find(original);
        return it == map.end() ? nullptr : it->second;
    }
};

// [SECTION] Enums by name

/// Specialise (with HOIST_ENUM or HOIST_ENUM_VALUES) to read an enum field by name; the
/// numbers of named values are accepted too.
template <class E>
struct EnumNames;

#define HOIST_ENUM(E, ...)                                                        \
    template <>                                                                   \
    struct hoist::EnumNames<E> {                                                  \
        static const std::vector<std::pair<std::string_view, int>>& Values() {    \
            static const std::vector<std::pair<std::string_view, int>> v = [] {   \
                std::vector<std::pair<std::string_view, int>> out;                \
                int i = 0;                                                        \
                for (std::string_view n : {__VA_ARGS__}) out.push_back({n, i++}); \
                return out;                                                       \
            }();                                                                  \
            return v;                                                             \
        }                                                                         \
    };

/// For enums with gaps: HOIST_ENUM_VALUES(E, {"A", 0}, {"B", 18}).
#define HOIST_ENUM_VALUES(E, ...)                                                            \
    template <>                                                                              \
    struct hoist::EnumNames<E> {                                                             \
        static const std::vector<std::pair<std::string_view, int>>& Values() {               \
            static const std::vector<std::pair<std::string_view, int>> v = {__VA_ARGS__};    \
            return v;                                                                        \
        }                                                                                    \
    };

/// Name of an enum value, or its number when it has no name.
template <class E>
std::string EnumName(E value) {
    for (auto& [name, v] : EnumNames<E>::Values())
        if (v == static_cast<int>(value)) return std::string(name);
    return std::to_string(static_cast<int>(value));
}

// [SECTION] Field codecs

template <class T, class = void>
struct FieldCodec;

template <class T>
concept Readable = requires(const Json& j, T& v, const FieldContext& c) {
    { FieldCodec<T>::Read(j, v, c) } -> std::same_as<bool>;
};

namespace detail {
template <class T>
void CopyValue(const T& src, T& dst, const CloneMap& map) {
    if constexpr (requires { FieldCodec<T>::Copy(src, dst, map); })
        FieldCodec<T>::Copy(src, dst, map);
    else
        dst = src;
}
bool ReadFloat(const Json& j, float& out, const FieldContext& c);
bool ReadFloats(const Json& j, float* out, int n, const FieldContext& c, const char* what);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& v, const FieldContext& c) {
        if (!j.is_boolean()) return c.Error("expected true or false"), false;
        v = j.get<bool>();
        return true;
    }
};
template <>
struct FieldCodec<int> {
    static bool Read(const Json& j, int& v, const FieldContext& c);
};
template <>
struct FieldCodec<float> {
    static bool Read(const Json& j, float& v, const FieldContext& c) { return detail::ReadFloat(j, v, c); }
};
template <>
struct FieldCodec<double> {
    static bool Read(const Json& j, double& v, const FieldContext& c) {
        float f = 0;
        if (!detail::ReadFloat(j, f, c)) return false;
        v = j.get<double>();
        return true;
    }
};
template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& v, const FieldContext& c) {
        if (!j.is_string()) return c.Error("expected a string"), false;
        v = j.get<std::string>();
        return true;
    }
};
template <>
struct FieldCodec<Vec2> {
    static bool Read(const Json& j, Vec2& v, const FieldContext& c) {
        return detail::ReadFloats(j, &v.x, 2, c, "[x, y]");
    }
};
template <>
struct FieldCodec<Vec3> {
    static bool Read(const Json& j, Vec3& v, const FieldContext& c) {
        return detail::ReadFloats(j, &v.x, 3, c, "[x, y, z]");
    }
};
/// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
    static bool Read(const Json& j, Quat& v, const FieldContext& c) {
        Vec3 e;
        if (!detail::ReadFloats(j, &e.x, 3, c, "Euler angles [x, y, z]")) return false;
        v = Quat::Euler(e);
        return true;
    }
};
/// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& v, const FieldContext& c);
};
/// [[time, value], ...] or [{"time": t, "value": v, "in": slope, "out": slope}, ...].
template <>
struct FieldCodec<Curve> {
    static bool Read(const Json& j, Curve& v, const FieldContext& c);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Json& j, E& v, const FieldContext& c) {
        std::string known;
        for (auto& [n, value] : EnumNames<E>::Values()) known += (known.empty() ? "" : ", ") + std::string(n);
        if (j.is_number_integer()) {
            auto number = j.get<long long>();
            for (auto& [n, value] : EnumNames<E>::Values())
                if (value == number) {
                    v = static_cast<E>(value);
                    return true;
                }
            c.Error("unknown value " + std::to_string(number) + " (one of: " + known + ")");
            return false;
        }
        if (j.is_string()) {
            auto name = j.get<std::string>();
            for (auto& [n, value] : EnumNames<E>::Values())
                if (n == name) {
                    v = static_cast<E>(value);
                    return true;
                }
            c.Error("unknown value '" + name + "' (one of: " + known + ")");
            return false;
        }
        c.Error("expected an enum name or number");
        return false;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& j, std::vector<T>& v, const FieldContext& c) {
        if (!j.is_array()) return c.Error("expected a list"), false;
        // Sized first: deferred references keep pointers into the elements.
        v.clear();
        v.resize(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            FieldContext item = c;
            item.field.append("[").append(std::to_string(i)).append("]");
            ok = FieldCodec<T>::Read(j[i], v[i], item) && ok;
        }
        return ok;
    }
    static void Copy(const std::vector<T>& src, std::vector<T>& dst, const CloneMap& map) {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) detail::CopyValue(src[i], dst[i], map);
    }
};

/// A reference by object path: "/Root/Child". For a component type, the first
/// component of that type on the object; null is an empty reference.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& v, const FieldContext& c) {
        v.Reset();
        if (j.is_null()) return true;
        if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '/') {
            c.Error("expected an object path such as \"/Root/Child\" or null");
            return false;
        }
        Ref<T>* target = &v;
        c.deferRef(j.get<std::string>(), [target](GameObject* found) -> std::string {
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = Ref<T>(found);
            } else {
                T* component = found->GetComponent<T>();
                if (!component) return "has no component of the referenced type";
                *target = Ref<T>(component);
            }
            return {};
        });
        return true;
    }
    static void Copy(const Ref<T>& src, Ref<T>& dst, const CloneMap& map) {
        T* original = src.get();
        if (Object* copy = original ? map.Find(original) : nullptr)
            dst = Ref<T>(static_cast<T*>(copy));
        else
            dst = src;
    }
};

// [SECTION] Component registry

/// The argument of a bound method call (a button, an input script's "invoke").
using MethodArg = std::variant<std::monostate, int, bool, float, std::string>;

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const Json&, const FieldContext&)> read;
    std::function<void(const Component&, Component&, const CloneMap&)> copy;
    std::function<int(const Component&)> listSize;  // set for list fields
};

struct MethodInfo {
    enum class Arg { None, Int, Bool, Float, String };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(Component&, const MethodArg&)> call;
};

struct ComponentInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<std::vector<std::string>> parallelLists;

    const FieldInfo* FindField(std::string_view field) const;
    const MethodInfo* FindMethod(std::string_view method) const;
    /// Copies every declared field from `src` to `dst` (same class).
    void CopyFields(const Component& src, Component& dst, const CloneMap& map) const;
    /// Creates a component of this class with its registration attached.
    std::unique_ptr<Component> Create() const;
    static void Attach(Component& c, const ComponentInfo* info) { c.info_ = info; }
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();
    void Add(ComponentInfo info);
    const ComponentInfo* Find(std::string_view name) const;
    const ComponentInfo* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    std::vector<std::unique_ptr<ComponentInfo>> infos_;
};

/// Calls a bound method by name. Returns an error text, empty on success.
std::string InvokeMethod(Component& component, std::string_view method, const MethodArg& arg);

/// Collects a class's fields and methods; see the file comment.
template <class T>
class Fields {
public:
    explicit Fields(ComponentInfo& info) : info_(info) {}

    template <class M, class C>
    Fields& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        M T::*m = member;
        return AddField<M>(std::move(name), [m](auto& c) -> auto& { return c.*m; });
    }
    /// A field of a member struct, named on its own: Field("spacing", &Rope::def, &RopeDef::spacing).
    template <class M, class S, class C>
    Fields& Field(std::string name, S C::*group, M S::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        S T::*g = group;
        return AddField<M>(std::move(name), [g, member](auto& c) -> auto& { return (c.*g).*member; });
    }

    /// These list fields must have the same length (index-aligned lists).
    Fields& Parallel(std::vector<std::string> names) {
        info_.parallelLists.push_back(std::move(names));
        return *this;
    }

    template <class C>
    Fields& Method(std::string name, void (C::*m)()) {
        return AddMethod(std::move(name), MethodInfo::Arg::None,
                         [m](Component& c, const MethodArg&) { (static_cast<T&>(c).*m)(); });
    }
    template <class C>
    Fields& Method(std::string name, void (C::*m)(int)) {
        return AddMethod(std::move(name), MethodInfo::Arg::Int,
                         [m](Component& c, const MethodArg& a) { (static_cast<T&>(c).*m)(std::get<int>(a)); });
    }
    template <class C>
    Fields& Method(std::string name, void (C::*m)(bool)) {
        return AddMethod(std::move(name), MethodInfo::Arg::Bool,
                         [m](Component& c, const MethodArg& a) { (static_cast<T&>(c).*m)(std::get<bool>(a)); });
    }
    template <class C>
    Fields& Method(std::string name, void (C::*m)(float)) {
        return AddMethod(std::move(name), MethodInfo::Arg::Float,
                         [m](Component& c, const MethodArg& a) { (static_cast<T&>(c).*m)(std::get<float>(a)); });
    }
    template <class C>
    Fields& Method(std::string name, void (C::*m)(std::string)) {
        return AddMethod(std::move(name), MethodInfo::Arg::String, [m](Component& c, const MethodArg& a) {
            (static_cast<T&>(c).*m)(std::get<std::string>(a));
        });
    }

private:
    // `at(t)` is the field in a T (const or not).
    template <class M, class At>
    Fields& AddField(std::string name, At at) {
        static_assert(Readable<M>, "no FieldCodec for this field type");
        FieldInfo f;
        f.name = std::move(name);
        f.read = [at](Component& c, const Json& j, const FieldContext& ctx) {
            return FieldCodec<M>::Read(j, at(static_cast<T&>(c)), ctx);
        };
        f.copy = [at](const Component& src, Component& dst, const CloneMap& map) {
            detail::CopyValue(at(static_cast<const T&>(src)), at(static_cast<T&>(dst)), map);
        };
        if constexpr (requires(M v) { v.size(); v.begin(); } && !std::is_same_v<M, std::string>)
            f.listSize = [at](const Component& c) { return static_cast<int>(at(static_cast<const T&>(c)).size()); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    Fields& AddMethod(std::string name, MethodInfo::Arg arg, std::function<void(Component&, const MethodArg&)> call) {
        info_.methods.push_back({std::move(name), arg, std::move(call)});
        return *this;
    }
    ComponentInfo& info_;
};

template <class T>
ComponentInfo MakeComponentInfo(std::string name) {
    ComponentInfo info;
    info.name = std::move(name);
    info.type = std::type_index(typeid(T));
    if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::make_unique<T>(); };
    Fields<T> fields(info);
    if constexpr (requires(Fields<T>& f) { T::Describe(f); }) T::Describe(fields);
    return info;
}

template <class T>
struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) { ComponentRegistry::Get().Add(MakeComponentInfo<T>(name)); }
};

#define HOIST_CONCAT_INNER(a, b) a##b
#define HOIST_CONCAT(a, b) HOIST_CONCAT_INNER(a, b)
/// Registers a component class under its name (use once, in a .cpp file, at namespace scope).
#define HOIST_COMPONENT(Type) \
    static const ::hoist::ComponentRegistrar<Type> HOIST_CONCAT(hoistRegistrar_, __COUNTER__){#Type};
/// Registers under another name (for classes inside namespaces or nested types).
#define HOIST_COMPONENT_NAMED(Type, Name) \
    static const ::hoist::ComponentRegistrar<Type> HOIST_CONCAT(hoistRegistrar_, __COUNTER__){Name};

}  // namespace hoist
