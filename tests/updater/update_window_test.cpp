/*
 * Drives the update window in Tk with a service that answers from memory, a fake platform and
 * scripted dialog answers. open() builds the window, which begins its check by itself; wait_for()
 * then keeps the event loop turning until the window has settled, and the test reads its status,
 * notes and button. start() asks for consent and on yes installs, repoints the shortcuts and
 * starts the new program. serve() has to come before open(), because the check reads the manifest
 * it prepares.
 */
#include "updater/update_window.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "platform/fake/fake_platform.h"
#include "release_fixture.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"
#include "updater/extract.h"

namespace {

namespace fs = std::filesystem;
using release_fixture::file;

// Serves the manifest and the archive from memory; the manifest answer can be held back.
class Service : public platform::Https {
public:
    // The manifest and the archive are to be filled before open(), since a request may read them
    // from then on.
    std::string manifest_body;
    std::string archive;
    // Set before open() to keep the check waiting, and cleared by release().
    bool hold = false;

    // The flag changes under the same lock the waiter uses, so a request about to wait cannot miss
    // the wake-up.
    void release() {
        std::lock_guard<std::mutex> g(lock_);
        hold = false;
        cv_.notify_all();
    }

    // Only the ending of the address decides: latest.json gets the manifest, any other address the
    // archive, and the status is 200 for both. A held call blocks its thread while the test goes
    // on turning the event loop, so it must run on another thread.
    int send(const platform::HttpsRequest& r, const platform::HttpsSink& sink) override {
        if (r.url.ends_with("latest.json")) {
            std::unique_lock<std::mutex> g(lock_);
            cv_.wait(g, [this] { return !hold; });
            sink(manifest_body);
        } else {
            sink(archive);
        }
        return 200;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
};

class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        local = fs::temp_directory_path() / ("pelq-update-window-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(local);
        // The interpreter is shared between tests, so the main window is a toplevel with a name of
        // its own, which can be destroyed without ending Tk.
        parent = tk::Widget::root(*in).make("toplevel", in->unique_name("main"));
        service.archive = release_fixture::make_zip({file("SorelFishingBot-Online/SorelFishingBot.exe", "program")});
    }
    void TearDown() override {
        if (!in) return;
        // Comes first so that a check still held back can finish before the windows and the folder
        // go.
        service.release();
        if (parent.exists()) parent.destroy();
        dialog.reset();
        in->update();
        fs::remove_all(local);
    }

    void serve(const std::string& version) {
        // Each version announces the same archive from SetUp. The notes are added before signing,
        // so the signature covers them.
        core::Json m = release_fixture::manifest_for(version, service.archive);
        m["notes"] = "ปลาใหม่";
        service.manifest_body = keys.envelope(core::dump(m));
    }

    void open(const std::string& running = "3.4.2") {
        // Nothing has to listen at this address, as the service looks only at how an address ends.
        updater::Setup s{service, os, "https://127.0.0.1:9",
                         [this](const char* name) -> std::optional<std::string> {
                             if (std::string(name) == "LOCALAPPDATA") return local.string();
                             if (std::string(name) == "SystemRoot" && system_root) return std::string("C:\\Windows");
                             return std::nullopt;
                         },
                         running};
        s.key = keys.public_key;
        // A call with true adds one and a call with false takes one away: 1 means a switch begun
        // and not withdrawn, 0 means none or a matched pair.
        dialog = updater::update_window(*in, parent, s, dialogs, [this](bool starting) { switches += starting ? 1 : -1; });
    }

    // Processes Tk events while it waits, up to 20 seconds, and tells whether the condition came
    // true.
    bool wait_for(const std::function<bool()>& done) { return in->run_until(done, 20.0); }
    bool settled() { return !dialog->busy(); }

    tk::Interp* in = nullptr;
    release_fixture::KeyPair keys;
    Service service;
    platform::fake::FakePlatform os;
    tk::FakeDialogs dialogs;
    tk::Widget parent;
    fs::path local;
    bool system_root = true;
    int switches = 0;
    std::shared_ptr<updater::UpdateWindow> dialog;
};

TEST_F(UpdateWindowTest, ANewerReleaseByNumbersEnablesTheButtonAndClosingWaitsForTheCheck) {
    // Compared as text, 3.10.0 would sort before 3.9.9, because '1' comes before '9'. The button
    // is enabled only if the parts are compared as numbers.
    serve("3.10.0");
    service.hold = true;
    open("3.9.9");
    EXPECT_EQ(in->call({"wm", "title", dialog->window().path()}).str(), "อัปเดต Pelq Fishing");
    EXPECT_EQ(in->call({"wm", "transient", dialog->window().path()}).str(), parent.path());
    ASSERT_TRUE(wait_for([&] { return in->call({"grab", "current"}).str() == dialog->window().path(); }));
    EXPECT_EQ(dialog->status(), updater::CHECKING);
    EXPECT_FALSE(dialog->button_enabled());
    // Closing during the held check leaves the window in place; the same call after the check
    // removes it at once.
    dialog->close();
    EXPECT_TRUE(dialog->window().exists());

    service.release();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_EQ(dialog->status(), "มีรุ่นใหม่ 3.10.0");
    EXPECT_EQ(dialog->notes(), "ปลาใหม่");
    EXPECT_TRUE(dialog->button_enabled());
    dialog->close();
    EXPECT_FALSE(dialog->window().exists());
}

TEST_F(UpdateWindowTest, SameOrOlderVersionShowsTheNotesWithTheButtonOff) {
    for (const char* v : {"3.4.2", "3.4.1"}) {
        serve(v);
        open();
        ASSERT_TRUE(wait_for([&] { return settled(); }));
        EXPECT_EQ(dialog->status(), updater::UP_TO_DATE);
        EXPECT_EQ(dialog->notes(), "ปลาใหม่");
        EXPECT_FALSE(dialog->button_enabled());
        dialog->close();
    }
}

TEST_F(UpdateWindowTest, AFailedSignatureIsShownInItsOwnWords) {
    serve("3.4.3");
    release_fixture::KeyPair other;
    core::Json m = core::Json::parse(service.manifest_body);
    // A signature from another key over other data, while the payload stays untouched, so only the
    // verification can fail.
    m["signature"] = core::base64_encode(other.sign("x"));
    service.manifest_body = core::dump(m);
    open();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_EQ(dialog->status(), "อัปเดตไม่สำเร็จ: ตรวจลายเซ็นอัปเดตไม่ผ่าน\nยังใช้รุ่นเดิมได้ ปิดหน้าต่างแล้วลองใหม่");
    EXPECT_FALSE(dialog->button_enabled());
}

TEST_F(UpdateWindowTest, YesInstallsRepointsStartsTheNewVersionAndEndsTheOldWindow) {
    serve("3.4.3");
    open();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    // Answering no must leave the window as it was, with the button still on for the second try.
    dialogs.answer_yes_no(false);
    dialog->start();
    EXPECT_TRUE(dialog->button_enabled());

    dialogs.answer_yes_no(true);
    dialog->start();
    EXPECT_FALSE(dialog->button_enabled());
    EXPECT_TRUE(dialog->busy());
    // Waits for the main window to disappear, as that is how a successful update ends.
    ASSERT_TRUE(wait_for([&] { return !parent.exists(); }));
    EXPECT_EQ(switches, 1);
    // The self-test, then PowerShell for the shortcuts, then the new program started.
    ASSERT_EQ(os.processes().size(), 2u);
    EXPECT_EQ(os.processes()[0].back(), "--smoke-test");
    EXPECT_EQ(os.processes()[1][3], "-EncodedCommand");
    ASSERT_EQ(os.started().size(), 1u);
    const fs::path exe = os.started()[0][0];
    EXPECT_EQ(exe.filename(), "SorelFishingBot.exe");
    // The marker shows that the shortcut step was completed for the new version.
    EXPECT_TRUE(fs::exists(exe.parent_path().parent_path() / "shortcuts.done"));
}

TEST_F(UpdateWindowTest, InstallFailuresLeaveTheOldProgramRunning) {
    serve("3.4.3");
    // A single result is queued, so it is used up by the first attempt and the self-test of the
    // second gets the fake's default, a success.
    os.queue_process_result({false, 1});  // the new version's self-test fails
    open();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    dialogs.answer_yes_no(true);
    dialog->start();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    EXPECT_TRUE(dialog->status().starts_with(updater::FAILED)) << dialog->status();
    // The button stays off after a failure, so another attempt needs a new window.
    EXPECT_FALSE(dialog->button_enabled());
    EXPECT_TRUE(parent.exists());

    // Installed, but the shortcuts cannot be repointed: the user is told where it lies.
    system_root = false;
    dialog->close();
    open();
    ASSERT_TRUE(wait_for([&] { return settled(); }));
    dialogs.answer_yes_no(true);
    dialog->start();
    // Three dialogs in all: the consent of each attempt and then the notice with the new location.
    ASSERT_TRUE(wait_for([&] { return settled() && dialogs.asked().size() == 3; }));
    EXPECT_TRUE(dialog->status().starts_with(updater::NOT_STARTED)) << dialog->status();
    EXPECT_EQ(dialogs.asked().back().title, "ตำแหน่งโปรแกรมใหม่");
    // The message is the bare path, so it can be looked up on disk as it stands.
    EXPECT_TRUE(fs::exists(dialogs.asked().back().message));
    EXPECT_TRUE(parent.exists());
    // Over both failed attempts no switch may remain in force, and the new program must not have
    // been started.
    EXPECT_EQ(switches, 0);
    EXPECT_TRUE(os.started().empty());
}

}  // namespace
