/*
 * Checks the big-endian binary reader and writer. Each test builds an OvDataInputStream over a
 * byte vector through readerOver, or writes through an OvDataOutputStream and takes its buffer,
 * then compares the values, the position and the overrun flag. A read past the end is expected to
 * yield zeros, stop the position at the end and set a flag that later reads keep. Strings are a
 * two-byte byte count followed by UTF-8, and the writer cuts text that is too long at a whole
 * character. The last test writes one value of each kind and reads them back in the same order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/core/OvDataOutputStream.h"
#include "platform/foundation/Console.h"

namespace {

using platform::Bytes;

// Each caller gets a fresh stream over its own copy of the bytes, so the position starts at zero
// for every case.
OvDataInputStream readerOver(Bytes bytes) { return OvDataInputStream(platform::makeBytes(std::move(bytes))); }

// One table row. The read lambda picks the method to call, and positionAfter and overrun give the
// stream state expected after that single call.
struct ReadCase {
    const char* name;
    Bytes input;
    std::function<int64_t(OvDataInputStream&)> read;
    int64_t expected;
    int32_t positionAfter;
    bool overrun;
};

TEST(OvDataInputStream, ReadsBigEndianValues) {
    // The int row shows the byte order: 0x80000001 read as a signed 32-bit value is INT32_MIN + 1.
    // In the short int row, 0x12 0x34 gets two zero bytes appended, which gives 0x12340000.
    const ReadCase cases[] = {
        {"short FF FE is -2", {0xFF, 0xFE}, [](auto& s) { return s.readShort(); }, -2, 2, false},
        {"unsigned byte FF is 255", {0xFF, 0xFE}, [](auto& s) { return s.read(); }, 255, 1, false},
        {"signed byte FF is -1", {0xFF}, [](auto& s) { return s.readByte(); }, -1, 1, false},
        {"boolean is the raw byte", {0x02}, [](auto& s) { return s.readBoolean(); }, 2, 1, false},
        {"int", {0x80, 0x00, 0x00, 0x01}, [](auto& s) { return s.readInt(); }, INT32_MIN + 1, 4, false},
        {"long is 2^32 + 2", {0, 0, 0, 1, 0, 0, 0, 2}, [](auto& s) { return s.readLong(); }, (1LL << 32) + 2, 8,
         false},
        {"long -1", Bytes(8, 0xFF), [](auto& s) { return s.readLong(); }, -1, 8, false},
        // Past the end: missing bytes read as zero, the position stops at the end.
        {"int with two bytes left", {0x12, 0x34}, [](auto& s) { return s.readInt(); }, 0x12340000, 2, true},
        {"byte from empty data", {}, [](auto& s) { return s.readByte(); }, 0, 0, true},
        {"long from three bytes", {1, 2, 3}, [](auto& s) { return s.readLong(); }, 0x0102030000000000LL, 3, true},
    };
    // Every row builds its own stream, so an overrun flag set by one row cannot leak into the
    // next.
    for (const auto& c : cases) {
        // Tags any failure with the row's name, because all rows share the same three
        // expectations.
        SCOPED_TRACE(c.name);
        auto stream = readerOver(c.input);
        EXPECT_EQ(c.read(stream), c.expected);
        EXPECT_EQ(stream.position(), c.positionAfter);
        EXPECT_EQ(stream.overrun(), c.overrun);
    }
}

// The short gets 0x01 plus one zero byte, so it reads 0x0100. The next read returns 0 without
// moving the position or clearing the flag.
TEST(OvDataInputStream, OverrunIsStickyAndReadsStayAtTheEnd) {
    auto stream = readerOver({0x01});
    EXPECT_EQ(stream.readShort(), 0x0100);
    EXPECT_TRUE(stream.overrun());
    EXPECT_EQ(stream.readInt(), 0);
    EXPECT_EQ(stream.available(), 0);
    EXPECT_EQ(stream.position(), 1);
    EXPECT_TRUE(stream.overrun());
}

// expected is nullopt where readUTF should fail. positionAfter shows that the declared count is
// still consumed in that case.
struct UtfCase {
    const char* name;
    Bytes input;
    std::optional<std::u16string> expected;
    int32_t positionAfter;
    bool overrun;
};

TEST(OvDataInputStream, ReadsUtfStrings) {
    // The invalid row declares two bytes, so reading stops at position 4 and the trailing 0x41 is
    // left unread. The last row holds only one of the two count bytes, so it overruns at position
    // 1.
    const UtfCase cases[] = {
        {"empty string consumes the count", {0x00, 0x00, 0x41}, u"", 2, false},
        {"ascii", {0x00, 0x02, 'h', 'i'}, u"hi", 4, false},
        {"chinese", {0x00, 0x06, 0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}, u"中文", 8, false},
        {"supplementary character", {0x00, 0x04, 0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", 6, false},
        {"invalid bytes are consumed and give nothing", {0x00, 0x02, 0xFF, 0xFE, 0x41}, std::nullopt, 4, false},
        {"overlong form is invalid", {0x00, 0x02, 0xC0, 0x80}, std::nullopt, 4, false},
        {"count past the end", {0x00, 0x05, 'a', 'b'}, std::nullopt, 4, true},
        {"count cut short", {0x00}, std::nullopt, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = readerOver(c.input);
        EXPECT_EQ(stream.readUTF(), c.expected);
        EXPECT_EQ(stream.position(), c.positionAfter);
        EXPECT_EQ(stream.overrun(), c.overrun);
    }
}

TEST(OvDataInputStream, CopiesSubRanges) {
    // readToData(n) copies the next n bytes and moves past them, and dis2ByteArray copies whatever
    // is left. A request at the end, a negative count or a count larger than what remains each set
    // overrun. A negative count moves nothing, and a count that is too large still returns the
    // bytes that exist.
    auto stream = readerOver({1, 2, 3, 4, 5});
    EXPECT_EQ(*stream.readToData(2), (Bytes{1, 2}));
    EXPECT_EQ(stream.available(), 3);
    EXPECT_EQ(*stream.dis2ByteArray(), (Bytes{3, 4, 5}));
    EXPECT_EQ(stream.available(), 0);
    EXPECT_FALSE(stream.overrun());

    EXPECT_TRUE(stream.readToData(1)->empty());
    EXPECT_TRUE(stream.overrun());

    auto negative = readerOver({1, 2});
    EXPECT_TRUE(negative.readToData(-1)->empty());
    EXPECT_EQ(negative.available(), 2);
    EXPECT_TRUE(negative.overrun());

    auto shortData = readerOver({1, 2});
    EXPECT_EQ(*shortData.readToData(5), (Bytes{1, 2}));
    EXPECT_TRUE(shortData.overrun());
}

TEST(OvDataInputStream, MadeOverDataOrFile) {
    EXPECT_EQ(OvDataInputStream::initWithData(nullptr), nullptr);
    EXPECT_EQ(OvDataInputStream::initWithFile("/nonexistent/file.dat", platform::FileKind::bundleData),
              nullptr);

    // The process id in the name keeps parallel runs from sharing a file. The file is removed
    // before any read, and the reads are still expected to succeed.
    const auto path = std::filesystem::temp_directory_path() / ("ov_stream_" + std::to_string(::getpid()));
    {
        std::ofstream file(path, std::ios::binary);
        // The literal is split so that the hex escape \x03 does not swallow the hex digits a, b
        // and c. The explicit length of 5 keeps the leading zero byte.
        file.write("\x00\x03" "abc", 5);
    }
    auto stream = OvDataInputStream::initWithFile(path.string(), platform::FileKind::bundleData);
    std::filesystem::remove(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getLength(), 5);
    EXPECT_EQ(stream->readUTF(), u"abc");

    // After close the stream behaves as empty: reads return zero and nothing is available.
    stream->close();
    EXPECT_EQ(stream->readInt(), 0);
    EXPECT_EQ(stream->available(), 0);
}

// Runs one write lambda on a fresh stream and copies its buffer out, so each case starts from
// empty output.
Bytes written(const std::function<void(OvDataOutputStream&)>& write) {
    OvDataOutputStream stream;
    write(stream);
    return *stream.toByteArray();
}

TEST(OvDataOutputStream, WritesBigEndianValues) {
    struct Case {
        const char* name;
        std::function<void(OvDataOutputStream&)> write;
        Bytes expected;
    };
    // The writer keeps only the low bits: 0x1FF as a byte becomes 0xFF, and 0x12345 as a short
    // becomes 0x2345. writeUTF puts the UTF-8 byte count first, which is 9 for three three-byte
    // characters.
    const Case cases[] = {
        {"boolean 2 is not normalised", [](auto& s) { s.writeBoolean(2); }, {0x02}},
        {"byte keeps the low 8 bits", [](auto& s) { s.writeByte(0x1FF); }, {0xFF}},
        {"short keeps the low 16 bits", [](auto& s) { s.writeShort(0x12345); }, {0x23, 0x45}},
        {"int", [](auto& s) { s.writeInt(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"long", [](auto& s) { s.writeLong((1LL << 32) + 2); }, {0, 0, 0, 1, 0, 0, 0, 2}},
        {"three chinese characters", [](auto& s) { s.writeUTF(u"中文字"); },
         {0x00, 0x09, 0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87, 0xE5, 0xAD, 0x97}},
        {"empty string", [](auto& s) { s.writeUTF(u""); }, {0x00, 0x00}},
        {"raw data", [](auto& s) { s.write(Bytes{7, 8}); }, {7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.write), c.expected);
    }
}

// toByteArray hands out the buffer that is still being written, so later writes show through it.
// close gives the stream a fresh buffer and leaves the one handed out as it was.
TEST(OvDataOutputStream, ToByteArrayIsTheLiveBuffer) {
    OvDataOutputStream stream;
    stream.writeByte(1);
    auto buffer = stream.toByteArray();
    stream.writeByte(2);
    EXPECT_EQ(*buffer, (Bytes{1, 2}));

    // The appended data is the buffer's state before the append, so it grows once, to four bytes.
    stream.write(*buffer);  // written into itself
    EXPECT_EQ(*buffer, (Bytes{1, 2, 1, 2}));

    stream.close();
    stream.writeByte(3);
    EXPECT_EQ(*stream.toByteArray(), (Bytes{3}));
    EXPECT_EQ(*buffer, (Bytes{1, 2, 1, 2}));
}

TEST(OvDataOutputStream, LongUtfIsCutAtAWholeCharacterAndLogged) {
    // Captures console output so the test can check that cutting the string was reported.
    platform::ConsoleCapture console;
    // 21846 three-byte characters make 65538 bytes: 21845 of them (65535 bytes) fit.
    const std::u16string text(21846, u'中');
    OvDataOutputStream stream;
    stream.writeUTF(text);
    auto bytes = stream.toByteArray();
    // The count bytes FF FF are 65535, the largest value two bytes can hold.
    ASSERT_EQ(bytes->size(), 2u + 65535u);
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xFF);
    EXPECT_TRUE(console.contains("writeUTF"));

    // A surrogate pair is never split: 16383 pairs (65532 bytes) plus one more pair would be 65536.
    std::u16string pairs;
    for (int i = 0; i < 16384; ++i) pairs += u"\U0001F600";
    OvDataOutputStream second;
    second.writeUTF(pairs);
    auto reread = readerOver(*second.toByteArray());
    auto back = reread.readUTF();
    ASSERT_TRUE(back.has_value());
    // Reading back gives 16383 characters of two UTF-16 units each, so no lone half of a pair is
    // left behind.
    EXPECT_EQ(back->size(), 16383u * 2);
}

// Reading in the written order must end with nothing available and no overrun, so the reader
// consumes exactly what the writer produced.
TEST(ByteStreams, RoundTrip) {
    OvDataOutputStream out;
    out.writeBoolean(1);
    out.writeByte(-5);
    out.writeShort(-300);
    out.writeInt(123456789);
    out.writeLong(-9876543210LL);
    out.writeUTF(u"mixed 中 \U0001F600");
    auto in = readerOver(*out.toByteArray());
    EXPECT_EQ(in.readBoolean(), 1);
    EXPECT_EQ(in.readByte(), -5);
    EXPECT_EQ(in.readShort(), -300);
    EXPECT_EQ(in.readInt(), 123456789);
    EXPECT_EQ(in.readLong(), -9876543210LL);
    EXPECT_EQ(in.readUTF(), u"mixed 中 \U0001F600");
    EXPECT_EQ(in.available(), 0);
    EXPECT_FALSE(in.overrun());
}

}  // namespace
