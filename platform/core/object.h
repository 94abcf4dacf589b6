#pragma once
// Object identity and liveness for everything the engine owns (scene objects and
// their components). A Ref<T> is a weak handle: it answers null once the object is
// destroyed, so a designer reference or a cached pointer can always be checked.

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace hoist {

class Object;

/// Shared by an object and every Ref to it; `object` is cleared when the object dies.
struct LifeBlock {
    Object* object = nullptr;
};

/// Base of scene objects and components.
class Object {
public:
    Object() : life_(std::make_shared<LifeBlock>(LifeBlock{this})) {}
    virtual ~Object() { life_->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeBlock>& Life() const { return life_; }

private:
    std::shared_ptr<LifeBlock> life_;
};

/// Weak, checkable handle to an Object of type T (or a subclass).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : life_(p ? static_cast<const Object*>(p)->Life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : life_(other.LifeBlockPtr()) {}

    /// The object, or nullptr once it has been destroyed (or if the Ref is empty).
    T* get() const {
        if (!life_ || !life_->object) return nullptr;
        return static_cast<T*>(life_->object);
    }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferencing a destroyed or empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    /// True if the Ref was set to an object once, even one that has since died.
    bool WasSet() const { return life_ != nullptr; }
    void Reset() { life_.reset(); }
    const std::shared_ptr<LifeBlock>& LifeBlockPtr() const { return life_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::shared_ptr<LifeBlock> life_;
};

/// Downcast with a type check; an empty Ref if the object is not a T.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace hoist
