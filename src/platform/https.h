#pragma once
// HTTPS as the system offers it: one request, no redirect ever followed, the certificate and
// the host name verified against the system's trusted roots. libcurl with OpenSSL on Linux,
// WinHTTP on Windows, picked by CMake. Any thread; requests may run concurrently.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct HttpsRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // https://host[:port]/path
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;            // sent as it stands (POST)
    // Bounds connecting and every wait for data, not the whole request.
    double timeout_seconds = 5.0;
};

// Takes the body of a 2xx answer: first one empty piece as soon as the status is known, before
// any byte of the body (so the caller can make ready where the body goes), then the body piece
// by piece. Returns false to stop reading (the connection is then closed and send() returns
// normally). An exception it throws ends the transfer and comes out of send() as it was thrown.
using HttpsSink = std::function<bool(std::string_view piece)>;

// No connection, a failed look-up, a refused or unverifiable certificate, a time-out, a reset.
// what() is the network or TLS layer's text.
class HttpsError : public Error {
public:
    using Error::Error;
};

// The server closed the connection before the body reached the length its Content-Length
// announced: what came is all there is, and a retry may get the rest. A time-out or a reset
// while reading is a plain HttpsError.
class HttpsCutShort : public HttpsError {
public:
    using HttpsError::HttpsError;
};

class Https {
public:
    virtual ~Https() = default;
    // Sends the request and returns the answer's status. Only a 2xx answer's body is read, into
    // `sink`; any other status (3xx included) returns at once, its body unread.
    // Throws HttpsError (HttpsCutShort for a body cut short), or what the sink threw.
    virtual int send(const HttpsRequest& request, const HttpsSink& sink) = 0;
};

// The process's client, made on first use. Only the trusted roots are kept (read once, for
// every request); connections, cookies and WinHTTP sessions are each request's own. Throws
// HttpsError when the TLS library cannot start.
Https& system_https();

}  // namespace platform
