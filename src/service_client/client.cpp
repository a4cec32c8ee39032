/*
 * Posts JSON to the service and returns its answer as JSON. load_identity reads the token and the
 * machine id from the data folder, making and storing an id when there is none. send_diagnostic
 * asks the identity callback afresh for each report, adds the machine id and hands over to
 * request, which sets the headers and the time limit, caps the answer's size and parses it. A bad
 * status, an overlong answer or invalid JSON leaves request as core::UserError.
 */
#include "service_client/client.h"

#include <random>

#include "core/files.h"
#include "core/json_reader.h"
#include "core/user_error.h"

#ifndef PELQ_SERVICE_ORIGIN
#error "PELQ_SERVICE_ORIGIN comes from the build (the PELQ_SERVICE_ORIGIN cache value)"
#endif

namespace service_client {

const char* const ORIGIN = PELQ_SERVICE_ORIGIN;

namespace {

std::string first_line_trimmed(const std::string& text) {
    // Without a line break, find_first_of gives npos and substr keeps the whole text.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    const char* blanks = " \t\f\v";
    const auto b = line.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return line.substr(b, line.find_last_not_of(blanks) - b + 1);
}

std::string random_identifier() {
    std::random_device device;
    static const char hex[] = "0123456789abcdef";
    std::string id;
    // 32 digits of 4 bits make 128 random bits; 16 divides the device's range evenly, so the
    // remainder favours no digit.
    for (int i = 0; i < 32; ++i) id += hex[device() % 16];
    return id;
}

}  // namespace

Identity load_identity(const std::filesystem::path& root) {
    Identity who;
    if (const auto token = core::read_file(root / "service-token.txt")) who.credential = first_line_trimmed(*token);
    if (const auto id = core::read_file(root / "machine-id.txt")) who.machine = first_line_trimmed(*id);
    // A blank file counts as a missing one and is replaced.
    if (who.machine.empty()) {
        who.machine = random_identifier();
        try {
            core::write_file_atomic(root / "machine-id.txt", who.machine + "\n");
        } catch (const std::exception&) {
            // Kept for this run only; the next start makes another.
        }
    }
    return who;
}

// Goes by type, not meaning: the strings "0" and "false" are true because they are not empty, and
// null is false.
bool truthy(const core::Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() != 0;
    if (v.is_number_float()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return false;
}

double timeout_for(const std::string& route) { return route == DIAGNOSTICS_ROUTE ? 20.0 : 5.0; }

Client::Client(platform::Https& https, std::string origin, std::function<Identity()> identity)
    : https_(https), origin_(std::move(origin)), identity_(std::move(identity)) {}

core::Json Client::request(const std::string& route, const core::Json& payload, const std::string& token) const {
    platform::HttpsRequest r;
    r.method = "POST";
    r.url = origin_ + route;
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", USER_AGENT}};
    // An empty token leaves the header out altogether.
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    r.body = core::dump(payload, core::JsonText::Ascii);
    r.timeout_seconds = timeout_for(route);

    std::string body;
    bool too_long = false;
    const int status = https_.send(r, [&](std::string_view piece) {
        // Keeps at most one byte more than ANSWER_LIMIT: enough to tell an overlong answer from
        // one of exactly the limit, without storing the rest.
        body.append(piece.substr(0, ANSWER_LIMIT + 1 - body.size()));
        too_long = body.size() > ANSWER_LIMIT;
        return !too_long;
    });
    // Checked before the size, so an overlong error page is reported by its status.
    if (status < 200 || status > 299) throw core::UserError(HTTP_STATUS_TEXT + std::to_string(status));
    if (too_long) throw core::UserError(BAD_ANSWER_TEXT);
    // The answer is small and flat; anything nested deeper is not the service's.
    auto parsed = core::parse_json_bounded(body, 64);
    if (!parsed) throw core::UserError(NOT_JSON_TEXT);
    return std::move(*parsed);
}

core::Json Client::send_diagnostic(const core::Json& report) const {
    // Fetched once, so the machine id and the token of a report come from the same identity.
    const Identity who = identity_();
    core::Json copy = report;
    // Replaces a "machine" entry the report may already have; the caller's report stays unchanged.
    copy["machine"] = who.machine;
    return request(DIAGNOSTICS_ROUTE, copy, who.credential);
}

}  // namespace service_client
