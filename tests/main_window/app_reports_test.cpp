// The main window's problem reports: consent reaches the recorder, the two report buttons and
// the crash-report offer open the report window, and a message goes to a real HTTPS server.
#include <string>
#include <vector>

#include "app_fixture.h"
#include "diagnostics/recorder.h"
#include "fishing/fishing_text.h"
#include "https_server/https_server.h"
#include "platform/https_testing.h"
#include "service_client/client.h"

namespace {

class AppReports : public AppTest {
protected:
    // The report windows open on the main window now.
    std::vector<tk::Widget> report_windows() {
        // The title is checked as well as the class, since other toplevels may hang from the main
        // window. The two-button test relies on the newer window coming last.
        std::vector<tk::Widget> out;
        for (const tk::Obj& child : in->call({"winfo", "children", app->root.path()}).to_list()) {
            tk::Widget w(*in, child.str());
            if (w.winfo("class").str() == "Toplevel" && str({"wm", "title", w.path()}) == "ส่งรายงานให้แอดมิน")
                out.push_back(w);
        }
        return out;
    }
    // Tk's text widget keeps a newline of its own at the end, and reading to "end" includes it: an
    // empty box gives "\n".
    std::string box_text(const tk::Widget& window) { return str({window.path() + ".message", "get", "1.0", "end"}); }
    std::string str(std::initializer_list<tk::Obj> argv) { return in->call(argv).str(); }
    std::string report_button(const char* name) { return app->pages[0]->inner().path() + ".body.report.row." + name; }
};

TEST_F(AppReports, ConsentReachesTheRecorderAfterTheQuestion) {
    main_window::App& a = make();
    ASSERT_TRUE(a.recorder);
    EXPECT_FALSE(a.recorder->enabled());
    const std::string box = a.pages[0]->inner().path() + ".body.report.consent";
    // Answering no leaves the box unticked, so the second invoke ticks it again and needs its own
    // queued answer.
    for (bool yes : {false, true}) {
        dialogs.answer_yes_no(yes);
        in->call({box, "invoke"});
        EXPECT_EQ(a.recorder->enabled(), yes);
    }
    // Gives the recorder an event while it is on; without it the empty list below would prove
    // nothing.
    a.recorder->key(30, true);
    in->call({box, "invoke"});  // unticked: off, and what it held is gone
    EXPECT_FALSE(a.recorder->enabled());
    EXPECT_TRUE(a.recorder->events().empty());
}

TEST_F(AppReports, TheTwoButtonsStopFishingAndOpenTheReportWindow) {
    main_window::App& a = make();
    // Written before the log button is pressed, since the summary is built from this file.
    write_log("2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n");
    a.fishing->status.set("running");
    in->call({report_button("report"), "invoke"});
    EXPECT_EQ(a.fishing->status.get(), fishing::STOPPED_TEXT);
    auto windows = report_windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(box_text(windows[0]), "\n");

    // Set again because the first press left the stopped text, which would let the next check pass
    // without a stop.
    a.fishing->status.set("running");
    in->call({report_button("log"), "invoke"});
    EXPECT_EQ(a.fishing->status.get(), fishing::STOPPED_TEXT);
    windows = report_windows();
    ASSERT_EQ(windows.size(), 2u);
    const std::string summary = box_text(windows[1]);
    EXPECT_EQ(summary.rfind("[บันทึกการทำงานอัตโนมัติ] v3.4.2 · ", 0), 0u) << summary;
    EXPECT_NE(summary.find("2026-12-21 09:00:00 v3.4.2 → รอบนี้ (ยังเปิดอยู่)"), std::string::npos) << summary;
}

TEST_F(AppReports, YesToTheCrashOfferOpensTheReportWindowWithTheSummary) {
    main_window::App& a = make();
    // The 3.4.1 run has no closing line before 3.4.2 starts, which is what makes it count as an
    // abnormal end.
    write_log("2026-12-20 10:00:00 --- เริ่มโปรแกรม 3.4.1 ---\r\n2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n");
    dialogs.answer_yes_no(true);
    a.offer_crash_report();
    const auto windows = report_windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(box_text(windows[0]).find("2026-12-20 10:00:00 v3.4.1 → ไม่มีบรรทัดจบ"), std::string::npos);
}

TEST_F(AppReports, AMessageReachesTheServiceWithTheMachineAndTheCredential) {
    test_https::Server server;
    auto https = platform::make_https_trusting(server.ca_pem());
    main_window::App::Options o;
    o.root_path = "." + in->unique_name("app");
    // make() takes no service, so the App is built here with a client that talks to the local
    // server and supplies a fixed identity.
    o.service = std::make_shared<service_client::Client>(*https, server.origin(), [] {
        return service_client::Identity{"user-token", "machine-1"};
    });
    app = std::make_unique<main_window::App>(os, *in, dialogs, clock, dir, o);
    app->report_problem();
    const auto windows = report_windows();
    ASSERT_EQ(windows.size(), 1u);
    in->call({windows[0].path() + ".message", "insert", "1.0", "  ปลาไม่ขึ้น\n"});
    in->call({windows[0].path() + ".send", "invoke"});
    // The request is read from the server after the window reports success, so requests() is not
    // empty at back().
    ASSERT_TRUE(wait_for([&] { return str({windows[0].path() + ".status", "cget", "-text"}) == "ส่งรายงานแล้ว"; }, 30));
    const auto seen = server.requests().back();
    EXPECT_EQ(seen["path"], "/api/feedback");
    EXPECT_EQ(seen["body"], "{\"machine\": \"machine-1\", \"message\": \"\\u0e1b\\u0e25\\u0e32\\u0e44\\u0e21\\u0e48\\u0e02\\u0e36\\u0e49\\u0e19\"}");
    EXPECT_EQ(test_https::Server::header(seen, "Authorization"), "Bearer user-token");
    // The credential shows nowhere in the window and reaches no log.
    EXPECT_EQ(log_text().find("user-token"), std::string::npos);
}

}  // namespace
