/*
 * Implements the lazily allocated typed arrays declared in NSBaseArray.h. Every slow accessor goes
 * through inRange, which first makes the storage and then checks the index against getLength, so
 * an access never touches elements that do not exist. A data-backed array reads and writes its
 * wrapped buffer, and the typed vectors stay empty. Only Byte and Int arrays publish a raw pointer
 * that the inline fast paths use. That pointer is set only when the storage is made, so the first
 * access to a new array always takes the slow path.
 */
#include "classes/engine/vm/NSBaseArray.h"

#include <algorithm>

#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {

// Out-of-range accesses can repeat every frame: report the first few, then every
// thousandth, so the console stays readable.
void reportOutOfRange(int32_t index, int32_t length) {
    // One counter for all arrays together: calls 1 to 5 are logged, then calls 1000, 2000 and so
    // on.
    static uint64_t count = 0;
    ++count;
    if (count <= 5 || count % 1000 == 0) {
        platform::Console::logf("array index %d outside length %d (%llu so far)", index, length,
                                static_cast<unsigned long long>(count));
    }
}

}  // namespace

NSBaseArray::NSBaseArray(int32_t type, int32_t length, int32_t dimension)
    : ScriptObject(Kind::Array), type_(type), length_(length < 0 ? 0 : length), dimension_(dimension) {}

Ref<NSBaseArray> NSBaseArray::initWithInfo(int32_t type, int32_t length, int32_t dimension) {
    // A dimension below 1 is raised to 1, so an array is never treated as holding nested arrays by
    // mistake.
    return Ref<NSBaseArray>(new NSBaseArray(type, length, dimension < 1 ? 1 : dimension));
}

Ref<NSBaseArray> NSBaseArray::initWithData(int32_t type, platform::BytesPtr data) {
    Ref<NSBaseArray> array(new NSBaseArray(type, 0, 1));
    array->resetWithData(type, std::move(data));
    return array;
}

void NSBaseArray::resetWithData(int32_t type, platform::BytesPtr data) {
    // The raw pointers are cleared before the vectors they point into are released, so a fast path
    // never reads freed storage.
    fastInts_ = nullptr;
    fastBytes_ = nullptr;
    bs_.clear();
    ss_.clear();
    is_.clear();
    ls_.clear();
    refs_.clear();
    type_ = type;
    dimension_ = 1;
    // A null buffer becomes an empty one, which gives an array of length 0 that is still
    // data-backed.
    data_ = data ? std::move(data) : platform::makeBytes();
    length_ = static_cast<int32_t>(data_->size());
    // Marks the storage as made, so ensureStorage never builds typed vectors next to the wrapped
    // buffer.
    isInitBytes_ = true;
}

int32_t NSBaseArray::getLength() const {
    // A wrapped buffer may have been shortened by its other owner since.
    if (data_) return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(length_), data_->size()));
    return length_;
}

void NSBaseArray::ensureStorage() {
    if (isInitBytes_) return;
    isInitBytes_ = true;
    auto n = static_cast<size_t>(length_);
    if (holdsReferences()) {
        refs_.resize(n);
        return;
    }
    switch (type_) {
        case Byte:
            bs_.assign(n, 0);
            // Only Byte and Int arrays get fast pointers. Short and Long arrays always go through
            // the slow accessors.
            fastBytes_ = bs_.data();
            break;
        case Short:
            ss_.assign(n, 0);
            break;
        case Int:
            is_.assign(n, 0);
            fastInts_ = is_.data();
            break;
        case Long:
            ls_.assign(n, 0);
            break;
        default:
            break;
    }
}

bool NSBaseArray::inRange(int32_t index) {
    ensureStorage();
    int32_t length = getLength();
    if (index >= 0 && index < length) return true;
    reportOutOfRange(index, length);
    return false;
}

int32_t NSBaseArray::getIntegerValueSlow(int32_t index) {
    if (!inRange(index)) return 0;
    auto i = static_cast<size_t>(index);
    // Reads the byte as signed: a stored 0xFF comes back as -1, the same as an element of a Byte
    // array.
    if (data_) return static_cast<int8_t>((*data_)[i]);
    if (dimension_ > 1) return 0;
    switch (type_) {
        case Byte:
            return bs_[i];
        case Short:
            return ss_[i];
        case Int:
            return is_[i];
        default:
            return 0;
    }
}

void NSBaseArray::setValueSlow(int32_t index, int32_t value) {
    if (!inRange(index)) return;
    auto i = static_cast<size_t>(index);
    if (data_) {
        (*data_)[i] = static_cast<uint8_t>(value);
        return;
    }
    if (dimension_ > 1) return;
    switch (type_) {
        case Byte:
            bs_[i] = static_cast<int8_t>(value);
            break;
        case Short:
            ss_[i] = static_cast<int16_t>(value);
            break;
        case Int:
            is_[i] = value;
            break;
        default:
            break;
    }
}

int64_t NSBaseArray::getLongValue(int32_t index) {
    // Long elements exist only in a plain Long array. Every other array reads 0 here.
    if (!inRange(index) || data_ || dimension_ > 1 || type_ != Long) return 0;
    return ls_[static_cast<size_t>(index)];
}

void NSBaseArray::setValue(int32_t index, int64_t value) {
    if (!inRange(index) || data_ || dimension_ > 1 || type_ != Long) return;
    ls_[static_cast<size_t>(index)] = value;
}

ScriptObject* NSBaseArray::referenceAt(int32_t index) {
    if (!inRange(index) || !holdsReferences()) return nullptr;
    return refs_[static_cast<size_t>(index)].get();
}

void NSBaseArray::storeReference(int32_t index, ScriptObject* value) {
    if (!inRange(index) || !holdsReferences()) return;
    refs_[static_cast<size_t>(index)] = Ref<ScriptObject>(value);
}

ScriptString* NSBaseArray::getStringValue(int32_t index) {
    if (dimension_ > 1) return nullptr;
    return asString(referenceAt(index));
}

void NSBaseArray::setStringValue(int32_t index, ScriptObject* value) {
    if (dimension_ > 1) return;
    storeReference(index, value);
}

ScriptObject* NSBaseArray::getObjValue(int32_t index) {
    if (dimension_ > 1) return nullptr;
    return referenceAt(index);
}

void NSBaseArray::setObjValue(int32_t index, ScriptObject* value) {
    if (dimension_ > 1) return;
    storeReference(index, value);
}

NSBaseArray* NSBaseArray::getArrayValue(int32_t index) {
    if (dimension_ < 2) return nullptr;
    return asArray(referenceAt(index));
}

void NSBaseArray::setArrayValue(int32_t index, ScriptObject* value) {
    if (dimension_ < 2) return;
    storeReference(index, value);
}

platform::BytesPtr NSBaseArray::getData() {
    if (data_) return data_;
    if (holdsReferences() || type_ != Byte) return nullptr;
    // Makes the storage first, so an array that was never accessed still gives length_ zero bytes.
    // The result is a copy, and writes to it do not reach the array.
    ensureStorage();
    auto bytes = platform::makeBytes();
    bytes->reserve(bs_.size());
    for (int8_t b : bs_)
        bytes->push_back(static_cast<uint8_t>(b));
    return bytes;
}
