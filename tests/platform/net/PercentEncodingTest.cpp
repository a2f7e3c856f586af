// Percent-encoding of query values and form bodies, checked against a real server's decoding.
#include <gtest/gtest.h>

#include "platform/net/FormBody.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PercentEncoding.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/fixtures/RecordingPoster.h"

namespace {

// The cases expect letters, digits and "-._~" to pass through unchanged. Every other byte becomes
// '%' plus two uppercase hex digits, multibyte UTF-8 and NUL included; for example, a space (0x20)
// becomes %20.
TEST(PercentEncoding, KeepsOnlyUnreservedCharacters) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"ab+/=", "ab%2B%2F%3D"},  // Base64 receipts
        {"x&order=1#top?%", "x%26order%3D1%23top%3F%25"},
        {"订单", "%E8%AE%A2%E5%8D%95"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(platform::percentEncode(testCase.plain), testCase.encoded);
}

// Strict decoding gives nullopt on any malformed or truncated escape. BadEscape::keep copies the
// bad text as it stands and carries on, so "%zz%41" becomes "%zzA". Hex digits are accepted in
// either case, and '+' stays a plus.
TEST(PercentEncoding, DecodesEscapesAndTreatsBadOnesAsAsked) {
    struct Case {
        std::string encoded;
        std::optional<std::string> strict;  // BadEscape::fail
        std::string lenient;                // BadEscape::keep
    };
    const Case cases[] = {
        {"", "", ""},
        {"a%20b%26c", "a b&c", "a b&c"},
        {"%e4%B8%AD", "中", "中"},
        {"a+b", "a+b", "a+b"},  // a plus is not a space here
        {"%00%FF", std::string("\0\xff", 2), std::string("\0\xff", 2)},
        {"100%", std::nullopt, "100%"},
        {"%2", std::nullopt, "%2"},
        {"%zz%41", std::nullopt, "%zzA"},
        {"%%41", std::nullopt, "%A"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.encoded);
        EXPECT_EQ(platform::percentDecode(testCase.encoded), testCase.strict);
        EXPECT_EQ(platform::percentDecode(testCase.encoded, platform::BadEscape::keep), testCase.lenient);
    }
    // Holds all 256 byte values, so the round trip below covers NUL and the high bytes as well.
    const std::string everyByte = [] {
        std::string bytes;
        for (int c = 0; c < 256; ++c)
            bytes.push_back(static_cast<char>(c));
        return bytes;
    }();
    EXPECT_EQ(platform::percentDecode(platform::percentEncode(everyByte)), everyByte);
}

TEST(FormBody, JoinsEncodedPairsInOrder) {
    platform::FormBody form;
    EXPECT_TRUE(form.empty());
    form.add("order", "a&b=c").add("receipt", "ab+/=").add("empty", "");
    // Pairs are joined by '&' in the order they were added, and an empty value still keeps its
    // '='.
    EXPECT_EQ(form.text(), "order=a%26b%3Dc&receipt=ab%2B%2F%3D&empty=");
    EXPECT_EQ(platform::FormBody::contentType, "application/x-www-form-urlencoded");
}

// What the client encodes is what a standard server decodes, in a query and in a form body.
TEST(FormBody, ServerDecodesTheValuesAsTheyWere) {
    fixtures::LoopbackServer server;
    auto answer = [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/plain");
    };
    server.server().Get("/verify", answer);
    server.server().Post("/form", answer);
    ASSERT_TRUE(server.start());
    fixtures::RecordingPoster mainQueue;
    platform::HttpClient client(mainQueue.poster());

    // The receipt holds '+' and '/'. The order holds '&', '=' and '#', which a server would read
    // as a separator, a key or a fragment if they were sent unescaped.
    const std::string receipt = "ewoJInNpZ25h+dHVyZSIg/PSAiQXBk==";
    const std::string order = "0123&identifier=forged#x";
    platform::FormBody query;
    query.add("order", order).add("receipt", receipt).add("name", "订 单");
    ASSERT_TRUE(
        client.send(platform::HttpRequest::get(server.url("/verify?game=t&" + query.text()))).succeeded());
    ASSERT_TRUE(client
                    .send(platform::HttpRequest::post(server.url("/form"), query.bytes(),
                                                      std::string(platform::FormBody::contentType)))
                    .succeeded());

    // Requests are recorded in arrival order. The GET comes first, and httplib puts both query and
    // form-body parameters into params, so one set of checks covers both.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& request : seen) {
        SCOPED_TRACE(request.path);
        auto value = [&](const char* name) {
            auto found = request.params.find(name);
            return found == request.params.end() ? std::string("<none>") : found->second;
        };
        EXPECT_EQ(value("order"), order);
        EXPECT_EQ(value("receipt"), receipt);
        EXPECT_EQ(value("name"), "订 单");
        // An unescaped '&' in the order would have made the server see a separate identifier
        // parameter. Its absence shows the value stayed whole.
        EXPECT_EQ(request.params.count("identifier"), 0u);
    }
    // Only the GET carries game=t, added as raw text ahead of the encoded pairs.
    EXPECT_EQ(seen[0].params.find("game")->second, "t");
}

}  // namespace
