#pragma once
// What every HTTPS client of the platform layer must do, as one table of cases against the
// loopback TLS server of serve.py: what the server is told to answer, what is sent, and what
// must come out (the status, or the error and its type) and what the sink heard. The libcurl
// client's tests (Linux) and the WinHTTP client's (Wine) include this in one file each, beside
// their adapter: reach_server(), how that back-end finds the server.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "https_server/server_folder.h"
#include "platform/https.h"
#include "platform/https_testing.h"

namespace https_contract {

// Defined by each test program: the loopback server as its back-end reaches it, or nullptr with
// the reason in *why_not when this run has none (the cases are then skipped).
test_https::ServerFolder* reach_server(std::string* why_not);

// How send() must end.
enum class Ends {
    Status,     // it returns `status`
    Failure,    // it throws HttpsError, not HttpsCutShort
    CutShort,   // it throws HttpsCutShort
    SinkError,  // it throws what the sink threw, as thrown
};

struct Case {
    const char* name;  // the test's name
    // What the server answers: path, then its plan entry as JSON text (see serve.py).
    std::vector<std::pair<std::string, std::string>> plan = {};

    // What is sent.
    std::string path = {};
    std::string listener = "good";
    std::string method = "GET";
    std::string body = {};
    std::vector<std::pair<std::string, std::string>> headers = {};
    double timeout_seconds = 5;
    std::string scheme = "https";
    bool system_client = false;  // the program's own client, which trusts no test CA

    // What the sink does besides taking the pieces: stop once it has more than `enough` bytes,
    // or throw at call `throw_at` (0: the first call, with its empty piece; n: the n-th piece of
    // the body).
    std::size_t enough = std::numeric_limits<std::size_t>::max();
    int throw_at = -1;

    // What must come out.
    Ends ends = Ends::Status;
    int status = 200;
    std::optional<std::vector<std::string>> pieces = {};  // exactly what the sink heard, in order
    std::optional<std::string> body_heard = {};           // the body, whatever its pieces
    std::size_t at_least = 0;                             // bytes of the body heard
    std::size_t at_most = std::numeric_limits<std::size_t>::max();
    int body_pieces = -1;                                 // how many pieces of the body, if it matters
    // What the server recorded of this case's requests.
    std::function<void(const std::vector<nlohmann::json>& seen)> server_saw = {};
};

// A failing case names itself, not its bytes.
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The sink's own failure: a full disk, say.
struct DiskFull : std::runtime_error {
    using std::runtime_error::runtime_error;
};
inline constexpr const char* DISK_FULL = "no space left for the download";

inline std::string header(const nlohmann::json& request, const std::string& name) {
    return test_https::ServerFolder::header(request, name);
}

inline const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {.name = "AGetReadsTheWholeBody",
         .plan = {{"/big", R"({"size": 200000})"}},
         .path = "/big",
         .at_least = 200000,
         .at_most = 200000,
         .server_saw =
             [](const std::vector<nlohmann::json>& seen) {
                 ASSERT_EQ(seen.size(), 1u);
                 EXPECT_EQ(seen[0]["method"], "GET");
             }},
        {.name = "APostSendsItsBodyAndHeadersAsGivenAndReadsTheAnswer",
         .plan = {{"/post", R"({"body": "{\"ok\": true}"})"}},
         .path = "/post",
         .method = "POST",
         .body = R"({"a": "\u0e01"})",
         .headers = {{"Content-Type", "application/json"}, {"User-Agent", "probe/1"}, {"Authorization", "Bearer t"}},
         .body_heard = R"({"ok": true})",
         .server_saw =
             [](const std::vector<nlohmann::json>& seen) {
                 ASSERT_EQ(seen.size(), 1u);
                 EXPECT_EQ(seen[0]["method"], "POST");
                 EXPECT_EQ(seen[0]["path"], "/post");
                 EXPECT_EQ(seen[0]["body"], R"({"a": "\u0e01"})");
                 EXPECT_EQ(header(seen[0], "Content-Type"), "application/json");
                 EXPECT_EQ(header(seen[0], "User-Agent"), "probe/1");
                 EXPECT_EQ(header(seen[0], "Authorization"), "Bearer t");
                 EXPECT_EQ(header(seen[0], "Expect"), "<absent>");
             }},
        // Statuses outside 2xx come back at once, their body unread; a redirect is not followed.
        {.name = "ARedirectComesBackAsItsStatusUnread",
         .plan = {{"/moved", R"({"status": 302, "headers": {"Location": "/target"}, "body": "{\"ok\": true}"})"}},
         .path = "/moved",
         .status = 302,
         .pieces = std::vector<std::string>{},
         .server_saw =
             [](const std::vector<nlohmann::json>& seen) {
                 for (const auto& s : seen) EXPECT_NE(s["path"], "/target");
             }},
        {.name = "AServerErrorComesBackAsItsStatusUnread",
         .plan = {{"/broken", R"({"status": 500, "body": "{\"ok\": true}"})"}},
         .path = "/broken",
         .status = 500,
         .pieces = std::vector<std::string>{}},
        {.name = "ASinkThatHasEnoughEndsTheTransferNormally",
         .plan = {{"/huge", R"({"size": 5000000})"}},
         .path = "/huge",
         .enough = 32768,
         .at_least = 32769,
         .at_most = 4999999},
        // A failure of the sink's own (the file it writes, a size check) is the caller's error,
        // not an answer with a cut body; the sink is not called again after it.
        {.name = "AnErrorOfTheSinkComesOutOfSendAsThrown",
         .plan = {{"/download", R"({"size": 200000})"}},
         .path = "/download",
         .throw_at = 2,
         .ends = Ends::SinkError,
         .body_pieces = 2},
        {.name = "AnErrorOfTheSinkAtItsFirstCallComesOutOfSendAsThrown",
         .plan = {{"/download", R"({"size": 200000})"}},
         .path = "/download",
         .throw_at = 0,
         .ends = Ends::SinkError,
         .pieces = std::vector<std::string>{""}},
        // The sink hears of a 2xx answer once its status is known: one empty piece before the body.
        {.name = "AServerSilentBeforeItsStatusTimesOut",
         .plan = {{"/late", R"({"delay": 4})"}},
         .path = "/late",
         .timeout_seconds = 1,
         .ends = Ends::Failure,
         .pieces = std::vector<std::string>{}},
        {.name = "AServerSilentAfterItsHeadersTimesOut",
         .plan = {{"/stalled", R"({"stall": 4})"}},
         .path = "/stalled",
         .timeout_seconds = 1,
         .ends = Ends::Failure,
         .pieces = std::vector<std::string>{""}},
        {.name = "AnAnswerOutside2xxIsNotHeard",
         .plan = {{"/missing", R"({"status": 404})"}},
         .path = "/missing",
         .timeout_seconds = 1,
         .status = 404,
         .pieces = std::vector<std::string>{}},
        {.name = "A2xxAnswerIsHeardAsAnEmptyPieceThenItsBody",
         .path = "/small",
         .timeout_seconds = 1,
         .pieces = std::vector<std::string>{"", R"({"ok": true, "id": "0123456789ab"})"}},
        {.name = "NothingListeningFails", .path = "/x", .listener = "refused", .ends = Ends::Failure},
        {.name = "ACertificateOfACaNobodyTrustsFails", .path = "/x", .listener = "stranger", .ends = Ends::Failure},
        {.name = "ACertificateForAnotherHostNameFails", .path = "/x", .listener = "other_host", .ends = Ends::Failure},
        {.name = "TheProgramsOwnClientDoesNotTrustTheTestCa",
         .path = "/x",
         .system_client = true,
         .ends = Ends::Failure},
        {.name = "OnlyHttpsAddressesAreAsked", .path = "/plain", .scheme = "http", .ends = Ends::Failure},
        // A body that ends before the length its answer announced is an error of its own: what
        // came is all there is, and asking again may get the rest.
        {.name = "AnEarlyCloseIsABodyCutShort",
         .plan = {{"/closed", R"({"size": 500, "length": 1000})"}},
         .path = "/closed",
         .ends = Ends::CutShort,
         .at_least = 500,
         .at_most = 500},
        {.name = "AnEarlyCloseWithCloseNotifyIsABodyCutShort",
         .plan = {{"/closed_tls", R"({"size": 500, "length": 1000, "cut": "tls"})"}},
         .path = "/closed_tls",
         .ends = Ends::CutShort,
         .at_least = 500,
         .at_most = 500},
        {.name = "AnEarlyCloseBeforeAnyByteOfTheBodyIsABodyCutShort",
         .plan = {{"/closed_at_once", R"({"body": "", "length": 1000})"}},
         .path = "/closed_at_once",
         .ends = Ends::CutShort,
         .pieces = std::vector<std::string>{""}},
        // A reset while the client waits for more is the network's failure. (The sink may not
        // hear the bytes before it: WinHTTP under Wine drops those of a read that fails.)
        {.name = "AResetWhileReadingIsAFailureNotACut",
         .plan = {{"/reset", R"({"size": 500, "length": 1000, "hold": 2, "cut": "reset"})"}},
         .path = "/reset",
         .ends = Ends::Failure,
         .at_most = 500},
        // Another status's body is not read, so how it ends is nobody's concern.
        {.name = "AnAnswerOutside2xxWithACutBodyIsItsStatus",
         .plan = {{"/missing_cut", R"({"status": 404, "body": "", "length": 1000})"}},
         .path = "/missing_cut",
         .status = 404,
         .pieces = std::vector<std::string>{}},
    };
    return all;
}

// The loopback server and a client that trusts its CA, for each test.
class HttpsClient : public testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        server_ = reach_server(&why_not);
        if (!server_) GTEST_SKIP() << why_not;
        client_ = platform::make_https_trusting(server_->ca_pem());
    }

    test_https::ServerFolder* server_ = nullptr;
    std::unique_ptr<platform::Https> client_;
};

class HttpsContract : public HttpsClient, public testing::WithParamInterface<Case> {};

TEST_P(HttpsContract, Holds) {
    const Case& c = GetParam();
    for (const auto& [path, answer] : c.plan) server_->plan(path, nlohmann::json::parse(answer));
    const std::size_t before = server_->requests().size();

    platform::HttpsRequest r;
    r.method = c.method;
    r.url = (c.scheme == "https" ? server_->origin(c.listener)
                                 : c.scheme + "://127.0.0.1:" + std::to_string(server_->port(c.listener))) +
            c.path;
    r.headers = c.headers;
    r.body = c.body;
    r.timeout_seconds = c.timeout_seconds;

    std::vector<std::string> heard;
    std::size_t bytes = 0;
    int body_pieces = 0;
    bool threw = false;
    const auto sink = [&](std::string_view piece) {
        EXPECT_FALSE(threw) << "the sink was called again after it threw";
        heard.emplace_back(piece);
        bytes += piece.size();
        if (!piece.empty()) ++body_pieces;
        if ((c.throw_at == 0 && heard.size() == 1) || (c.throw_at > 0 && !piece.empty() && body_pieces == c.throw_at)) {
            threw = true;
            throw DiskFull(DISK_FULL);
        }
        return bytes <= c.enough;
    };
    platform::Https& client = c.system_client ? platform::system_https() : *client_;
    try {
        const int status = client.send(r, sink);
        EXPECT_EQ(c.ends, Ends::Status) << "send returned " << status;
        EXPECT_EQ(status, c.status);
    } catch (const DiskFull& e) {
        EXPECT_EQ(c.ends, Ends::SinkError) << e.what();
        EXPECT_STREQ(e.what(), DISK_FULL);
    } catch (const platform::HttpsCutShort& e) {
        EXPECT_EQ(c.ends, Ends::CutShort) << e.what();
    } catch (const platform::HttpsError& e) {
        EXPECT_EQ(c.ends, Ends::Failure) << e.what();
    }

    // Whatever the sink heard began with the empty piece.
    if (!heard.empty()) {
        EXPECT_EQ(heard[0], "");
    }
    if (c.throw_at >= 0) {
        EXPECT_EQ(heard.size(), static_cast<std::size_t>(c.throw_at) + 1) << "one call per piece";
    }
    if (c.pieces) {
        EXPECT_EQ(heard, *c.pieces);
    }
    if (c.body_heard) {
        std::string body;
        for (const auto& p : heard) body += p;
        EXPECT_EQ(body, *c.body_heard);
    }
    EXPECT_GE(bytes, c.at_least);
    EXPECT_LE(bytes, c.at_most);
    if (c.body_pieces >= 0) {
        EXPECT_EQ(body_pieces, c.body_pieces);
    }
    if (c.server_saw) {
        const std::vector<nlohmann::json> all = server_->requests();
        const auto first = all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size()));
        c.server_saw(std::vector<nlohmann::json>(first, all.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpsContract, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Nothing of one request carries over to the next: no cookie, no connection, no user agent of
// the client's own (the update's requests send none).
TEST_F(HttpsClient, EachRequestStandsAlone) {
    server_->plan("/first",
                  nlohmann::json::parse(R"({"keep_alive": true, "headers": {"Set-Cookie": "visit=1; Path=/"}})"));
    server_->plan("/second", nlohmann::json::parse(R"({"keep_alive": true})"));
    const std::size_t before = server_->requests().size();
    for (const char* path : {"/first", "/second"}) {
        platform::HttpsRequest r;
        r.url = server_->origin() + path;
        EXPECT_EQ(client_->send(r, [](std::string_view) { return true; }), 200) << path;
    }
    const auto seen = server_->requests();
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_NE(seen[before]["connection"], seen[before + 1]["connection"]);
    for (const auto& entry : {seen[before], seen[before + 1]}) {
        EXPECT_EQ(header(entry, "Cookie"), "<absent>") << entry.dump();
        EXPECT_EQ(header(entry, "User-Agent"), "<absent>") << entry.dump();
    }
}

TEST(HttpsRoots, ATextWithoutACertificateIsRefused) {
    EXPECT_THROW(platform::make_https_trusting("not a certificate"), platform::HttpsError);
}

}  // namespace https_contract
