// The service client against a real HTTPS server on 127.0.0.1: what goes out byte for byte,
// and what comes back for each kind of answer.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "https_server/https_server.h"
#include "platform/https_testing.h"
#include "service_client/client.h"

namespace {

using service_client::Client;
using service_client::Identity;

// The server is started once and shared by the whole suite, while each test gets its own client.
// SetUp does not reset the server's request log, so a test reads its own request as
// requests().back() right after sending it.
class ServiceClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test_https::Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        https_ = platform::make_https_trusting(server_->ca_pem());
        // The client is built on *https_, so that object has to be created first. The lambda
        // captures this and hands out a copy of who_ when called, so the client must not outlive
        // the fixture.
        client_ = std::make_unique<Client>(*https_, server_->origin(), [this] { return who_; });
    }
    // The error text a request ends with, or "" when it returned.
    std::string failure(const std::string& route, const core::Json& payload = core::Json::object()) {
        // Catching std::exception turns an error of another kind into its text too, so a table of
        // cases reports a mismatch and carries on with the next row. An error with an empty text
        // would look like success.
        try {
            client_->request(route, payload, "");
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    static test_https::Server* server_;
    // Declared before client_ and therefore destroyed after it, since members go in reverse order.
    std::unique_ptr<platform::Https> https_;
    std::unique_ptr<Client> client_;
    Identity who_{"s3cret-token", "machine-42"};
};

test_https::Server* ServiceClientTest::server_ = nullptr;

TEST_F(ServiceClientTest, ThePostIsPureAsciiJsonWithTheFixedHeaders) {
    server_->plan("/api/feedback", {{"body", "{\"ok\": true, \"id\": \"x\"}"}});
    const core::Json payload = {{"machine", "m"}, {"message", "น้ำ 😀"}, {"n", 1.5}, {"list", {1, 2}}};
    const core::Json answer = client_->request("/api/feedback", payload, "tok");
    EXPECT_EQ(answer, core::Json::parse("{\"ok\": true, \"id\": \"x\"}"));

    const auto seen = server_->requests().back();
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["path"], "/api/feedback");
    // The keys keep the order in which they were written: sorted, "list" would come before
    // "machine". Characters outside ASCII go out as escaped UTF-16 units, so U+1F600 needs a
    // surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give d83d and lower
    // ten bits 0x200 give de00.
    EXPECT_EQ(seen["body"],
              "{\"machine\": \"m\", \"message\": \"\\u0e19\\u0e49\\u0e33 \\ud83d\\ude00\", \"n\": 1.5, \"list\": [1, 2]}");
    EXPECT_EQ(test_https::Server::header(seen, "Content-Type"), "application/json");
    EXPECT_EQ(test_https::Server::header(seen, "User-Agent"), "Pelq-Fishing-Online/1.0");
    EXPECT_EQ(test_https::Server::header(seen, "Authorization"), "Bearer tok");

    // An empty credential leaves the Authorization header out altogether instead of sending a bare
    // Bearer.
    client_->request("/api/feedback", payload, "");
    EXPECT_EQ(test_https::Server::header(server_->requests().back(), "Authorization"), "<absent>");
    EXPECT_EQ(test_https::Server::header(server_->requests().back(), "User-Agent"), "Pelq-Fishing-Online/1.0");
}

TEST_F(ServiceClientTest, SendDiagnosticAppendsTheMachineAndLeavesTheReportAlone) {
    server_->plan("/api/diagnostics", {{"body", "{\"ok\": true, \"id\": \"0123456789ab\"}"}});
    const core::Json report = {{"schema", 1}, {"reason", "manual"}};
    // No credential or machine is passed here: both come from who_ through the callback given to
    // the constructor.
    const core::Json answer = client_->send_diagnostic(report);
    EXPECT_EQ(answer["id"], "0123456789ab");
    // The machine key has to go into a copy, as the caller's report must be unchanged after the
    // call.
    EXPECT_EQ(report, (core::Json{{"schema", 1}, {"reason", "manual"}}));
    const auto seen = server_->requests().back();
    EXPECT_EQ(seen["path"], "/api/diagnostics");
    EXPECT_EQ(seen["body"], "{\"schema\": 1, \"reason\": \"manual\", \"machine\": \"machine-42\"}");
    EXPECT_EQ(test_https::Server::header(seen, "Authorization"), "Bearer s3cret-token");
}

TEST_F(ServiceClientTest, EachKindOfAnswer) {
    struct Case {
        const char* what;
        core::Json plan;
        std::string error;  // "" = returned
    };
    // The two sizes around 32768 pin the limit as inclusive. The server error carries a body that
    // would pass as an answer, so the status has to count whatever the body says.
    const std::vector<Case> cases = {
        {"ok false is an answer", {{"body", "{\"ok\": false}"}}, ""},
        {"an array is returned as it is", {{"body", "[]"}}, ""},
        {"exactly the limit", {{"size", 32768}}, ""},
        {"one byte over", {{"size", 32769}}, "คำตอบจากเซิร์ฟเวอร์ไม่ถูกต้อง"},
        {"far over", {{"size", 3000000}}, "คำตอบจากเซิร์ฟเวอร์ไม่ถูกต้อง"},
        {"empty body", {{"body", ""}}, "คำตอบจากเซิร์ฟเวอร์ไม่ใช่ JSON"},
        {"not JSON", {{"body", "<html>"}}, "คำตอบจากเซิร์ฟเวอร์ไม่ใช่ JSON"},
        {"server error", {{"status", 500}, {"body", "{\"ok\": true}"}}, "เซิร์ฟเวอร์ตอบ HTTP 500"},
        {"redirect", {{"status", 302}, {"headers", {{"Location", "/target"}}}}, "เซิร์ฟเวอร์ตอบ HTTP 302"},
    };
    for (const Case& c : cases) {
        server_->plan("/case", c.plan);
        EXPECT_EQ(failure("/case"), c.error) << c.what;
    }
    // The redirect must end as an error and must not be followed either, which shows in the log as
    // no request for its target.
    for (const auto& seen : server_->requests()) EXPECT_NE(seen["path"], "/target");
}

TEST_F(ServiceClientTest, NetworkAndCertificateFailuresPassThrough) {
    for (const char* listener : {"refused", "stranger", "other_host"}) {
        // Uses the same trusted CA as the fixture's client but another listener, so the connection
        // itself is what fails. The exception type has to reach the caller unconverted, which
        // failure() could not show because it keeps just the text.
        Client other(*https_, server_->origin(listener), [] { return Identity{}; });
        EXPECT_THROW(other.request("/api/feedback", core::Json::object(), ""), platform::HttpsError) << listener;
    }
}

TEST_F(ServiceClientTest, TheTimeOutFollowsTheRoute) {
    EXPECT_EQ(service_client::timeout_for("/api/diagnostics"), 20.0);
    EXPECT_EQ(service_client::timeout_for("/api/feedback"), 5.0);
    // The route is matched exactly: one trailing slash is enough to fall back to 5 seconds.
    EXPECT_EQ(service_client::timeout_for("/api/diagnostics/"), 5.0);
    // A server silent past the 5 s of an ordinary route.
    server_->plan("/slow", {{"delay", 8}});
    // With the 20 seconds of the diagnostics route the answer would arrive after 8 and nothing
    // would be thrown.
    EXPECT_THROW(client_->request("/slow", core::Json::object(), ""), platform::HttpsError);
}

TEST(ServiceTruth, OkFollowsTheUsualTruthRule) {
    // Arrays and objects count by being non-empty, whatever they hold, so [0] and {"a": 0} are
    // true.
    for (const char* text : {"true", "1", "-0.5", "\"x\"", "[0]", "{\"a\": 0}"})
        EXPECT_TRUE(service_client::truthy(core::Json::parse(text))) << text;
    for (const char* text : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"})
        EXPECT_FALSE(service_client::truthy(core::Json::parse(text))) << text;
}

TEST(ServiceIdentity, TheMachineIdentifierIsMadeOnceAndTheTokenReadFromItsFile) {
    // The process id keeps parallel runs apart. A directory left by an earlier run with the same
    // id is removed first, because the first load must start without any stored identity.
    const auto dir = std::filesystem::temp_directory_path() / ("pelq-identity-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const Identity first = service_client::load_identity(dir);
    // A missing token file gives an empty credential and no error.
    EXPECT_EQ(first.credential, "");
    EXPECT_EQ(first.machine.size(), 32u);
    EXPECT_EQ(service_client::load_identity(dir).machine, first.machine);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next load reads it. Just the first line counts, without its surrounding
    // blanks and carriage return.
    std::ofstream(dir / "service-token.txt") << "  abc.def  \r\nsecond line\r\n";
    EXPECT_EQ(service_client::load_identity(dir).credential, "abc.def");
    std::filesystem::remove_all(dir);
}

}  // namespace
