// Every row of the native binding table called through the real dispatch on a marked stack,
// with default arguments (ints -1, longs 0, references null, a null receiver): a bound row
// takes exactly its descriptor's arguments and leaves one value of its result's kind or
// none; a row not built yet takes nothing. A row whose binding unbalances the stack fails.
#include <gtest/gtest.h>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/api/ApiMachine.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tests/fixtures/PageBuilder.h"

namespace {

class NativeRows : public fixtures::ResTest {
  protected:
    void SetUp() override {
        ResTest::SetUp();
        screen_ = fixtures::startApiMachine();
    }
    void TearDown() override {
        fixtures::stopApiMachine();
        ResTest::TearDown();
    }

    std::shared_ptr<Graphics> screen_;
    platform::ConsoleCapture console_;
};

bool isMarker(const NativeMethodRow& row) {
    return row.descriptor == NativeBindingTable::kAnyDescriptor ||
           row.descriptor == NativeBindingTable::kAnyOtherDescriptorReported;
}

StackKind kindOf(char result) {
    if (result == 'J') return StackKind::Long;
    if (result == 'L' || result == '[') return StackKind::Reference;
    return StackKind::Int;
}

TEST_F(NativeRows, EveryRowTakesItsArgumentsAndLeavesOneResultOfItsKind) {
    constexpr int32_t kMarker = 0x5EED;
    PageBuilder page("scriptPages/NativeRowWalk");
    std::vector<std::pair<const NativeMethodRow*, uint16_t>> refs;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        // Rows of any descriptor are handlers, run by the String tests; init starts the
        // loader thread (the resource API's own tests run it); exit ends the process (its
        // own death test runs it); initializeKX starts the SDK on a thread of its own (the
        // bridge's tests run it).
        if (isMarker(row) || row.code == 351 || row.code == 475 || row.code == 1101) continue;
        refs.emplace_back(&row, page.methodRef(row.className, row.name, row.descriptor));
    }
    PageRunner runner(page.className());
    OvDataInputStream in(platform::makeBytes(page.build()));
    ASSERT_TRUE(runner.parseClassFile(page.className(), &in));

    int built = 0;
    for (auto [row, index] : refs) {
        SCOPED_TRACE(std::to_string(row->code) + " " + std::string(row->className) + "." +
                     std::string(row->name) + std::string(row->descriptor));
        OperandStack& st = PageRunner::stack();
        ASSERT_EQ(st.top(), 0);
        PageRunner::pushInt(kMarker);
        const bool receiver = row->code >= 21 && row->code <= 55;
        if (receiver) PageRunner::push(nullptr);
        const int32_t taken = fixtures::pushDefaultArguments(row->descriptor) + (receiver ? 1 : 0);

        runner.invokeOutMethod(receiver, index);

        // String rows are the engine's own; codes from 901 always go through an argument array.
        const bool bound = row->code <= 55 || row->code >= 901 || NativeBindings::find(row->code);
        if (!bound) {
            EXPECT_EQ(st.top(), 1 + taken) << "a row not built yet takes nothing";
            while (st.top() > 1)
                PageRunner::pop();
        } else {
            ++built;
            const char result = row->descriptor[row->descriptor.find(')') + 1];
            ASSERT_EQ(st.top(), result == 'V' ? 1 : 2);
            if (result != 'V') {
                EXPECT_EQ(st.at(2).kind, kindOf(result));
                PageRunner::pop();
            }
        }
        EXPECT_EQ(PageRunner::popInt(), kMarker);
    }
    EXPECT_GT(built, 100);
}

// Every row an API class answers (codes from 101) is built: none reports "not built yet".
TEST_F(NativeRows, EveryApiRowIsBuilt) {
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        if (isMarker(row) || row.code < 101) continue;
        EXPECT_NE(NativeBindings::find(row.code), nullptr)
            << row.code << " " << row.className << "." << row.name << row.descriptor;
    }
}

}  // namespace
