// Opening addresses on the desktop: only web addresses, spawned as one argument.
#include <gtest/gtest.h>

#include "platform/foundation/Console.h"
#include "platform/ui/DesktopUrlOpener.h"

namespace {

using platform::ui::DesktopUrlOpener;

// open() takes the spawn function as an argument, so no process starts here. Every accepted
// address is spawned as exactly {"xdg-open", url}, unchanged. Rejected cases include other
// schemes, an empty host, spaces or newlines, and option-like text. The scheme check ignores case.
TEST(DesktopUrlOpener, OpensOnlyWebAddressesAsOneArgument) {
    platform::ConsoleCapture console;
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"https://example.com/a?b=c&d=e", true},
        {"HTTP://example.com", true},
        {"http://example.com/x;$(id)`id`|rm", true},  // no shell ever sees it
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"--help", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> spawned;
        const bool opened = DesktopUrlOpener::open(c.url, [&](const std::vector<std::string>& command) {
            spawned.push_back(command);
            return true;
        });
        EXPECT_EQ(opened, c.opened) << c.url;
        if (c.opened) {
            EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", c.url}})) << c.url;
        } else {
            EXPECT_TRUE(spawned.empty()) << c.url;
        }
    }
    // At least one refusal must write this console message.
    EXPECT_TRUE(console.contains("only http and https addresses are opened"));
}

}  // namespace
