/*
 * Appends big-endian values, most significant byte first, to one shared byte buffer. buffer() is
 * the single way in, and it makes a new buffer when close has dropped the old one, so writes after
 * close and toByteArray never see null.
 */
#include "classes/engine/core/OvDataOutputStream.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

namespace {
constexpr size_t kMaxUtfBytes = 0xFFFF;
}

OvDataOutputStream::OvDataOutputStream() : datas(platform::makeBytes()) {}

platform::Bytes& OvDataOutputStream::buffer() {
    if (!datas) datas = platform::makeBytes();
    return *datas;
}

void OvDataOutputStream::writeBigEndian(uint64_t value, int count) {
    auto& out = buffer();
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) {
        // Shifting takes each byte from the top: writeShort(0x1234) appends 0x12 then 0x34, and
        // writeByte(-1) appends 0xFF.
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void OvDataOutputStream::writeBoolean(int8_t value) { writeBigEndian(static_cast<uint8_t>(value), 1); }

void OvDataOutputStream::writeByte(int32_t value) { writeBigEndian(static_cast<uint32_t>(value), 1); }

void OvDataOutputStream::writeShort(int32_t value) { writeBigEndian(static_cast<uint32_t>(value), 2); }

void OvDataOutputStream::writeInt(int32_t value) { writeBigEndian(static_cast<uint32_t>(value), 4); }

void OvDataOutputStream::writeLong(int64_t value) { writeBigEndian(static_cast<uint64_t>(value), 8); }

void OvDataOutputStream::writeUTF(std::u16string_view text) {
    if (platform::utf8Length(text) > kMaxUtfBytes) {
        const size_t kept = platform::utf16PrefixFittingUtf8(text, kMaxUtfBytes);
        platform::Console::logf("OvDataOutputStream writeUTF: string of %zu characters cut to %zu to fit 65535 bytes",
                                text.size(), kept);
        text = text.substr(0, kept);
    }
    const std::string utf8 = platform::utf8FromUtf16(text);
    // After the cut the UTF-8 size is at most 65535, so it fits the 2-byte count.
    writeBigEndian(utf8.size(), 2);
    buffer().insert(buffer().end(), utf8.begin(), utf8.end());
}

void OvDataOutputStream::write(const platform::Bytes& data) {
    auto& out = buffer();
    if (&data == &out) {
        // A stream written into itself: copy first, the insert would reallocate under us.
        const platform::Bytes copy(data);
        out.insert(out.end(), copy.begin(), copy.end());
        return;
    }
    out.insert(out.end(), data.begin(), data.end());
}

platform::BytesPtr OvDataOutputStream::toByteArray() {
    // Called for its effect: after close this makes a fresh empty buffer to hand out.
    buffer();
    return datas;
}

// Anyone holding the buffer from toByteArray keeps it; this stream only stops writing to it.
void OvDataOutputStream::close() { datas.reset(); }
