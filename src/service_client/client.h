#pragma once
// The client of the maker's service: posts one JSON body over HTTPS to a route under the
// service's base address and hands back the parsed answer. No redirect is followed, an answer
// over ANSWER_LIMIT bytes is refused unread, nothing is retried and nothing is logged.
// Blocks its caller: call it from a thread of your own, never from the GUI thread.
//
//   service_client::Client client(platform::system_https(), service_client::ORIGIN, identity);
//   core::Json answer = client.request("/api/feedback", {{"machine", m}, {"message", text}}, token);
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/json_text.h"
#include "platform/https.h"

namespace service_client {

// The service's base address, scheme and host without a trailing "/": a build setting.
extern const char* const ORIGIN;

inline constexpr const char* DIAGNOSTICS_ROUTE = "/api/diagnostics";
inline constexpr const char* FEEDBACK_ROUTE = "/api/feedback";
inline constexpr std::size_t ANSWER_LIMIT = 32768;
inline constexpr const char* USER_AGENT = "Pelq-Fishing-Online/1.0";
inline constexpr const char* BAD_ANSWER_TEXT = "คำตอบจากเซิร์ฟเวอร์ไม่ถูกต้อง";
inline constexpr const char* HTTP_STATUS_TEXT = "เซิร์ฟเวอร์ตอบ HTTP ";
inline constexpr const char* NOT_JSON_TEXT = "คำตอบจากเซิร์ฟเวอร์ไม่ใช่ JSON";

// Who is sending: the user's service credential (may be empty) and this machine's
// identifier. Read afresh for every upload.
struct Identity {
    std::string credential;
    std::string machine;
};

// The identity kept in the data folder: the credential from "service-token.txt" (its first
// line, trimmed; empty when the file is missing), the machine identifier from "machine-id.txt",
// made once at random when missing. Never throws: an identifier that cannot be stored is
// still used for this run.
Identity load_identity(const std::filesystem::path& root);

// JSON's usual truth rule for the answer's "ok": true, a non-zero number, a non-empty text,
// array or object.
bool truthy(const core::Json& value);

// The time-out of a route: 20 s for picture reports, 5 s for everything else.
double timeout_for(const std::string& route);

class Client {
public:
    Client(platform::Https& https, std::string origin, std::function<Identity()> identity);

    // POSTs `payload` as pure-ASCII JSON to origin + route and returns the answer's JSON value,
    // whatever its type. An empty token sends no Authorization header. Throws core::UserError
    // for a status outside 2xx (HTTP_STATUS_TEXT + status), an over-long answer
    // (BAD_ANSWER_TEXT) and an answer that is no JSON (NOT_JSON_TEXT); platform::HttpsError
    // for the network and TLS layers. Any thread.
    core::Json request(const std::string& route, const core::Json& payload, const std::string& token) const;

    // One picture report: a copy of `report` with "machine" appended, posted to
    // DIAGNOSTICS_ROUTE under the user's credential.
    core::Json send_diagnostic(const core::Json& report) const;

    Identity identity() const { return identity_(); }

private:
    platform::Https& https_;
    const std::string origin_;
    const std::function<Identity()> identity_;
};

}  // namespace service_client
