// The HTTPS client against a real TLS server on 127.0.0.1 with a CA made for the test.
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "https_server/https_server.h"
#include "platform/https.h"
#include "platform/https_testing.h"

namespace {

using platform::HttpsError;
using platform::HttpsRequest;

class HttpsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test_https::Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override { client_ = platform::make_https_trusting(server_->ca_pem()); }

    // Sends and collects the body; `limit` stops reading past that many bytes.
    int send(const HttpsRequest& r, std::string* body = nullptr, std::size_t limit = 1 << 20) {
        std::string got;
        const int status = client_->send(r, [&](std::string_view piece) {
            got.append(piece);
            return got.size() <= limit;
        });
        if (body) *body = got;
        return status;
    }

    HttpsRequest get(const std::string& path, const std::string& listener = "good") {
        HttpsRequest r;
        r.url = server_->origin(listener) + path;
        r.timeout_seconds = 5;
        return r;
    }

    static test_https::Server* server_;
    std::unique_ptr<platform::Https> client_;
};

test_https::Server* HttpsTest::server_ = nullptr;

TEST_F(HttpsTest, PostSendsItsBodyAndHeadersAsGivenAndReadsTheAnswer) {
    server_->plan("/post", {{"body", "{\"ok\": true}"}});
    HttpsRequest r = get("/post");
    r.method = "POST";
    r.body = "{\"a\": \"\\u0e01\"}";
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", "probe/1"}, {"Authorization", "Bearer t"}};
    std::string body;
    EXPECT_EQ(send(r, &body), 200);
    EXPECT_EQ(body, "{\"ok\": true}");

    const auto seen = server_->requests().back();
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["path"], "/post");
    EXPECT_EQ(seen["body"], r.body);
    EXPECT_EQ(test_https::Server::header(seen, "Content-Type"), "application/json");
    EXPECT_EQ(test_https::Server::header(seen, "User-Agent"), "probe/1");
    EXPECT_EQ(test_https::Server::header(seen, "Authorization"), "Bearer t");
    EXPECT_EQ(test_https::Server::header(seen, "Expect"), "<absent>");
}

// Nothing of one request carries over to the next: no cookie, no connection, no user agent of
// the client's own (the update's requests send none).
TEST_F(HttpsTest, EachRequestStandsAlone) {
    server_->plan("/first", {{"keep_alive", true}, {"headers", {{"Set-Cookie", "visit=1; Path=/"}}}});
    server_->plan("/second", {{"keep_alive", true}});
    const std::size_t before = server_->requests().size();
    EXPECT_EQ(send(get("/first")), 200);
    EXPECT_EQ(send(get("/second")), 200);
    const auto seen = server_->requests();
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_NE(seen[before]["connection"], seen[before + 1]["connection"]);
    for (const auto& entry : {seen[before], seen[before + 1]}) {
        EXPECT_EQ(test_https::Server::header(entry, "Cookie"), "<absent>") << entry.dump();
        EXPECT_EQ(test_https::Server::header(entry, "User-Agent"), "<absent>") << entry.dump();
    }
}

TEST_F(HttpsTest, GetReadsTheWholeBody) {
    server_->plan("/big", {{"size", 200000}});
    std::string body;
    EXPECT_EQ(send(get("/big"), &body), 200);
    EXPECT_EQ(body.size(), 200000u);
    EXPECT_EQ(server_->requests().back()["method"], "GET");
}

TEST_F(HttpsTest, StatusesOutside2xxComeBackWithTheirBodyUnread) {
    server_->plan("/moved", {{"status", 302}, {"headers", {{"Location", "/target"}}}, {"body", "{\"ok\": true}"}});
    server_->plan("/broken", {{"status", 500}, {"body", "{\"ok\": true}"}});
    for (const auto& [path, status] : std::vector<std::pair<std::string, int>>{{"/moved", 302}, {"/broken", 500}}) {
        bool called = false;
        EXPECT_EQ(client_->send(get(path),
                                [&](std::string_view) {
                                    called = true;
                                    return true;
                                }),
                  status)
            << path;
        EXPECT_FALSE(called) << path;
    }
    for (const auto& seen : server_->requests()) EXPECT_NE(seen["path"], "/target");
}

TEST_F(HttpsTest, ASinkThatHasEnoughEndsTheTransferNormally) {
    server_->plan("/huge", {{"size", 5000000}});
    std::string body;
    EXPECT_EQ(send(get("/huge"), &body, 32768), 200);
    EXPECT_GT(body.size(), 32768u);
    EXPECT_LT(body.size(), 5000000u);
}

// A failure of the sink's own (the file it writes, a size check) is the caller's error, not an
// answer with a cut body.
TEST_F(HttpsTest, AnErrorOfTheSinkComesOutOfSendAsThrown) {
    struct DiskFull : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    server_->plan("/download", {{"size", 200000}});
    // The call that throws: the first, with its empty piece before the body, or the second piece
    // of the body.
    for (const bool first : {false, true}) {
        int calls = 0, pieces = 0;
        try {
            client_->send(get("/download"), [&](std::string_view piece) {
                ++calls;
                if (!piece.empty()) ++pieces;
                if (first || pieces == 2) throw DiskFull("no space left for the download");
                return true;
            });
            ADD_FAILURE() << "send returned (first: " << first << ")";
        } catch (const DiskFull& e) {
            EXPECT_STREQ(e.what(), "no space left for the download");
        }
        EXPECT_EQ(pieces, first ? 0 : 2);
        EXPECT_EQ(calls, first ? 1 : 3);
    }
}

TEST_F(HttpsTest, ASilentServerTimesOut) {
    server_->plan("/late", {{"delay", 4}});
    server_->plan("/stalled", {{"stall", 4}});
    server_->plan("/missing", {{"status", 404}});
    // The sink hears of a 2xx answer once its status is known: one empty piece before the body.
    const struct {
        const char* path;
        bool fails;
        std::vector<std::string> pieces;
    } cases[] = {
        {"/late", true, {}},
        {"/stalled", true, {""}},
        {"/missing", false, {}},
        {"/small", false, {"", "{\"ok\": true, \"id\": \"0123456789ab\"}"}},
    };
    for (const auto& c : cases) {
        HttpsRequest r = get(c.path);
        r.timeout_seconds = 1;
        std::vector<std::string> pieces;
        auto sink = [&](std::string_view piece) {
            pieces.emplace_back(piece);
            return true;
        };
        if (c.fails)
            EXPECT_THROW(client_->send(r, sink), HttpsError) << c.path;
        else
            EXPECT_NO_THROW(client_->send(r, sink)) << c.path;
        EXPECT_EQ(pieces, c.pieces) << c.path;
    }
}

// A body that ends before the length its answer announced is told apart from a failure of the
// network while reading: the first may be asked again, the second is the network's error.
TEST_F(HttpsTest, ABodyCutShortIsAnErrorOfItsOwn) {
    enum Ends { Cut, Failed, Answered };
    const std::string half(500, 'a');
    const struct {
        const char* path;
        nlohmann::json plan;
        Ends ends;
        std::size_t heard;  // bytes the sink took
    } cases[] = {
        {"/closed", {{"body", half}, {"length", 1000}}, Cut, 500},
        {"/closed_tls", {{"body", half}, {"length", 1000}, {"cut", "tls"}}, Cut, 500},
        {"/closed_at_once", {{"body", ""}, {"length", 1000}}, Cut, 0},
        {"/reset", {{"body", half}, {"length", 1000}, {"hold", 1}, {"cut", "reset"}}, Failed, 500},
        {"/stalled_body", {{"stall", 4}}, Failed, 0},
        // Another status's body is not read: how it ends is nobody's concern.
        {"/missing_cut", {{"status", 404}, {"body", ""}, {"length", 1000}}, Answered, 0},
    };
    for (const auto& c : cases) {
        server_->plan(c.path, c.plan);
        HttpsRequest r = get(c.path);
        r.timeout_seconds = 2;
        std::string body;
        try {
            const int status = client_->send(r, [&](std::string_view piece) {
                body.append(piece);
                return true;
            });
            EXPECT_EQ(c.ends, Answered) << c.path << " answered " << status;
            EXPECT_EQ(status, 404) << c.path;
        } catch (const platform::HttpsCutShort& e) {
            EXPECT_EQ(c.ends, Cut) << c.path << ": " << e.what();
        } catch (const HttpsError& e) {
            EXPECT_EQ(c.ends, Failed) << c.path << ": " << e.what();
        }
        EXPECT_EQ(body.size(), c.heard) << c.path;
    }
}

TEST_F(HttpsTest, RefusedConnectionsAndUntrustedCertificatesFail) {
    struct Case {
        const char* listener;
        const char* what;
    };
    for (const Case& c : {Case{"refused", "nothing listens"}, Case{"stranger", "a CA nobody trusts"},
                          Case{"other_host", "a certificate for another host name"}}) {
        EXPECT_THROW(send(get("/x", c.listener)), HttpsError) << c.what;
    }
}

TEST_F(HttpsTest, TheProgramsOwnClientDoesNotTrustTheTestCa) {
    EXPECT_THROW(platform::system_https().send(get("/x"), [](std::string_view) { return true; }), HttpsError);
}

TEST_F(HttpsTest, OnlyHttpsAddressesAreAsked) {
    HttpsRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(server_->port("good")) + "/plain";
    EXPECT_THROW(send(r), HttpsError);
}

TEST_F(HttpsTest, RequestsFromSeveralThreadsShareOneClient) {
    server_->plan("/shared", {{"body", "{\"ok\": 1}"}});
    std::vector<int> statuses(6, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                statuses[i] = client_->send(get("/shared"), [](std::string_view) { return true; });
            } catch (const HttpsError&) {
                statuses[i] = -1;
            }
        });
    for (auto& t : threads) t.join();
    for (int s : statuses) EXPECT_EQ(s, 200);
}

TEST(HttpsRoots, ATextWithoutACertificateIsRefused) {
    EXPECT_THROW(platform::make_https_trusting("not a certificate"), HttpsError);
}

}  // namespace
