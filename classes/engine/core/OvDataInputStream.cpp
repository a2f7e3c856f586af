/*
 * Reads big-endian values from a shared byte buffer, with a read position that only moves forward.
 * Each fixed-size read goes through readBigEndian and take, which copy what is left and zero-fill
 * the rest, so a short buffer gives zeros and sets the overrun flag. readUTF and readToData check
 * their own counts. A reader over null data, an oversize buffer or a closed stream has length 0,
 * so every read then acts as one past the end.
 */
#include "classes/engine/core/OvDataInputStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

std::unique_ptr<OvDataInputStream> OvDataInputStream::initWithData(platform::ConstBytesPtr data) {
    // Null data gives no reader at all, while the constructor given null builds an empty one.
    if (!data) return nullptr;
    return std::make_unique<OvDataInputStream>(std::move(data));
}

std::unique_ptr<OvDataInputStream> OvDataInputStream::initWithFile(const std::string& path,
                                                                   platform::FileKind kind,
                                                                   platform::FileProblem* problem) {
    auto data = platform::makeBytes();
    platform::FileProblem unread;
    // The problem is filled only on failure, and only when the caller gave somewhere to put it.
    if (!platform::readWholeFile(path, kind, *data, unread)) {
        if (problem) *problem = std::move(unread);
        return nullptr;
    }
    return std::make_unique<OvDataInputStream>(std::move(data));
}

OvDataInputStream::OvDataInputStream(platform::ConstBytesPtr data) : datas(std::move(data)) {
    if (!datas) return;
    if (datas->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        // Lengths are 32-bit in every format; a larger buffer is read as empty.
        platform::Console::logf("OvDataInputStream: data of %zu bytes is too large", datas->size());
        datas.reset();
        return;
    }
    bytes = datas->data();
    length = static_cast<int32_t>(datas->size());
}

void OvDataInputStream::take(uint8_t* out, int32_t n) {
    // Present is what can really be copied: with 3 bytes left and n = 4 it copies 3, zeroes out[3]
    // and sets overrun, and the position ends at the end, not past it.
    const int32_t present = std::clamp(available(), 0, n);
    if (present > 0) std::memcpy(out, bytes + readLength, static_cast<size_t>(present));
    if (present < n) {
        std::memset(out + present, 0, static_cast<size_t>(n - present));
        overrun_ = true;
    }
    readLength += present;
}

uint64_t OvDataInputStream::readBigEndian(int32_t n) {
    uint8_t buffer[8];
    take(buffer, n);
    uint64_t value = 0;
    // The first byte is the most significant: 0x01 0x02 gives 258, and readShort then narrows
    // 0xFFFF to -1.
    for (int32_t i = 0; i < n; ++i) value = (value << 8) | buffer[i];
    return value;
}

int8_t OvDataInputStream::readBoolean() { return readByte(); }

int8_t OvDataInputStream::readByte() { return static_cast<int8_t>(readBigEndian(1)); }

int OvDataInputStream::read() { return static_cast<int>(readBigEndian(1)); }

int16_t OvDataInputStream::readShort() { return static_cast<int16_t>(readBigEndian(2)); }

int32_t OvDataInputStream::readInt() { return static_cast<int32_t>(readBigEndian(4)); }

int64_t OvDataInputStream::readLong() { return static_cast<int64_t>(readBigEndian(8)); }

std::optional<std::u16string> OvDataInputStream::readUTF() {
    if (available() < 2) {
        overrun_ = true;
        // A failed string read leaves the position at the end, so later reads also act as past the
        // end.
        readLength = length;
        return std::nullopt;
    }
    const auto count = static_cast<int32_t>(readBigEndian(2));
    if (count > available()) {
        overrun_ = true;
        readLength = length;
        return std::nullopt;
    }
    std::string_view utf8(reinterpret_cast<const char*>(bytes + readLength), static_cast<size_t>(count));
    // The bytes are consumed before decoding, so invalid UTF-8 still moves the position past them.
    readLength += count;
    return platform::utf16FromUtf8(utf8);
}

platform::BytesPtr OvDataInputStream::readToData(int32_t n) {
    auto out = platform::makeBytes();
    if (n < 0) {
        // A negative count reads nothing and leaves the position alone, but still counts as an
        // overrun.
        overrun_ = true;
        return out;
    }
    const int32_t present = std::min(available(), n);
    if (present < n) overrun_ = true;
    if (present > 0) {
        out->assign(bytes + readLength, bytes + readLength + present);
        readLength += present;
    }
    return out;
}

platform::BytesPtr OvDataInputStream::dis2ByteArray() { return readToData(available()); }

void OvDataInputStream::close() {
    datas.reset();
    bytes = nullptr;
    length = 0;
    readLength = 0;
}
