// NSBaseArray: the typed array that scripts and the engine exchange.
//
// Element types: 1 byte (also boolean), 2 short, 3 int, 4 long, 5 string, 6 object.
// An array of dimension 2 or more holds nested arrays of one dimension less. Storage
// is made on first access. A data-backed byte array reads and writes the shared
// buffer it wraps, so bytes read from a file or stream are not copied.
//
// Indexes outside the array read 0 or null and writes there are ignored, with a
// rate-limited message: a stray index never touches memory outside the storage.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/engine/vm/ScriptObject.h"
#include "platform/foundation/Bytes.h"

class ScriptString;

class NSBaseArray : public ScriptObject {
  public:
    enum Type : int32_t { Byte = 1, Short = 2, Int = 3, Long = 4, String = 5, Object = 6 };

    // A negative length makes an empty array.
    static Ref<NSBaseArray> initWithInfo(int32_t type, int32_t length, int32_t dimension = 1);
    static Ref<NSBaseArray> initWithData(int32_t type, platform::BytesPtr data);

    // Drops all storage and elements and wraps data instead.
    void resetWithData(int32_t type, platform::BytesPtr data);

    int32_t getLength() const;
    int32_t getType() const { return type_; }
    int32_t getDimension() const { return dimension_; }

    // Always inlined: the interpreter's array instructions are made of these fast paths.
    [[gnu::always_inline]] int32_t getIntegerValue(int32_t index) {
        if (fastInts_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_))
            return fastInts_[index];
        if (fastBytes_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_))
            return fastBytes_[index];
        return getIntegerValueSlow(index);
    }
    [[gnu::always_inline]] void setValue(int32_t index, int32_t value) {
        if (fastInts_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_)) {
            fastInts_[index] = value;
        } else if (fastBytes_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_)) {
            fastBytes_[index] = static_cast<int8_t>(value);
        } else {
            setValueSlow(index, value);
        }
    }
    // The same for an instruction that names a byte array (baload, bastore): the byte
    // array's fast path first, then every other case as above.
    [[gnu::always_inline]] int32_t getByteElement(int32_t index) {
        if (fastBytes_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_))
            return fastBytes_[index];
        return getIntegerValueSlow(index);
    }
    [[gnu::always_inline]] void setByteElement(int32_t index, int32_t value) {
        if (fastBytes_ && static_cast<uint32_t>(index) < static_cast<uint32_t>(length_))
            fastBytes_[index] = static_cast<int8_t>(value);
        else
            setValueSlow(index, value);
    }
    int64_t getLongValue(int32_t index);
    void setValue(int32_t index, int64_t value);
    ScriptString* getStringValue(int32_t index);
    void setStringValue(int32_t index, ScriptObject* value);
    ScriptObject* getObjValue(int32_t index);
    void setObjValue(int32_t index, ScriptObject* value);
    NSBaseArray* getArrayValue(int32_t index);
    void setArrayValue(int32_t index, ScriptObject* value);

    // The bytes of a byte array: the wrapped buffer itself when data-backed, else a
    // copy of the elements. Null for reference arrays.
    platform::BytesPtr getData();

    bool isDataBacked() const { return data_ != nullptr; }

  private:
    NSBaseArray(int32_t type, int32_t length, int32_t dimension);
    void ensureStorage();
    int32_t getIntegerValueSlow(int32_t index);
    void setValueSlow(int32_t index, int32_t value);
    bool inRange(int32_t index);
    bool holdsReferences() const { return dimension_ > 1 || type_ == String || type_ == Object; }
    ScriptObject* referenceAt(int32_t index);
    void storeReference(int32_t index, ScriptObject* value);

    int32_t type_;
    int32_t length_;
    int32_t dimension_;
    bool isInitBytes_ = false;
    platform::BytesPtr data_;
    std::vector<int8_t> bs_;
    std::vector<int16_t> ss_;
    std::vector<int32_t> is_;
    std::vector<int64_t> ls_;
    std::vector<Ref<ScriptObject>> refs_;  // strings, objects or nested arrays
    // The storage of a plain int or byte array once made, for the interpreter's fast path.
    int32_t* fastInts_ = nullptr;
    int8_t* fastBytes_ = nullptr;
};

inline NSBaseArray* asArray(ScriptObject* object) {
    return object && object->objectKind() == ScriptObject::Kind::Array ? static_cast<NSBaseArray*>(object)
                                                                       : nullptr;
}
