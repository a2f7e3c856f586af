/*
 * Console::logf and Console::log each add one whole diagnostic line to a ConsoleCapture, even a
 * 600-character one, while print output is joined into a single text of its own.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Console.h"

namespace {

TEST(Console, CaptureSeesDiagnosticsAndScriptOutputApart) {
    platform::ConsoleCapture capture;
    platform::Console::logf("error: %s %d", "page", 7);
    platform::Console::log(std::string(600, 'x'));  // longer than the formatting buffer
    platform::Console::print("hello");
    platform::Console::print(" world\n");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "error: page 7");
    EXPECT_EQ(capture.lines()[1].size(), 600u);
    EXPECT_EQ(capture.printed(), "hello world\n");
}

}  // namespace
