// OvDataOutputStream: the big-endian writer into a growing buffer, the counterpart of
// OvDataInputStream. toByteArray hands out the live buffer, so later writes show in it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/foundation/Bytes.h"

class OvDataOutputStream {
public:
    OvDataOutputStream();

    void writeBoolean(int8_t value);  // the byte as given, not normalised to 0 or 1
    void writeByte(int32_t value);    // low 8 bits
    void writeShort(int32_t value);   // low 16 bits
    void writeInt(int32_t value);
    void writeLong(int64_t value);
    // A 16-bit UTF-8 byte count, then the bytes. Text whose UTF-8 form exceeds 65535
    // bytes is cut to the longest prefix of whole characters that fits, and logged.
    void writeUTF(std::u16string_view text);
    void write(const platform::Bytes& data);

    // The buffer itself, not a copy.
    platform::BytesPtr toByteArray();
    // Lets go of the buffer; a later write starts a new one.
    void close();

private:
    platform::Bytes& buffer();
    void writeBigEndian(uint64_t value, int count);

    platform::BytesPtr datas;
};
