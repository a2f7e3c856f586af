// OvDataInputStream: the big-endian reader every engine data format is read through
// (script pages, resource files, image, sprite and map bodies, the script's streams).
//
// Reads past the end never touch memory outside the buffer: the missing bytes read as
// zero, the position stays at the end, and the sticky overrun flag is set so that a
// parser can tell a damaged file from a good one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/RegularFile.h"

class OvDataInputStream {
public:
    // A reader over data, at position 0. Null data gives no reader.
    static std::unique_ptr<OvDataInputStream> initWithData(platform::ConstBytesPtr data);
    // A reader over the whole file, read into memory (RegularFile.h: a regular file within its
    // kind's cap). A file that cannot be read gives no reader, and the problem when asked.
    static std::unique_ptr<OvDataInputStream> initWithFile(const std::string& path, platform::FileKind kind,
                                                           platform::FileProblem* problem = nullptr);

    explicit OvDataInputStream(platform::ConstBytesPtr data);

    int8_t readBoolean();  // the raw byte; callers treat non-zero as true
    int8_t readByte();
    int read();  // unsigned byte 0..255
    int16_t readShort();
    int32_t readInt();
    int64_t readLong();

    // An unsigned 16-bit byte count, then that many bytes of UTF-8. Bytes that are
    // not valid UTF-8 are consumed and give nullopt, as does a count past the end.
    std::optional<std::u16string> readUTF();

    // The next n bytes as a new buffer (a copy); fewer when the data ends first.
    platform::BytesPtr readToData(int32_t n);
    // The unread rest.
    platform::BytesPtr dis2ByteArray();

    int32_t available() const { return length - readLength; }
    int32_t getLength() const { return length; }
    int32_t position() const { return readLength; }
    // True once any read has run past the end of the data.
    bool overrun() const { return overrun_; }

    // Releases the data; later reads behave as reads past the end.
    void close();

private:
    // Consumes up to n bytes into out (zero-filling what is missing).
    void take(uint8_t* out, int32_t n);
    uint64_t readBigEndian(int32_t n);

    platform::ConstBytesPtr datas;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    int32_t readLength = 0;
    bool overrun_ = false;
};
