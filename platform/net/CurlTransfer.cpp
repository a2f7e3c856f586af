/*
 * Runs one HTTP request through a libcurl easy handle. prepare() refuses bad input before libcurl
 * sees it: an empty or malformed address, a scheme other than http or https, or a header that
 * could split lines. It then builds the header list and sets every option, pointing the callbacks
 * at this object. While the transfer runs, onBody, onHeader and onRequestReady enforce the body
 * and header caps and the send-once rule by setting flags. finish() and fail() then turn the curl
 * code and those flags into one HttpResponse. perform() runs the whole sequence on the calling
 * thread.
 */
#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/Console.h"
#include "platform/net/CurlLibrary.h"

namespace platform {
namespace {

// Headers are kept in memory like the body; a reply that sends more than this is refused.
constexpr size_t kMaxHeaderBytes = 256u * 1024u;

// Loopback traffic never goes through a proxy; the environment's own exceptions still apply.
const std::string& noProxyList() {
    static const std::string list = [] {
        std::string fromEnvironment;
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
                fromEnvironment = value;
                break;
            }
        }
        std::string joined = fromEnvironment;
        if (!joined.empty()) joined += ",";
        return joined + "127.0.0.1,localhost,::1";
    }();
    return list;
}

bool isHeaderSafe(const HttpHeader& header) {
    // The three-character view includes the NUL, so an embedded zero byte is refused just like CR
    // and LF.
    auto splits = [](const std::string& text) {
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    };
    // A name must be non-empty and without a colon, since curl reads a colon as the end of the
    // name.
    return !header.name.empty() && header.name.find(':') == std::string::npos && !splits(header.name) &&
           !splits(header.value);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Trailing CR and LF are stripped as well, because each header line passed to onHeader still
    // ends with its line break.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Codes not listed here, including a write stopped by a body sink, become TransferFailed.
HttpError errorFor(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::TimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpError::ConnectFailed;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpError::RefusedScheme;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpError::TooManyRedirects;
        case CURLE_URL_MALFORMAT:
            return HttpError::InvalidRequest;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::TooLarge;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return HttpError::Tls;
        default:
            return HttpError::TransferFailed;
    }
}

}  // namespace

CurlTransfer::CurlTransfer(HttpRequest request, const HttpClientSettings& settings)
    : request_(std::move(request)), settings_(settings) {}

CurlTransfer::~CurlTransfer() {
    // Both handles exist only after prepare() found libcurl usable, so curl() here does not throw.
    if (easy_ != nullptr) curl().curl_easy_cleanup(easy_);
    if (headerList_ != nullptr) curl().curl_slist_free_all(headerList_);
}

bool CurlTransfer::refuseBeforeLibrary() {
    if (!request_.url.empty()) return false;
    refusal_ = HttpError::InvalidRequest;
    refusalMessage_ = "malformed address";
    return true;
}

bool CurlTransfer::refuseWithoutLibrary() {
    if (usableCurl() != nullptr) return false;
    refusal_ = HttpError::Unavailable;
    refusalMessage_ = curlProblem();
    return true;
}

bool CurlTransfer::prepare() {
    // An empty address is refused before libcurl would be loaded.
    if (refuseBeforeLibrary() || refuseWithoutLibrary()) return false;

    // Look at the address before curl does, so that a refused one never leaves the process
    // and so that failures can name the host alone.
    CURLU* parsed = curl().curl_url();
    if (parsed == nullptr) throw std::bad_alloc();
    CURLUcode parsedCode =
        curl().curl_url_set(parsed, CURLUPART_URL, request_.url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    std::string scheme;
    if (parsedCode == CURLUE_OK) {
        char* part = nullptr;
        if (curl().curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = part;
        curl().curl_free(part);
        part = nullptr;
        // The host is kept even when the scheme is refused afterwards, so the log can still name
        // it.
        if (curl().curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) host_ = part;
        curl().curl_free(part);
    }
    curl().curl_url_cleanup(parsed);
    if (parsedCode != CURLUE_OK) {
        refusal_ = HttpError::InvalidRequest;
        refusalMessage_ = "malformed address";
        return false;
    }
    if (scheme != "http" && scheme != "https") {
        refusal_ = HttpError::RefusedScheme;
        refusalMessage_ = "only http and https are fetched, not \"" + scheme + "\"";
        return false;
    }
    // Looked up before the loop; the loop only appends lines and does not change the request's
    // headers.
    bool hasContentType = findHeader(request_.headers, "Content-Type") != nullptr;
    for (const auto& header : request_.headers) {
        if (!isHeaderSafe(header)) {
            refusal_ = HttpError::InvalidRequest;
            refusalMessage_ = "header name or value with a line break";
            return false;
        }
        // "Name;" is curl's form for a header sent with an empty value.
        appendHeaderLine(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    if (request_.method == HttpMethod::Post) {
        // curl would otherwise add "Expect: 100-continue", which stalls large bodies on servers
        // that ignore it, and a form content type the caller did not ask for.
        appendHeaderLine("Expect:");
        if (!hasContentType) appendHeaderLine("Content-Type:");
    }
    // An empty "Accept:" removes curl's own Accept line unless the caller supplied one.
    if (request_.omitDefaultAccept && findHeader(request_.headers, "Accept") == nullptr) appendHeaderLine("Accept:");

    easy_ = curl().curl_easy_init();
    // Like every failure to allocate a libcurl object here, this throws rather than reporting a
    // refusal.
    if (easy_ == nullptr) throw std::bad_alloc();

    auto total = request_.timeout.count() > 0 ? request_.timeout : settings_.timeout;
    auto connect = request_.connectTimeout.count() > 0 ? request_.connectTimeout : settings_.connectTimeout;
    // Per-request timeouts win when positive; the connect limit never exceeds the total, so 10000
    // ms connect with 5000 ms total becomes 5000 ms.
    connect = std::min(connect, total);
    bodyCap_ = request_.maxBodySize > 0 ? request_.maxBodySize : settings_.maxBodySize;

    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        // After the first failed option, later calls are skipped and ok stays false.
        ok = ok && curl().curl_easy_setopt(easy_, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request_.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, settings_.maxRedirects);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) set(CURLOPT_CAINFO, settings_.caFile.c_str());
    set(CURLOPT_NOPROXY, noProxyList().c_str());
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyCap_));
    if (request_.acceptCompressed) set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    // Asking for send-once on a libcurl older than 7.80.0 would fail this option, but the version
    // check at load already excludes such libraries.
    if (request_.sendOnce) {
        set(CURLOPT_PREREQFUNCTION, &CurlTransfer::onRequestReady);
        set(CURLOPT_PREREQDATA, this);
    }
    if (headerList_ != nullptr) set(CURLOPT_HTTPHEADER, headerList_);
    if (request_.method == HttpMethod::Post) {
        // A non-null pointer is always passed, since an empty body vector's data() may be null;
        // the explicit size keeps curl from reading the body as a C string.
        static const char emptyBody[] = "";
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        set(CURLOPT_POSTFIELDS,
            request_.body.empty() ? emptyBody : reinterpret_cast<const char*>(request_.body.data()));
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (!ok) {
        refusal_ = HttpError::InvalidRequest;
        refusalMessage_ = "the transfer could not be set up";
        return false;
    }
    return true;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    size_t bytes = size * count;
    // bodyBytes_ never exceeds bodyCap_, so the subtraction cannot wrap; with a cap of 1000 and
    // 900 bytes received, a 200-byte chunk exceeds the remaining 100 and stops the transfer.
    if (bytes > transfer->bodyCap_ - transfer->bodyBytes_) {
        transfer->overCap_ = true;
        return 0;  // anything short of `bytes` stops the transfer
    }
    transfer->bodyBytes_ += bytes;
    const auto* first = reinterpret_cast<const uint8_t*>(data);
    // A sink that returns false also stops the transfer, but without setting overCap_.
    if (transfer->request_.bodySink) return transfer->request_.bodySink(first, bytes) ? bytes : 0;
    Bytes& body = transfer->response_.body;
    body.insert(body.end(), first, first + bytes);
    return bytes;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    size_t bytes = size * count;
    transfer->headerBytes_ += bytes;
    // The count covers every reply in the transfer, including redirects and interim replies, so
    // their headers share one cap.
    if (transfer->headerBytes_ > kMaxHeaderBytes) {
        transfer->overCap_ = true;
        return 0;
    }
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // Any status line counts as an answer, which lets onRequestReady allow the next send after
        // a redirect.
        transfer->awaitingAnswer_ = false;
        // A new reply begins (after a redirect or an interim reply): keep the final one's headers.
        transfer->response_.headers.clear();
        return bytes;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;  // the blank line ending the headers
    transfer->response_.headers.push_back(
        {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    return bytes;
}

// Called each time the request is about to go out: first, after a redirect (an answer came),
// and when libcurl would send it again because its connection died without an answer.
int CurlTransfer::onRequestReady(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    // Still waiting means the last send got no status line, so this call would resend the request.
    if (transfer->awaitingAnswer_) {
        transfer->resendStopped_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    transfer->awaitingAnswer_ = true;
    return CURL_PREREQFUNC_OK;
}

void CurlTransfer::appendHeaderLine(const std::string& line) {
    curl_slist* grown = curl().curl_slist_append(headerList_, line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    headerList_ = grown;
}

// Moving response_ keeps the status and headers already received, while a partial body is dropped.
HttpResponse CurlTransfer::fail(HttpError error, std::string message) {
    HttpResponse response = std::move(response_);
    response.body.clear();
    response.error = error;
    response.message = std::move(message);
    // An unusable libcurl was said once, when it was loaded.
    if (error != HttpError::Cancelled && error != HttpError::Unavailable) {
        Console::logf("http: %s (host %s): %s", httpErrorName(error), host_.empty() ? "?" : host_.c_str(),
                      response.message.c_str());
    }
    return response;
}

HttpResponse CurlTransfer::finish(CURLcode code) {
    // A transfer refused during prepare() reports that refusal whatever code it is given.
    if (refusal_ != HttpError::None) return fail(refusal_, refusalMessage_);
    long status = 0;
    // The status is read even on failure, so fail() returns whatever status the last reply had.
    curl().curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    if (code == CURLE_OK) return std::move(response_);

    // The send-once stop overrides both of the others, and the cap overrides curl's code, so
    // overCap_ alone decides on TooLarge.
    HttpError error = overCap_ ? HttpError::TooLarge : errorFor(code);
    std::string message = errorBuffer_;
    // curl's detail names hosts and ports, not paths; should it ever quote the address, drop it.
    if (message.empty() || message.find(request_.url) != std::string::npos)
        message = curl().curl_easy_strerror(code);
    if (overCap_) message = "the reply passed the cap of " + std::to_string(bodyCap_) + " body bytes";
    if (resendStopped_) {
        error = HttpError::TransferFailed;
        message = "the connection closed before an answer; the request is not sent again";
    }
    return fail(error, std::move(message));
}

HttpResponse CurlTransfer::finishRefused() {
    return fail(refusal_, refusalMessage_);
}

HttpResponse CurlTransfer::finishCancelled() {
    return fail(HttpError::Cancelled, "the client shut down");
}

HttpResponse CurlTransfer::perform() {
    if (!prepare()) return finishRefused();
    // Runs the transfer to the end on the calling thread before finish() builds the response.
    return finish(curl().curl_easy_perform(easy_));
}

}  // namespace platform
