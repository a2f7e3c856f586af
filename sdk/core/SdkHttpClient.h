// The SDK's HTTP client: one per process, made on first use from the settings and
// delivering asynchronous answers on the main run loop.
//   "sdk.http.timeoutSeconds"         the whole exchange (30)
//   "sdk.http.connectTimeoutSeconds"  reaching the server (10)
//   "sdk.http.caFile"                 PEM certificates to trust in place of the system's
// TLS verification is always on.
#pragma once

#include "platform/net/HttpClient.h"

namespace sdk {

platform::HttpClient& httpClient();
// Drops the client, so the next use reads the settings again (test support).
void resetHttpClientForTesting();

}  // namespace sdk
