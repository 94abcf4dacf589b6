#pragma once
// One registered instance per component class.
//
// Singleton<T>: a manager placed once in a scene. It registers itself when created and
// releases the registration when destroyed; a second one stays in the scene unregistered.
// SingletonMono<T>: a service that must exist whatever scene runs; Instance() finds one
// in the loaded scenes or creates an object for it.
// Both registrations end with the run at the latest (AddRunReset), also one whose object
// outlived its engine's teardown.

#include <string>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/engine/reflect.h"

namespace hoist {

namespace detail {
template <class T>
std::string TypeNameOf() {
    const ComponentInfo* info = ComponentRegistry::Get().Find(std::type_index(typeid(T)));
    return info ? info->name : typeid(T).name();
}
}  // namespace detail

template <class T>
class Singleton : public Component {
public:
    /// The registered instance, or null (also once its object has been destroyed).
    static T* Instance() { return s_instance.get(); }

protected:
    void OnRegister() override {
        if (s_instance) {
            log::Warning("instance is aleady exist");
            return;
        }
        RememberInstance(static_cast<T*>(this));
    }
    void OnUnregister() override {
        if (s_instance.get() == static_cast<T*>(this)) s_instance.Reset();
    }

private:
    static void RememberInstance(T* instance) {
        static const bool resetAdded = AddRunReset([] { s_instance.Reset(); });
        (void)resetAdded;
        s_instance = Ref<T>(instance);
    }
    static inline Ref<T> s_instance;
};

template <class T>
class SingletonMono : public Component {
public:
    /// The registered instance; finds or creates one first. Null only if creation failed.
    static T* Instance() {
        if (!s_instance) {
            Engine* engine = Engine::Current();
            if (!engine) return nullptr;
            if (T* found = engine->FindObjectOfType<T>()) RememberInstance(found);
            if (!s_instance) {
                std::string name = detail::TypeNameOf<T>();
                log::Info("Create singleton object: " + name);
                GameObject* object = engine->CreateObject(name);
                // Its creation hook registers it (or, for a replaced CheckInstance, decides itself).
                T* made = object->AddComponent<T>();
                if (!s_instance && made && !made->IsDestroyPending()) RememberInstance(made);
            }
            if (!s_instance) {
                std::string name = detail::TypeNameOf<T>();
                log::Warning("Can't find singleton object: " + name);
                log::Error("Can't create singleton object: " + name);
                return nullptr;
            }
        }
        return s_instance.get();
    }
    static bool IsInstantiated() { return static_cast<bool>(s_instance); }

    /// Keeps this instance's object across scene loads.
    void DontDestroyOnLoad() { engine().DontDestroyOnLoad(&gameObject()); }

protected:
    void OnCreated() override {
        if (CheckInstance()) AwakeValidly();
    }
    /// Registers this one if none is; otherwise destroys this component and fails.
    virtual bool CheckInstance() {
        if (!s_instance) {
            RememberInstance(static_cast<T*>(this));
            return true;
        }
        if (s_instance.get() == static_cast<T*>(this)) return true;
        engine().Destroy(this);
        return false;
    }
    /// Creation work of the instance that won the registration.
    virtual void AwakeValidly() {}
    void OnUnregister() override {
        if (s_instance.get() == static_cast<T*>(this)) s_instance.Reset();
    }
    static void Register(T* instance) { RememberInstance(instance); }
    static T* Registered() { return s_instance.get(); }

private:
    static void RememberInstance(T* instance) {
        static const bool resetAdded = AddRunReset([] { s_instance.Reset(); });
        (void)resetAdded;
        s_instance = Ref<T>(instance);
    }
    static inline Ref<T> s_instance;
};

}  // namespace hoist
