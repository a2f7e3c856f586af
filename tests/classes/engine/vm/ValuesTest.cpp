// Script values: typed arrays, the operand stack and copy-on-write strings.
#include <gtest/gtest.h>

#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/OperandStack.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {

// Each case stores one value at index 1 and reads it back through the integer view, while index 0
// must stay 0. Byte keeps the low eight bits as a signed value: 300 is 256 + 44, so it reads 44,
// and 0xFF reads -1. Short keeps sixteen bits: 70000 − 65536 = 4464. An integer read of a Long or
// String array gives 0 whatever was stored.
TEST(NSBaseArray, StoresAreNarrowedToTheElementWidth) {
    struct Case {
        int32_t type;
        int32_t stored;
        int32_t read;
    } cases[] = {
        {NSBaseArray::Byte, 300, 44}, {NSBaseArray::Byte, 0xFF, -1}, {NSBaseArray::Short, 70000, 4464},
        {NSBaseArray::Int, -7, -7},   {NSBaseArray::Long, 5, 0},     {NSBaseArray::String, 5, 0},
    };
    for (const Case& c : cases) {
        auto array = NSBaseArray::initWithInfo(c.type, 2);
        array->setValue(1, c.stored);
        EXPECT_EQ(array->getIntegerValue(1), c.read) << "type " << c.type << " stored " << c.stored;
        EXPECT_EQ(array->getIntegerValue(0), 0);
    }
}

// Twenty writes at indexes 3 through 22 all fall outside a three-element array. The message must
// name the length, yet fewer than ten console lines may appear, so repeated faults are throttled.
// Reads at -1 and at the length give 0. The Long and String arrays behave alike, the String one
// reading null.
TEST(NSBaseArray, IndexesOutsideReadZeroAndIgnoreWritesWithARateLimitedMessage) {
    platform::ConsoleCapture console;
    auto ints = NSBaseArray::initWithInfo(NSBaseArray::Int, 3);
    for (int i = 0; i < 20; ++i)
        ints->setValue(3 + i, 9);
    EXPECT_EQ(ints->getIntegerValue(-1), 0);
    EXPECT_EQ(ints->getIntegerValue(3), 0);
    auto longs = NSBaseArray::initWithInfo(NSBaseArray::Long, 1);
    longs->setValue(1, int64_t{5});
    EXPECT_EQ(longs->getLongValue(1), 0);
    auto strings = NSBaseArray::initWithInfo(NSBaseArray::String, 1);
    strings->setStringValue(7, ScriptString::make(u"x").get());
    EXPECT_EQ(strings->getStringValue(7), nullptr);
    EXPECT_TRUE(console.contains("outside length 3"));
    EXPECT_LT(console.lines().size(), 10u) << "repeated faults are not each reported";
}

// A negative length is clamped to an empty array rather than failing.
TEST(NSBaseArray, NegativeLengthMakesAnEmptyArray) {
    auto array = NSBaseArray::initWithInfo(NSBaseArray::Int, -5);
    EXPECT_EQ(array->getLength(), 0);
}

// initWithData wraps the caller's buffer, so a write through the array changes byte 0 of that
// buffer. resetWithData moves a plain array onto another buffer and takes its length from it, here
// 3.
TEST(NSBaseArray, DataBackedArraySharesItsBufferAndFollowsAReset) {
    auto bytes = platform::makeBytes({1, 2, 0xFF});
    auto array = NSBaseArray::initWithData(NSBaseArray::Byte, bytes);
    EXPECT_EQ(array->getData(), bytes) << "the very buffer, not a copy";
    EXPECT_EQ(array->getIntegerValue(2), -1);
    array->setValue(0, 7);
    EXPECT_EQ((*bytes)[0], 7);

    auto plain = NSBaseArray::initWithInfo(NSBaseArray::Byte, 4);
    EXPECT_EQ(plain->getIntegerValue(3), 0);
    auto other = platform::makeBytes({9, 8, 7});
    plain->resetWithData(NSBaseArray::Byte, other);
    EXPECT_EQ(plain->getLength(), 3);
    EXPECT_EQ(plain->getIntegerValue(1), 8);
    EXPECT_EQ(plain->getData(), other);

    // A wrapped buffer shortened by its other owner never reads past its end.
    other->resize(1);
    // The length follows the buffer's current size. Once the other owner shrinks it to one byte,
    // index 2 reads 0 instead of reading past the end.
    EXPECT_EQ(plain->getLength(), 1);
    EXPECT_EQ(plain->getIntegerValue(2), 0);
}

// The third argument makes an array whose elements are arrays. The inner array is stored inside a
// scope and read after its local handle is gone, so setArrayValue must keep its own reference.
TEST(NSBaseArray, NestedArraysAndReferenceElementsAreOwned) {
    auto outer = NSBaseArray::initWithInfo(NSBaseArray::Int, 2, 2);
    EXPECT_EQ(outer->getArrayValue(0), nullptr) << "null until stored";
    {
        auto inner = NSBaseArray::initWithInfo(NSBaseArray::Int, 3);
        inner->setValue(2, 42);
        outer->setArrayValue(1, inner.get());
    }
    ASSERT_NE(outer->getArrayValue(1), nullptr);
    EXPECT_EQ(outer->getArrayValue(1)->getIntegerValue(2), 42);
    EXPECT_EQ(outer->getIntegerValue(0), 0) << "no integer view of a nested array";
    EXPECT_EQ(outer->getData(), nullptr);
}

// Top starts at 0 and the first push lands at entry 1. Each pop checks the slot's kind, and a
// mismatch (object as int, int as object, long as int, int as long) gives 0 or null. Every pop
// still removes its entry, which is why top ends at 0.
TEST(OperandStack, FirstPushWritesEntryOneAndPopsOfTheWrongKindGiveZeroOrNull) {
    OperandStack st;
    auto s = ScriptString::make(u"a");
    st.push(s.get());
    EXPECT_EQ(st.top(), 1);
    EXPECT_EQ(st.popInt(), 0) << "never the reference's bits";
    // A count back at 1 means the stack held a reference while the string was on it and dropped it
    // on a mismatched pop.
    EXPECT_EQ(s->refCount(), 1u) << "the popped reference was released";
    st.pushInt(5);
    EXPECT_EQ(st.popObj().get(), nullptr);
    st.pushLong(1LL << 40);
    EXPECT_EQ(st.popInt(), 0);
    st.pushInt(3);
    EXPECT_EQ(st.popLong(), 0);
    EXPECT_EQ(st.top(), 0);
}

// Entry 0 is never used, so kCapacity − 1 pushes fill the stack. The next push throws and leaves
// top unchanged.
TEST(OperandStack, OverflowAndUnderflowAreScriptErrorsNotStrayWrites) {
    OperandStack st;
    EXPECT_THROW(st.pop(), ScriptError);
    EXPECT_THROW(st.popInt(), ScriptError);
    for (int i = 1; i < OperandStack::kCapacity; ++i)
        st.pushInt(i);
    EXPECT_THROW(st.pushInt(0), ScriptError);
    EXPECT_EQ(st.top(), OperandStack::kCapacity - 1);
    st.resetTo(0);
    EXPECT_EQ(st.top(), 0);
}

// snapshot freezes the builder's contents as a non-builder string, so "ab" stays "ab" after the
// appends. A later snapshot sees "abc12".
TEST(ScriptString, SnapshotOfABuilderDoesNotChangeWithLaterAppends) {
    auto builder = ScriptString::makeBuilder(u"ab");
    auto snap = builder->snapshot();
    builder->append(u"c");
    builder->appendAscii("12");
    EXPECT_EQ(snap->utf8(), "ab");
    EXPECT_EQ(builder->utf8(), "abc12");
    EXPECT_FALSE(snap->isBuilder());
    auto second = builder->snapshot();
    EXPECT_TRUE(second->equals(*ScriptString::make(u"abc12")));
}

}  // namespace
