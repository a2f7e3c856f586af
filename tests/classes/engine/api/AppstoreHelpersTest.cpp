// The purchase API's pieces that need no store or server: receipt Base64, reading the
// verification reply, the order id check and the price text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "classes/engine/api/AppstoreAPI.h"
#include "classes/engine/api/PriceFormatter.h"
#include "platform/foundation/Utf16.h"

namespace {

// The standard alphabet with '=' padding is used. One byte gives two characters plus "==", two
// bytes give three plus "=", and 0xFB 0xEF 0xFF needs both '+' and '/'.
TEST(AppstoreHelpersTest, ReceiptBase64IsStandardWithPadding) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
        {{0xFB, 0xEF, 0xFF}, "++//"},
        {{0x00, 0x00, 0x00, 0x00}, "AAAAAA=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppstoreAPI::encodeBase64(c.bytes.data(), c.bytes.size()), c.text);
    }
    // A long receipt stays on one line: 4 characters for every 3 bytes begun.
    std::vector<uint8_t> big(1000, 0xAB);
    std::string text = AppstoreAPI::encodeBase64(big.data(), big.size());
    // 1000 bytes are 333 full groups plus one byte begun, so 334 groups of 4 give 1336 characters.
    EXPECT_EQ(text.size(), 4u * 334u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(AppstoreHelpersTest, ReplyFieldsAndTheirLeadingNumber) {
    // With the flag true, empty fields between and after separators are dropped; with false they
    // are kept, giving five fields here.
    EXPECT_EQ(AppstoreAPI::split(u"-1`msg``x`", u"`", true),
              (std::vector<std::u16string>{u"-1", u"msg", u"x"}));
    EXPECT_EQ(AppstoreAPI::split(u"-1`msg``x`", u"`", false),
              (std::vector<std::u16string>{u"-1", u"msg", u"", u"x", u""}));
    EXPECT_TRUE(AppstoreAPI::split(u"", u"`", true).empty());

    struct Case {
        std::u16string text;
        int64_t value;
    };
    // As these cases fix, leading whitespace is skipped and one sign is taken, then digits up to
    // the first non-digit. No digit right after the sign gives 0, and values past int64 clamp to
    // its limits.
    const std::vector<Case> cases = {
        {u"-1", -1},
        {u"0", 0},
        {u"42abc", 42},
        {u"+7", 7},
        {u"  -3", -3},
        {u"\t\n-4", -4},
        {u"abc", 0},
        {u"-", 0},
        {u"", 0},
        {u"- 5", 0},
        {u"99999999999999999999", std::numeric_limits<int64_t>::max()},
        {u"-99999999999999999999", std::numeric_limits<int64_t>::min()},
        {u"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppstoreAPI::leadingInteger(c.text), c.value) << platform::utf8FromUtf16(c.text);
    }
}

TEST(AppstoreHelpersTest, OrderIdsWithPageMarkupAreWrong) {
    struct Case {
        std::optional<std::u16string> order;
        bool wrong;
    };
    // Only lowercase <html>, <head>, <body> and </script> mark an order wrong, and a null order is
    // also wrong. <script> and uppercase <BODY> pass this check.
    const std::vector<Case> cases = {
        {std::nullopt, true},
        {u"", false},  // the length check of reqBuy refuses it
        {u"20261214000000000000000000000001", false},
        {u"x<html>", true},
        {u"<head>", true},
        {u"a<body>b", true},
        {u"</script>", true},
        {u"<script>", false},
        {u"<BODY>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppstoreAPI::isOrderWrong(c.order), c.wrong)
            << (c.order ? platform::utf8FromUtf16(*c.order) : std::string("none"));
    }
}

TEST(AppstoreHelpersTest, PricesReadInTheLocalesCurrency) {
    struct Case {
        const char* price;
        const char* locale;
        const char* text;
    };
    // Prices take the locale's currency symbol, digit grouping and decimals (two for USD and CNY,
    // none for JPY), and 0.1000…0555 rounds to $0.10. Text that is no number comes back unchanged,
    // and empty stays empty.
    const std::vector<Case> cases = {
        {"0.99", "en_US@currency=USD", "$0.99"},
        {"6", "zh_CN@currency=CNY", "¥6.00"},
        {"1234.5", "en_US@currency=USD", "$1,234.50"},
        {"120", "ja_JP@currency=JPY", "￥120"},
        {"0.1000000000000000055511151231257827", "en_US@currency=USD", "$0.10"},
        {"not a price", "en_US@currency=USD", "not a price"},
        {"", "en_US@currency=USD", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PriceFormatter::format(c.price, c.locale), c.text) << c.price << " " << c.locale;
    }
}

}  // namespace
