// TLS: peers are verified against the trusted certificates, host names included.
#include <gtest/gtest.h>

#include "platform/net/HttpClient.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/fixtures/RecordingPoster.h"
#include "tests/fixtures/TestCertificate.h"

namespace {

using namespace std::chrono_literals;
using platform::HttpError;
using platform::HttpRequest;

// One TLS scenario: the names written into the server's certificate, whether the client trusts
// that certificate, and the error the request must end with.
struct Case {
    const char* name;
    std::vector<std::string> certificateNames;
    bool trusted;  // the client is given the certificate as its CA file
    HttpError error;
};

// Lets gtest print a case by its name in messages instead of dumping its raw bytes.
void PrintTo(const Case& testCase, std::ostream* out) {
    *out << testCase.name;
}

class HttpsTest : public ::testing::TestWithParam<Case> {};

TEST_P(HttpsTest, PeerAndHostAreVerified) {
    const Case& testCase = GetParam();
    fixtures::TestCertificate certificate(testCase.certificateNames);
    fixtures::LoopbackServer server(certificate);
    server.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello over tls", "text/plain");
    });
    ASSERT_TRUE(server.start());

    fixtures::RecordingPoster mainQueue;
    platform::HttpClientSettings settings;
    settings.timeout = 5s;
    // With caFile left unset, the client is not given this self-made certificate, so the handshake
    // is expected to fail.
    if (testCase.trusted) settings.caFile = certificate.pemPath();
    platform::HttpClient client(mainQueue.poster(), settings);

    auto response = client.send(HttpRequest::get(server.url("/hello")));
    EXPECT_EQ(response.error, testCase.error) << response.message;
    if (testCase.error == HttpError::None) {
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "hello over tls");
    } else {
        EXPECT_TRUE(response.body.empty());
        // A rejected handshake must stop before any request reaches the handler, so the server
        // counts none.
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, HttpsTest,
    ::testing::Values(Case{"TrustedForThisHost", {"IP:127.0.0.1"}, true, HttpError::None},
                      Case{"NotTrusted", {"IP:127.0.0.1"}, false, HttpError::Tls},
                      Case{"TrustedButForAnotherHost", {"DNS:example.invalid"}, true, HttpError::Tls}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
