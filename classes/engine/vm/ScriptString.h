// ScriptString: a script string, UTF-16 like the platform strings the scripts were
// written against (indexes and lengths count UTF-16 units).
//
// The same class serves as the mutable string that StringBuilder and StringBuffer
// become. Text lives in a shared buffer: a snapshot (toString) shares the builder's
// buffer, and the builder copies it on its next append, so a snapshot never changes
// afterwards and taking one costs no copy.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "classes/engine/vm/ScriptObject.h"

class ScriptString : public ScriptObject {
  public:
    static Ref<ScriptString> make(std::u16string text);
    static Ref<ScriptString> fromUtf8(std::string_view utf8);  // invalid bytes become U+FFFD
    static Ref<ScriptString> makeBuilder(std::u16string text = {});

    bool isBuilder() const { return builder_; }
    const std::u16string& text() const { return *buffer_; }
    std::u16string_view view() const { return *buffer_; }
    int32_t length() const { return static_cast<int32_t>(buffer_->size()); }
    std::string utf8() const;

    // An immutable string with the current text, sharing the buffer.
    Ref<ScriptString> snapshot() const;

    // Builder operations (also allowed on plain strings the engine owns alone).
    void append(std::u16string_view more);
    void appendAscii(std::string_view ascii);

    // Value equality of two strings or builders.
    bool equals(const ScriptString& other) const { return *buffer_ == *other.buffer_; }

  private:
    ScriptString(std::shared_ptr<std::u16string> buffer, bool builder);

    std::shared_ptr<std::u16string> buffer_;
    bool builder_;
};

// The object as a string, or null when it is not one.
inline ScriptString* asString(ScriptObject* object) {
    return object && object->objectKind() == ScriptObject::Kind::String ? static_cast<ScriptString*>(object)
                                                                        : nullptr;
}
