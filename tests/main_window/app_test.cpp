// The main window as the user meets it: its tabs and controls, the commands behind them,
// closing, the crash-report offer and the toolkit's error handler.
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "diagnostics/recorder.h"
#include "fishing/capture_area.h"
#include "fishing/fishing_text.h"
#include "fishing/game_input.h"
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

// Pins the state that the later tests start from: preview, automatic start and quota protection
// on, consent off, no countdown and no target window.
TEST_F(AppTest, MainWindowShowsItsThreeTabsTitleSizeAndStandardArea) {
    main_window::App& a = make();
    EXPECT_EQ(tab_titles(a), (std::vector<std::string>{"ตกปลา · F9 / F10", "อาหาร / น้ำ · F11", "สกิลอัตโนมัติ · Ctrl+F9"}));
    EXPECT_EQ(in->call({"wm", "title", a.root.path()}).str(), "Pelq Fishing 3.4.2");
    EXPECT_EQ(a.notebook.call({"select"}).str(), a.pages[0]->frame().path());

    // Xvfb's screen is 1920 x 1080: the rail strip of the whole screen, the window 1250 x 890.
    std::vector<std::string> roi;
    // The four entries hold text, in the order left, top, width, height, so the numbers are
    // compared as strings.
    for (const auto& v : a.fishing->roi) roi.push_back(v.get());
    EXPECT_EQ(roi, (std::vector<std::string>{"388", "600", "1144", "52"}));
    // The window manager applies the size some time after the App asks for it, so the test waits
    // instead of reading once.
    EXPECT_TRUE(wait_for([&] { return a.root.winfo_int("width") == 1250 && a.root.winfo_int("height") == 890; }))
        << a.root.winfo("geometry").str();
    EXPECT_EQ(in->call({"wm", "minsize", a.root.path()}).str(), "640 420");

    EXPECT_NE(a.theme, nullptr);
    const feature::FeatureState fishing = a.fishing->run().state();
    EXPECT_FALSE(fishing.running);
    EXPECT_EQ(fishing.start_at, 0);
    EXPECT_FALSE(fishing.target);
    EXPECT_FALSE(a.updating);
    EXPECT_EQ(a.fishing->mode.get(), "Auto");
    EXPECT_TRUE(a.fishing->preview_only.get());
    EXPECT_TRUE(a.fishing->auto_start.get());
    EXPECT_TRUE(a.fishing->protect_quota.get());
    EXPECT_FALSE(a.fishing->diagnostic_consent.get());
    EXPECT_EQ(a.fishing->character.get(), "ไม่ระบุ");
    EXPECT_EQ(a.fishing->status.get(), fishing::FISH_HINT_TEXT);
    EXPECT_EQ(a.fishing->diagnostic_status.get(), fishing::CONSENT_OFF_START_TEXT);
    EXPECT_EQ(a.fishing->options.path(), in->call({"winfo", "children", a.pages[0]->inner().path()}).to_list().at(0).str());
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppTest, UpdateButtonCarriesTheVersionExceptInFoodTrial) {
    for (bool food_trial : {false, true}) {
        main_window::App& a = make(food_trial);
        const std::string play = a.pages[0]->inner().path() + ".body.play";
        std::vector<std::string> last_texts;
        // "pack slaves" answers in packing order, so back() is the widget packed last. A TFrame
        // has no -text option and cget would raise an error, hence the empty text for it.
        for (const tk::Obj& child : in->call({"pack", "slaves", play}).to_list())
            last_texts.push_back(in->call({"winfo", "class", child}).str() == "TFrame"
                                     ? ""
                                     : in->call({child.str(), "cget", "-text"}).str());
        ASSERT_FALSE(last_texts.empty());
        if (food_trial) {
            EXPECT_EQ(last_texts.back(), "รักษาโควต้า: เล่นทีละ 1 รอบแล้วหยุดให้ตรวจผล (แนะนำ)");
            EXPECT_FALSE(a.fishing->update_button);
        } else {
            EXPECT_EQ(last_texts.back(), "ตรวจอัปเดต · 3.4.2");
        }
        // make() builds the next App before it replaces the one held in app, so this window has to
        // go first if the two are not to stand side by side.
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
    // The expected areas scale the 1920 x 1080 one and round to the nearest pixel: for 1280 x 720,
    // 388 * 1280 / 1920 = 258.67 gives 259 and 52 * 720 / 1080 = 34.67 gives 35. The window sizes
    // fit the screen less 60 across and 110 down, capped at 1250 x 890: 1280 - 60 = 1220, while
    // 1366 - 60 = 1306 is cut to 1250.
    for (const auto& c : cases) {
        EXPECT_EQ(main_window::main_window_size(c.w, c.h), c.size) << c.w;
        EXPECT_EQ(fishing::default_roi(0, 0, c.w, c.h), c.area) << c.w;
    }
}

// Below 1000 pixels the three boxes stand in one column; from 1000 up in two.
TEST_F(AppTest, BoxesFollowTheWindowWidth) {
    main_window::App& a = make();
    const std::string body = a.pages[0]->inner().path() + ".body.";
    // "grid info" answers with one flat list of option and value in turn; pairing them up lets the
    // checks look values up by name. A missing option reads as an empty string and fails the
    // comparison.
    auto grid = [&](const char* box) {
        std::map<std::string, std::string> out;
        const auto items = in->call({"grid", "info", body + box}).to_list();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) out[items[i].str()] = items[i + 1].str();
        return out;
    };
    // The window opens 1250 wide, so 999 already forces a change, 1000 switches back to two
    // columns and 998 leaves them again: the limit is crossed in both directions.
    const struct {
        int width;
        const char* play_rowspan;
        const char* area_row;
        const char* area_column;
        const char* report_row;
    } cases[] = {{999, "1", "1", "0", "2"}, {1000, "2", "0", "1", "1"}, {998, "1", "1", "0", "2"}};
    for (const auto& c : cases) {
        in->call({"wm", "geometry", a.root.path(), std::to_string(c.width) + "x700"});
        // Resizing reaches the layout through the event loop. Once the area box has moved, the
        // others are read without waiting, so the boxes have to be placed in one go.
        EXPECT_TRUE(wait_for([&] { return grid("area")["-row"] == c.area_row; })) << c.width;
        EXPECT_EQ(grid("play")["-rowspan"], c.play_rowspan) << c.width;
        EXPECT_EQ(grid("area")["-column"], c.area_column) << c.width;
        EXPECT_EQ(grid("report")["-row"], c.report_row) << c.width;
        // The report box shares the area box's column: 1 beside the play box when wide, 0 below it
        // when narrow.
        EXPECT_EQ(grid("report")["-column"], "1" == std::string(c.area_column) ? "1" : "0") << c.width;
    }
}

// Mending a stored "config.json": only one of the three mode names, exactly, is taken.
TEST(StoredMode, TakesOnlyAnExactModeNameOfAnObject) {
    struct Case {
        std::optional<std::string> text;
        const char* want;
    };
    // A mode that can't be used falls back to "Auto" instead of failing, whether the file is
    // missing, empty, broken or of another shape. The match is case-sensitive, so "advanced" is
    // refused, and a file cut off after a good mode is refused whole.
    const Case cases[] = {
        {std::nullopt, "Auto"},
        {R"({"roi": [1, 2, 3, 4], "mode": "Advanced"})", "Advanced"},
        {R"({"mode": "Normal"})", "Normal"},
        {R"({"mode": "advanced"})", "Auto"},
        {R"({"mode": 2})", "Auto"},
        {R"({"mode": null})", "Auto"},
        {R"({"roi": [1, 2, 3, 4]})", "Auto"},
        {R"({"mode": "Advanced")", "Auto"},  // syntax error
        {R"(["mode", "Advanced"])", "Auto"},  // valid JSON, no object
        {R"("Advanced")", "Auto"},
        {"42", "Auto"},
        {"", "Auto"},
    };
    for (const Case& c : cases) EXPECT_EQ(fishing::stored_mode(c.text), c.want) << c.text.value_or("(missing)");
}

TEST_F(AppTest, StoredModeIsShownWithoutAStopAndOtherJsonStartsAsAuto) {
    for (const char* text : {R"({"mode": "Advanced"})", "[1, 2, 3]"}) {
        // Has to be on disk before make(), because the App reads the stored mode while it is being
        // built.
        core::write_file_atomic(dir / "config.json", text);
        main_window::App& a = make();
        EXPECT_EQ(a.fishing->mode.get(), text[0] == '{' ? "Advanced" : "Auto") << text;
        EXPECT_EQ(a.fishing->status.get(), fishing::FISH_HINT_TEXT);  // restoring the mode stops nothing
        a.root.destroy();
    }
}

// Every run option stops the run when the user changes it; the consent box and the character
// list do not.
TEST_F(AppTest, ChangingAnyRunOptionStopsTheRun) {
    main_window::App& a = make();
    const std::string play = a.pages[0]->inner().path() + ".body.play";
    const std::string area = a.pages[0]->inner().path() + ".body.area";
    const struct {
        std::string widget;
        bool stops;
    } cases[] = {
        {play + ".preview_only", true},
        {play + ".auto_start", true},
        {play + ".protect_quota", true},
        {area + ".lock", true},
        {play + ".row.stop", true},
        {a.pages[0]->inner().path() + ".body.report.consent", false},
    };
    for (const auto& c : cases) {
        // A run is imitated by its two visible traces, the status text and a held D key. A stop
        // must replace the one and release the other; checking the text alone would miss a key
        // left down.
        a.fishing->status.set("running");
        a.fishing->run().direction(fishing::SCAN_D);
        // The consent box asks a question when ticked, so an answer has to be queued before the
        // click.
        if (!c.stops) dialogs.answer_yes_no(false);
        in->call({c.widget, "invoke"});
        EXPECT_EQ(a.fishing->status.get(), c.stops ? fishing::STOPPED_TEXT : "running") << c.widget;
        EXPECT_EQ(os.held(fishing::SCAN_D), !c.stops) << c.widget;
    }
    // Picking a mode, also the one shown, stops as well.
    a.fishing->status.set("running");
    // The event is sent without changing the value, so the stop hangs on the act of picking and
    // not on a new mode.
    in->call({"event", "generate", play + ".mode_row.mode_box", "<<ComboboxSelected>>"});
    EXPECT_EQ(a.fishing->status.get(), fishing::STOPPED_TEXT);
    a.fishing->status.set("running");
    in->call({"event", "generate", a.pages[0]->inner().path() + ".body.report.report_row.character", "<<ComboboxSelected>>"});
    EXPECT_EQ(a.fishing->status.get(), "running");
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppTest, ConsentIsAskedOnlyWhenTicked) {
    main_window::App& a = make();
    const std::string box = a.pages[0]->inner().path() + ".body.report.consent";
    const struct {
        bool answer_yes;
        bool want_ticked;
        const char* want_status;
    } ticks[] = {{false, false, fishing::CONSENT_OFF_TEXT}, {true, true, fishing::CONSENT_ON_TEXT}};
    // Both rounds start unticked, because a no takes the tick back. That is why each invoke here
    // asks, and why two questions are counted below.
    for (const auto& t : ticks) {
        dialogs.answer_yes_no(t.answer_yes);
        in->call({box, "invoke"});  // ticks it
        EXPECT_EQ(a.fishing->diagnostic_consent.get(), t.want_ticked);
        EXPECT_EQ(a.fishing->diagnostic_status.get(), t.want_status);
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "ยินยอมส่งภาพเพื่อแก้ปัญหา");
    EXPECT_TRUE(contains(dialogs.asked()[0].message, "\nยินยอมหรือไม่?"));
    EXPECT_EQ(dialogs.asked()[0].parent, a.root.path());

    in->call({box, "invoke"});  // unticks: no question
    EXPECT_FALSE(a.fishing->diagnostic_consent.get());
    EXPECT_EQ(a.fishing->diagnostic_status.get(), fishing::CONSENT_OFF_TEXT);
    EXPECT_EQ(dialogs.asked().size(), 2u);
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
    // release() reports the refusal that close() kept quiet. The run must still remember the key
    // as down, or the second release() would send nothing and A would stay held.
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
    // The update command lets go of the held key, and the refusal leaves it as an exception that
    // the toolkit hands to the error handler.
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

// Two start lines, oldest first. START without a closing line after it makes the earlier run an
// abnormal one; NOW is the run in progress and is not judged.
const char* const START = "2026-12-20 10:00:00 --- เริ่มโปรแกรม 3.4.1 ---\r\n";
const char* const NOW = "2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n";

TEST_F(AppTest, AnAbnormalPreviousRunIsOfferedAndLogged) {
    main_window::App& a = make();
    write_log(std::string(START) + "2026-12-20 10:00:05 EXCEPTION feature::InputRefused: x\r\n\r\n" + NOW);
    // Neither answer changes the verdict on the earlier run, so the second call asks again; the
    // count of two below shows it.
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
    // Three logs with nothing to offer: an earlier run closed by its mainloop line, a first run
    // with no predecessor, and an empty log. The text must also come back unchanged, since making
    // an offer writes a line to the log.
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
    // The log must call for an offer, or the question box would not be reached and the test would
    // pass for nothing.
    write_log(std::string(START) + NOW);
    // No answer queued: the question box fails; the offer ends quietly.
    EXPECT_NO_THROW(a.offer_crash_report());
    EXPECT_TRUE(failures.empty());
}

// The window's side of the fishing run: the tab's choices reach it, and what it shows (the
// status line, the capture area, the preview) lands in the tab.
TEST_F(AppTest, TheFishingTabFeedsTheRunAndShowsWhatItSees) {
    main_window::App& a = make();
    a.fishing->mode.set("Advanced");
    a.fishing->auto_start.set(false);
    a.fishing->protect_quota.set(false);
    a.fishing->character.set("หญิง");
    fishing::FishingChoices c = a.fishing->choices();
    EXPECT_EQ(std::tie(c.mode, c.preview_only, c.auto_start, c.protect_quota, c.lock_roi, c.character),
              std::make_tuple(std::string("Advanced"), true, false, false, true, std::string("หญิง")));
    a.fishing->lock_roi.set(false);
    EXPECT_FALSE(a.fishing->choices().lock_roi);
    a.fishing->lock_roi.set(true);

    // play() and preview() differ in the preview_only flag they set, and each starts a countdown
    // rather than a run: start_at is set, but nothing runs until tick() finds the time is up.
    a.fishing->play();
    EXPECT_FALSE(a.fishing->preview_only.get());
    EXPECT_EQ(a.fishing->status.get(), std::string(fishing::PLAY_TEXT) + fishing::COUNTDOWN_SUFFIX);
    a.fishing->preview();
    EXPECT_TRUE(a.fishing->preview_only.get());
    EXPECT_EQ(a.fishing->status.get(), std::string(fishing::PREVIEW_TEXT) + fishing::COUNTDOWN_SUFFIX);
    EXPECT_NE(a.fishing->run().state().start_at, 0);

    // The countdown ends on a game window: its strip shows in the entries, the round's status
    // line and preview in the tab.
    const platform::Rect client{100, 50, 1280, 720};
    // The window has to be in front by the time the countdown ends, since the tick at that moment
    // takes the foreground window as its target.
    os.add_window(7, 4242, client);
    os.set_foreground(7);
    clock.advance(3.0);
    a.fishing->run().tick();
    ASSERT_TRUE(a.fishing->run().state().running) << a.fishing->status.get();
    // The first tick ends the countdown; the second, 0.2 s later, carries out a round, which fills
    // the status line and the preview checked below.
    clock.advance(0.2);
    a.fishing->run().tick();
    const platform::Rect strip = fishing::standard_strip(client);
    std::vector<std::string> roi;
    for (const auto& v : a.fishing->roi) roi.push_back(v.get());
    EXPECT_EQ(roi, (std::vector<std::string>{std::to_string(strip.left), std::to_string(strip.top),
                                             std::to_string(strip.width), std::to_string(strip.height)}));
    EXPECT_EQ(a.fishing->status.get().rfind("PREVIEW: ", 0), 0u) << a.fishing->status.get();
    EXPECT_EQ(a.fishing->run().state().status, a.fishing->status.get());
    const std::string image = a.fishing->preview_label.cget("-image").str();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(in->call({"image", "width", image}).to_int(), 750);

    // The preview is drawn only while it can be seen.
    EXPECT_TRUE(a.fishing->preview_shown());
    a.notebook.call({"select", a.pages[1]->frame().path()});
    EXPECT_FALSE(a.fishing->preview_shown());
    // Blanking makes every pixel transparent, so the corner pixel tells whether the tick drew: a
    // drawn picture would leave it opaque.
    in->call({image, "blank"});
    clock.advance(0.2);
    a.fishing->run().tick();
    EXPECT_TRUE(in->call({image, "transparency", "get", "0", "0"}).to_bool()) << "drawn while hidden";
    a.notebook.call({"select", a.pages[0]->frame().path()});
    EXPECT_TRUE(a.fishing->preview_shown());
    a.fishing->run().stop();
}

TEST_F(AppTest, TheTabsSendersRaiseTheirOwnTextsAndAreNoFishingKeys) {
    main_window::App& a = make();
    // Turns the recorder on directly, without the tab's question, so an empty event list below
    // means the senders pass it by and not that it was off.
    a.recorder->consent(true);
    a.item_key(29, true);
    a.mouse_left(true);
    EXPECT_TRUE(os.held(29));
    EXPECT_FALSE(std::filesystem::exists(dir / "input_events.jsonl"));  // only fishing keys are logged
    EXPECT_TRUE(a.recorder->events().empty());
    // Two refusals for the two sends that follow, the key-up and the button-up.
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
    // The key goes down through the sender, and the panel's field is set by hand to match, since
    // the field is what tells release() which key the panel holds.
    a.food->held = 47;
    a.item_key(16, true);
    a.skill->key_down = 16;
    // Refusing D alone shows that a failure in fishing doesn't cut the others short: 47 and 16 go
    // up, their marks are cleared, and D is the one key left.
    os.refuse_scan(fishing::SCAN_D);
    EXPECT_THROW(a.release(), feature::InputRefused);
    EXPECT_EQ(os.held_keys(), (std::set<int>{fishing::SCAN_D}));
    EXPECT_FALSE(a.food->held);
    EXPECT_FALSE(a.skill->key_down);
    os.accept_all();
    // The refused key is kept for another try, so a second call clears it once input is accepted.
    a.release();
    EXPECT_TRUE(os.held_keys().empty());
}

}  // namespace
