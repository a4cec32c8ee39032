// Picture reports through the service client to a real HTTPS server on 127.0.0.1: the members
// the service receives, and a failing upload reported as a text while the recorder goes on.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/json_reader.h"
#include "https_server/https_server.h"
#include "platform/https_testing.h"
#include "recorder_fixture.h"
#include "service_client/client.h"

namespace {

using namespace recorder_test;

// Runs one report through recorder, client and server, then reads the received request back. The
// recorder is declared last, so it is destroyed first, while the clock, client, HTTPS object and
// server it uses still exist.
TEST(PictureUpload, TheServiceReceivesTheReportWithTheMachineUnderTheCredential) {
    test_https::Server server;
    auto https = platform::make_https_trusting(server.ca_pem());
    auto client = std::make_shared<service_client::Client>(*https, server.origin(), [] {
        return service_client::Identity{"tok-1", "machine-9"};
    });
    core::FakeClock clock{1000.0, 1.7e9};
    // The callback copies the shared_ptr, so the client lives at least as long as the recorder's
    // sender.
    diagnostics::Recorder rec([client](const core::Json& report) { return client->send_diagnostic(report); }, clock);
    rec.consent(true);
    rec.key(30, true);
    core::Json m = meta(true, 1, "W", "W");
    // A Thai value puts non-ASCII text into the report, which the body checks below depend on;
    // with ASCII metadata alone they would prove little about escaping.
    m["character"] = "หญิง";
    rec.observe(picture(), m);
    ASSERT_TRUE(rec.trigger("manual"));
    rec.flush(true);
    const auto texts = wait_texts(rec, 2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "ส่งรายงานภาพแล้ว: 01234567");

    const auto seen = server.requests().back();
    EXPECT_EQ(seen["path"], "/api/diagnostics");
    EXPECT_EQ(test_https::Server::header(seen, "Authorization"), "Bearer tok-1");
    const std::string body = seen["body"];
    // The cast matters where char is signed: a byte such as 0xE0 would be negative there, pass the
    // comparison and hide unescaped UTF-8.
    EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(body.find("\"character\": \"\\u0e2b\\u0e0d\\u0e34\\u0e07\""), std::string::npos);
    const auto report = core::parse_json_bounded(body, 64);
    ASSERT_TRUE(report);
    std::vector<std::string> keys;
    for (auto it = report->begin(); it != report->end(); ++it) keys.push_back(it.key());
    // Comparing vectors fixes the order of the members as well as their names, so moving a member
    // in the report breaks this test.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "consent", "reason", "captured_at", "trigger_monotonic", "version",
                                              "frames", "keys", "machine"}));
    EXPECT_EQ((*report)["machine"], "machine-9");
    EXPECT_EQ((*report)["frames"].size(), 1u);
    EXPECT_EQ((*report)["keys"][0]["key"], "A");
}

TEST(PictureUpload, AFailingUploadIsATextAndTheNextReportStillGoes) {
    test_https::Server server;
    auto https = platform::make_https_trusting(server.ca_pem());
    auto client = std::make_shared<service_client::Client>(*https, server.origin(), [] {
        return service_client::Identity{"", "m"};
    });
    core::FakeClock clock{1000.0, 1.7e9};
    diagnostics::Recorder rec([client](const core::Json& report) { return client->send_diagnostic(report); }, clock);
    rec.consent(true);
    struct Step {
        core::Json plan;
        std::string posted;
    };
    // The success comes last on purpose: the same recorder must still deliver r-77 after an HTTP
    // 503 and after a reply whose body says ok is false.
    for (const Step& s : {Step{{{"status", 503}}, "ส่งรายงานภาพไม่สำเร็จ: เซิร์ฟเวอร์ตอบ HTTP 503"},
                          Step{{{"body", "{\"ok\": false}"}}, "ส่งรายงานภาพไม่สำเร็จ: ไม่ได้รับการยืนยันจากเซิร์ฟเวอร์"},
                          Step{{{"body", "{\"ok\": true, \"id\": \"r-77\"}"}}, "ส่งรายงานภาพแล้ว: r-77"}}) {
        server.plan("/api/diagnostics", s.plan);
        clock.advance(60);
        rec.observe(picture(), meta());
        ASSERT_TRUE(rec.trigger("manual"));
        rec.flush(true);
        // Two texts are expected in every round, so wait_texts must return just the new ones; a
        // growing list would hold four in the second round.
        const auto texts = wait_texts(rec, 2);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], s.posted);
    }
}

}  // namespace
