// The main window as the user meets it: its tabs, the wiring of the fishing tab, the commands
// behind its buttons, closing, the crash-report offer, the toolkit's error handler, and
// pictures of each tab in both looks.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app_fixture.h"
#include "diagnostics/recorder.h"
#include "fishing/fishing_text.h"
#include "fishing/game_input.h"
#include "fishing/rail.h"
#include "food_water/food_panel.h"
#include "skill_macro/skill_panel.h"

namespace {

using Kind = tk::FakeDialogs::Kind;

std::vector<std::string> tab_titles(main_window::App& app) {
    std::vector<std::string> out;
    for (const tk::Obj& tab : app.notebook.call({"tabs"}).to_list())
        out.push_back(app.notebook.call({"tab", tab, "-text"}).str());
    return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AppTest, MainWindowShowsItsThreeTabsTitleSizeAndStandardArea) {
    main_window::App& a = make();
    EXPECT_EQ(tab_titles(a), (std::vector<std::string>{"ตกปลา · F9 / F10", "อาหาร / น้ำ · F11", "สกิลอัตโนมัติ · Ctrl+F9"}));
    EXPECT_EQ(in->call({"wm", "title", a.root.path()}).str(), "Pelq Fishing 3.4.2");
    EXPECT_EQ(a.notebook.call({"select"}).str(), a.pages[0]->frame().path());

    // Xvfb's screen is 1920 x 1080: the tab is given its size for the first area, the rail
    // strip of the whole screen; the window is 1250 x 890.
    std::vector<std::string> roi;
    for (const auto& v : a.fishing->roi) roi.push_back(v.get());
    EXPECT_EQ(roi, (std::vector<std::string>{"388", "600", "1144", "52"}));
    EXPECT_TRUE(wait_for([&] { return a.root.winfo_int("width") == 1250 && a.root.winfo_int("height") == 890; }))
        << a.root.winfo("geometry").str();
    EXPECT_EQ(in->call({"wm", "minsize", a.root.path()}).str(), "640 420");

    EXPECT_NE(a.theme, nullptr);
    const feature::FeatureState fishing = a.fishing->run().state();
    EXPECT_FALSE(fishing.running);
    EXPECT_EQ(fishing.start_at, 0);
    EXPECT_FALSE(fishing.target);
    EXPECT_FALSE(a.updating);
    // The fishing tab is built into the first page, the overlays' holder first.
    EXPECT_EQ(a.fishing->options.path(), in->call({"winfo", "children", a.pages[0]->inner().path()}).to_list().at(0).str());
    EXPECT_TRUE(failures.empty());
}

// --food-trial hands the tab no update command, so it shows no update button.
TEST_F(AppTest, TheUpdateButtonIsMissingOnlyInFoodTrial) {
    for (bool food_trial : {false, true}) {
        main_window::App& a = make(food_trial);
        EXPECT_EQ(static_cast<bool>(a.fishing->update_button), !food_trial) << food_trial;
        a.root.destroy();
    }
}

TEST(MainWindowSize, FollowsTheScreenAsDoesTheStandardArea) {
    const struct {
        int w, h;
        std::pair<int, int> size;
        fishing::Box area;
    } cases[] = {
        {1920, 1080, {1250, 890}, {388, 600, 1144, 52}},
        {1366, 768, {1250, 658}, {276, 427, 814, 37}},
        {1280, 720, {1220, 610}, {259, 400, 763, 35}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main_window::main_window_size(c.w, c.h), c.size) << c.w;
        EXPECT_EQ(fishing::default_roi(0, 0, c.w, c.h), c.area) << c.w;
    }
}

TEST_F(AppTest, ClosingLogsReleasesTheKeysAndDestroysTheWindow) {
    main_window::App& a = make();
    a.fishing->run().direction(fishing::SCAN_A);
    a.close();
    EXPECT_FALSE(a.root.exists());
    EXPECT_FALSE(os.held(fishing::SCAN_A));
    EXPECT_TRUE(contains(log_text(), " close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)\r\n"));
}

// A key-up the system refuses at close neither keeps the window open nor raises: the window
// goes, and the key stays marked for the release the program makes at exit.
TEST_F(AppTest, ARefusedKeyUpAtCloseStillDestroysTheWindow) {
    main_window::App& a = make();
    a.fishing->run().direction(fishing::SCAN_A);
    os.refuse_scan(fishing::SCAN_A);
    // The window manager's close request runs the handler Tk holds for it.
    in->call({"eval", in->call({"wm", "protocol", a.root.path(), "WM_DELETE_WINDOW"})});
    EXPECT_FALSE(a.root.exists());
    EXPECT_TRUE(contains(log_text(), "close() ถูกเรียก"));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(os.held(fishing::SCAN_A));
    EXPECT_THROW(a.release(), feature::InputRefused);
    os.accept_all();
    a.release();
    EXPECT_FALSE(os.held(fishing::SCAN_A));
}

// An error in a button command becomes an EXCEPTION record and the window stays usable: the
// update button with a key that will not go up.
TEST_F(AppTest, ACallbackErrorIsLoggedAndTheLoopGoesOn) {
    main_window::App& a = make();
    a.fishing->run().direction(fishing::SCAN_D);
    os.refuse_scan(fishing::SCAN_D);
    in->call({a.fishing->update_button.path(), "invoke"});
    const std::string log = log_text();
    EXPECT_TRUE(contains(log, " EXCEPTION in update\r\n"
                              "feature::InputRefused: Windows rejected input. Check game/app privilege levels.\r\n\r\n"))
        << log;
    EXPECT_EQ(a.fishing->status.get(), std::string(fishing::ERROR_PREFIX) + fishing::KEY_REFUSED);
    EXPECT_FALSE(a.updating);

    bool later = false;
    tk::Timer t = in->after(20, [&] { later = true; });
    EXPECT_TRUE(wait_for([&] { return later; }));
    EXPECT_TRUE(os.held(fishing::SCAN_D));  // still held after the refusal
    os.accept_all();
    in->call({a.pages[0]->inner().path() + ".body.play.row.stop", "invoke"});
    EXPECT_EQ(a.fishing->status.get(), fishing::STOPPED_TEXT);
    EXPECT_FALSE(os.held(fishing::SCAN_D));
}

const char* const START = "2026-12-20 10:00:00 --- เริ่มโปรแกรม 3.4.1 ---\r\n";
const char* const NOW = "2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n";

TEST_F(AppTest, AnAbnormalPreviousRunIsOfferedAndLogged) {
    main_window::App& a = make();
    write_log(std::string(START) + "2026-12-20 10:00:05 EXCEPTION feature::InputRefused: x\r\n\r\n" + NOW);
    for (bool yes : {false, true}) {
        a.fishing->status.set("running");
        dialogs.answer_yes_no(yes);
        a.offer_crash_report();
        EXPECT_EQ(a.fishing->status.get(), yes ? fishing::STOPPED_TEXT : "running");  // yes opens the log report
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "โปรแกรมปิดผิดปกติเมื่อครั้งก่อน");
    EXPECT_EQ(dialogs.asked()[0].message,
              "ครั้งที่แล้วโปรแกรมปิดโดยไม่ได้กดปิดเอง\n"
              "ต้องการเปิดหน้าต่างส่งสรุปบันทึกให้แอดมินไหม (ดูและแก้ข้อความได้ก่อนกดส่ง)");
    EXPECT_TRUE(contains(log_text(), " เสนอส่งบันทึก: 2026-12-20 10:00:00 v3.4.1 → ไม่มีบรรทัดจบ"));
}

TEST_F(AppTest, ANormalPreviousRunOrAFirstRunOffersNothing) {
    main_window::App& a = make();
    for (std::string text : {std::string(START) + "2026-12-20 10:10:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n" + NOW,
                             std::string(NOW), std::string()}) {
        write_log(text);
        a.offer_crash_report();
        EXPECT_EQ(log_text(), text);
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(AppTest, TheOfferSwallowsItsOwnErrors) {
    main_window::App& a = make();
    write_log(std::string(START) + NOW);
    // No answer queued: the question box fails; the offer ends quietly.
    EXPECT_NO_THROW(a.offer_crash_report());
    EXPECT_TRUE(failures.empty());
}

// The window tells the tab it is in front while the fishing page is the notebook's selected
// one: only then is the preview worth drawing.
TEST_F(AppTest, TheFishingPreviewIsShownOnlyWhileItsPageIsInFront) {
    main_window::App& a = make();
    EXPECT_TRUE(a.fishing->preview_shown());
    a.notebook.call({"select", a.pages[1]->frame().path()});
    EXPECT_FALSE(a.fishing->preview_shown());
    a.notebook.call({"select", a.pages[0]->frame().path()});
    EXPECT_TRUE(a.fishing->preview_shown());
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppTest, TheTabsSendersRaiseTheirOwnTextsAndAreNoFishingKeys) {
    main_window::App& a = make();
    a.recorder->consent(true);
    a.item_key(29, true);
    a.mouse_left(true);
    EXPECT_TRUE(os.held(29));
    EXPECT_FALSE(std::filesystem::exists(dir / "input_events.jsonl"));  // only fishing keys are logged
    EXPECT_TRUE(a.recorder->events().empty());
    os.refuse_next(2);
    const struct {
        const char* what;
        std::function<void()> send;
        const char* text;
    } refusals[] = {
        {"item key", [&] { a.item_key(29, false); }, feature::ITEM_KEY_REFUSED},
        {"left button", [&] { a.mouse_left(false); }, feature::MOUSE_REFUSED},
    };
    for (const auto& r : refusals) {
        try {
            r.send();
            ADD_FAILURE() << r.what << ": a refusal must raise";
        } catch (const feature::InputRefused& e) {
            EXPECT_STREQ(e.what(), r.text) << r.what;
        }
    }
    a.recorder->consent(false);
}

// At exit the program calls release() alone: every feature's inputs go up, and one refusal
// keeps neither the others down nor itself quiet.
TEST_F(AppTest, ReleaseLetsGoOfEveryFeatureAndRaisesTheFirstRefusal) {
    main_window::App& a = make();
    a.fishing->run().direction(fishing::SCAN_D);
    a.item_key(47, true);
    a.food->held = 47;
    a.item_key(16, true);
    a.skill->key_down = 16;
    os.refuse_scan(fishing::SCAN_D);
    EXPECT_THROW(a.release(), feature::InputRefused);
    EXPECT_EQ(os.held_keys(), (std::set<int>{fishing::SCAN_D}));
    EXPECT_FALSE(a.food->held);
    EXPECT_FALSE(a.skill->key_down);
    os.accept_all();
    a.release();
    EXPECT_TRUE(os.held_keys().empty());
}

// Pictures of the window for a person to look at: each tab, light and dark.
TEST_F(AppTest, ScreenshotsOfEachTabInBothLooks) {
    auto real = platform::make_platform();
    const std::filesystem::path out = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    const char* tabs[] = {"fishing", "food-water", "auto-skill"};
    for (const char* look : {"light", "dark"}) {
        core::write_file_atomic(dir / "ui-theme.json", std::string("{\"mode\": \"") + look + "\"}");
        main_window::App& a = make();
        ASSERT_EQ(a.theme->mode(), look);
        in->call({"raise", a.root.path()});
        const std::string legend = a.pages[0]->inner().path() + ".rail.legend";
        for (int t = 0; t < 3; ++t) {
            a.notebook.call({"select", t});
            // Settled: the notebook has its holder's size and the page its content's.
            const tk::Widget& page = a.pages[t]->canvas();
            ASSERT_TRUE(wait_for([&] {
                in->update();
                return a.holder->ready() && !a.holder->waiting() && page.winfo("viewable").to_bool() &&
                       a.notebook.winfo_int("width") == a.holder->frame().winfo_int("width") &&
                       a.pages[t]->inner().winfo_int("width") >= page.winfo_int("width") - 4 &&
                       (t != 0 || in->call({legend, "cget", "-wraplength"}).str() != "400");
            }));
            const int x = a.root.winfo_int("rootx"), y = a.root.winfo_int("rooty");
            const cv::Mat rgb = real->grab({x, y, x + a.root.winfo_int("width"), y + a.root.winfo_int("height")});
            cv::Mat bgr;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            const auto file = out / (std::string("main-") + tabs[t] + "-" + look + ".png");
            ASSERT_TRUE(cv::imwrite(file.string(), bgr)) << file;
        }
        a.root.destroy();
    }
}

}  // namespace
