// One libcurl easy transfer set up from an HttpRequest with the client's rules
// (time-outs, TLS verification, http and https only, body cap, decoding), and the
// mapping of its outcome to an HttpResponse. Used by the HTTP client for both its
// synchronous and its asynchronous requests; not meant for other callers.
#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/net/HttpClient.h"

namespace platform {

class CurlTransfer {
  public:
    CurlTransfer(HttpRequest request, const HttpClientSettings& settings);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Refuses what is refused without libcurl's help (an empty address), so that a run whose
    // only requests are such never loads the library. True when refused; finishRefused()
    // then gives the reason.
    bool refuseBeforeLibrary();
    // Refuses the request when libcurl cannot be used (missing, or older than the client works
    // with), which loading it said once. True when refused; finishRefused() then gives the reason.
    bool refuseWithoutLibrary();
    // Checks the request and sets up the easy handle. False when the request is refused
    // before any traffic; finishRefused() then gives the reason.
    bool prepare();
    CURL* handle() const { return easy_; }

    // The response for the transfer's result code (CURLE_OK when it ran to its end);
    // failures are logged with the host only.
    HttpResponse finish(CURLcode code);
    // The response for a request that prepare() refused.
    HttpResponse finishRefused();
    // The response for a transfer that the client stopped before it ended.
    HttpResponse finishCancelled();

    // Runs the whole transfer on the calling thread.
    HttpResponse perform();

  private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onRequestReady(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
    void appendHeaderLine(const std::string& line);
    HttpResponse fail(HttpError error, std::string message);

    HttpRequest request_;
    HttpClientSettings settings_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string host_;
    HttpResponse response_;
    HttpError refusal_ = HttpError::None;
    std::string refusalMessage_;
    size_t bodyCap_ = 0;
    size_t headerBytes_ = 0;
    size_t bodyBytes_ = 0;
    bool overCap_ = false;
    bool awaitingAnswer_ = false;  // the request went out and no status line came back yet
    bool resendStopped_ = false;   // a sendOnce request was about to go out a second time
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace platform
