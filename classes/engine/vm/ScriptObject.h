// ScriptObject: the base of every object a script value can reference (strings,
// builders, typed arrays and the engine objects that API classes hand to scripts).
//
// Objects are reference counted without atomics: script values live on the main
// thread only. Stack slots, locals, static cells and array elements each hold a
// counted reference, so an object lives exactly as long as something names it.
#pragma once

#include <cstdint>
#include <utility>

class ScriptObject {
  public:
    enum class Kind : uint8_t { String, Array, Engine };

    explicit ScriptObject(Kind kind) : kind_(kind) {}
    virtual ~ScriptObject() = default;
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;

    Kind objectKind() const { return kind_; }

    void retain() { ++refCount_; }
    void release() {
        if (--refCount_ == 0) delete this;
    }
    uint32_t refCount() const { return refCount_; }

  private:
    uint32_t refCount_ = 0;
    Kind kind_;
};

inline void retainObject(ScriptObject* object) {
    if (object) object->retain();
}
inline void releaseObject(ScriptObject* object) {
    if (object) object->release();
}

// An owning reference to a script object.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object) { retainObject(object_); }
    Ref(const Ref& other) : object_(other.object_) { retainObject(object_); }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& other) : object_(other.get()) {
        retainObject(object_);
    }
    ~Ref() { releaseObject(object_); }

    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Gives up ownership without releasing; the caller takes over the count.
    T* leak() { return std::exchange(object_, nullptr); }
    // Takes over a count the caller already holds.
    static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }

  private:
    T* object_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}
