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
#include "bot/capture_area.h"
#include "bot/fishing_text.h"
#include "diagnostics/recorder.h"
#include "food_water/food_panel.h"
#include "skill_macro/skill_panel.h"
#include "bot/game_input.h"

namespace {

using Kind = tk::FakeDialogs::Kind;

// Asks the notebook itself, so the titles come in the order in which the tabs stand.
std::vector<std::string> tab_titles(bot::App& app) {
    std::vector<std::string> out;
    for (const tk::Obj& tab : app.notebook.call({"tabs"}).to_list())
        out.push_back(app.notebook.call({"tab", tab, "-text"}).str());
    return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AppTest, MainWindowShowsItsThreeTabsTitleSizeAndStandardArea) {
    bot::App& a = make();
    EXPECT_EQ(tab_titles(a), (std::vector<std::string>{"ตกปลา · F9 / F10", "อาหาร / น้ำ · F11", "สกิลอัตโนมัติ · Ctrl+F9"}));
    EXPECT_EQ(in->call({"wm", "title", a.root.path()}).str(), "Pelq Fishing 3.4.2");
    EXPECT_EQ(a.notebook.call({"select"}).str(), a.fish_page.path());

    // Xvfb's screen is 1920 x 1080: the rail strip of the whole screen, the window 1250 x 890.
    std::vector<std::string> roi;
    for (const auto& v : a.roi) roi.push_back(v.get());
    EXPECT_EQ(roi, (std::vector<std::string>{"388", "600", "1144", "52"}));
    // The window system applies a size in its own time, so the geometry is waited for instead of
    // read once.
    EXPECT_TRUE(wait_for([&] { return a.root.winfo_int("width") == 1250 && a.root.winfo_int("height") == 890; }))
        << a.root.winfo("geometry").str();
    EXPECT_EQ(in->call({"wm", "minsize", a.root.path()}).str(), "640 420");

    EXPECT_NE(a.theme, nullptr);
    const feature::FeatureState fishing = a.fishing->state();
    EXPECT_FALSE(fishing.running);
    // Zero means that no countdown is under way; start() puts the due time here.
    EXPECT_EQ(fishing.start_at, 0);
    EXPECT_FALSE(fishing.target);
    EXPECT_FALSE(a.updating);
    EXPECT_EQ(a.mode.get(), "Auto");
    // The program opens in preview, in which fishing sends no keys to the game; play() clears this
    // flag. Consent to reports starts off and has to be given by the user.
    EXPECT_TRUE(a.preview_only.get());
    EXPECT_TRUE(a.auto_start.get());
    EXPECT_TRUE(a.protect_quota.get());
    EXPECT_FALSE(a.diagnostic_consent.get());
    EXPECT_EQ(a.character.get(), "ไม่ระบุ");
    EXPECT_EQ(a.status.get(), bot::FISH_HINT_TEXT);
    EXPECT_EQ(a.diagnostic_status.get(), bot::CONSENT_OFF_START_TEXT);
    EXPECT_EQ(a.fish_options.path(), in->call({"winfo", "children", a.controls.path()}).to_list().at(0).str());
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppTest, UpdateButtonCarriesTheVersionExceptInFoodTrial) {
    for (bool food_trial : {false, true}) {
        bot::App& a = make(food_trial);
        const std::string play = a.controls.path() + ".body.play";
        std::vector<std::string> last_texts;
        // Pack lists its widgets in packing order, so the last text belongs to the last widget
        // packed in the box. Frames are entered as "" because they have no -text option and asking
        // for it would be a Tcl error.
        for (const tk::Obj& child : in->call({"pack", "slaves", play}).to_list())
            last_texts.push_back(in->call({"winfo", "class", child}).str() == "TFrame"
                                     ? ""
                                     : in->call({child.str(), "cget", "-text"}).str());
        ASSERT_FALSE(last_texts.empty());
        if (food_trial) {
            EXPECT_EQ(last_texts.back(), "รักษาโควต้า: เล่นทีละ 1 รอบแล้วหยุดให้ตรวจผล (แนะนำ)");
            // In the food trial the quota box is the last entry, so the button must be missing
            // from the layout as well as unset in the App.
            EXPECT_FALSE(a.update_button);
        } else {
            EXPECT_EQ(last_texts.back(), "ตรวจอัปเดต · 3.4.2");
        }
        // The window of this pass goes before the next make() builds another one.
        a.root.destroy();
    }
}

TEST(MainWindowSize, FollowsTheScreenAsDoesTheStandardArea) {
    const struct {
        int w, h;
        std::pair<int, int> size;
        bot::Box area;
    } cases[] = {
        {1920, 1080, {1250, 890}, {388, 600, 1144, 52}},
        {1366, 768, {1250, 658}, {276, 427, 814, 37}},
        {1280, 720, {1220, 610}, {259, 400, 763, 35}},
    };
    // The sizes fit a cap of 1250 x 890 and a margin of 60 by 110 around the window: 1280 x 720
    // gives 1220 x 610, and 1366 x 768 gives 1250 x 658. The area keeps its share of the screen,
    // rounded: 388 * 1280 / 1920 is 258.7 and becomes 259, 52 * 720 / 1080 is 34.7 and becomes 35.
    for (const auto& c : cases) {
        EXPECT_EQ(bot::main_window_size(c.w, c.h), c.size) << c.w;
        EXPECT_EQ(bot::default_roi(0, 0, c.w, c.h), c.area) << c.w;
    }
}

// Below 1000 pixels the three boxes stand in one column; from 1000 up in two.
TEST_F(AppTest, BoxesFollowTheWindowWidth) {
    bot::App& a = make();
    const std::string body = a.controls.path() + ".body.";
    // Turns Tk's flat option list into a map. A box not yet in the grid gives an empty map, and
    // looking up a missing option gives "", so a wait on it simply goes on.
    auto grid = [&](const char* box) {
        std::map<std::string, std::string> out;
        const auto items = in->call({"grid", "info", body + box}).to_list();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) out[items[i].str()] = items[i + 1].str();
        return out;
    };
    // In two columns the play box spans both rows on the left, with area above report on the
    // right; in one column the three are stacked. Widths alternate between the sides, so no case
    // can pass on the arrangement left by the one before.
    const struct {
        int width;
        const char* play_rowspan;
        const char* area_row;
        const char* area_column;
        const char* report_row;
    } cases[] = {{999, "1", "1", "0", "2"}, {1000, "2", "0", "1", "1"}, {998, "1", "1", "0", "2"}};
    for (const auto& c : cases) {
        in->call({"wm", "geometry", a.root.path(), std::to_string(c.width) + "x700"});
        // Only the area's row is waited for. The other options are read straight after it, so they
        // have to change in the same re-grid.
        EXPECT_TRUE(wait_for([&] { return grid("area")["-row"] == c.area_row; })) << c.width;
        EXPECT_EQ(grid("play")["-rowspan"], c.play_rowspan) << c.width;
        EXPECT_EQ(grid("area")["-column"], c.area_column) << c.width;
        EXPECT_EQ(grid("report")["-row"], c.report_row) << c.width;
        EXPECT_EQ(grid("report")["-column"], "1" == std::string(c.area_column) ? "1" : "0") << c.width;
    }
}

// Mending a stored "config.json": only one of the three mode names, exactly, is taken.
TEST(StoredMode, TakesOnlyAnExactModeNameOfAnObject) {
    // No text at all stands for a missing file, which is kept apart from a file with unusable
    // content; both end as Auto.
    struct Case {
        std::optional<std::string> text;
        const char* want;
    };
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
    for (const Case& c : cases) EXPECT_EQ(bot::stored_mode(c.text), c.want) << c.text.value_or("(missing)");
}

TEST_F(AppTest, StoredModeIsShownWithoutAStopAndOtherJsonStartsAsAuto) {
    for (const char* text : {R"({"mode": "Advanced"})", "[1, 2, 3]"}) {
        // Written before make(), because the window takes over the stored mode while it is being
        // built.
        core::write_file_atomic(dir / "config.json", text);
        bot::App& a = make();
        EXPECT_EQ(a.mode.get(), text[0] == '{' ? "Advanced" : "Auto") << text;
        // The hint would be replaced by the stopped text if restoring the mode went through the
        // handler for a user's change.
        EXPECT_EQ(a.status.get(), bot::FISH_HINT_TEXT);  // restoring the mode stops nothing
        a.root.destroy();
    }
}

// Every run option stops the run when the user changes it; the consent box and the character
// list do not.
TEST_F(AppTest, ChangingAnyRunOptionStopsTheRun) {
    bot::App& a = make();
    const std::string play = a.controls.path() + ".body.play";
    const std::string area = a.controls.path() + ".body.area";
    const struct {
        std::string widget;
        bool stops;
    } cases[] = {
        {play + ".preview_only", true},
        {play + ".auto_start", true},
        {play + ".protect_quota", true},
        {area + ".lock", true},
        {play + ".row.stop", true},
        {a.controls.path() + ".body.report.consent", false},
    };
    for (const auto& c : cases) {
        // No run is started. The planted status text and the held D key stand in for one, so a
        // stop shows twice: the text is replaced and the key goes up.
        a.status.set("running");
        a.fishing->direction(bot::SCAN_D);
        // Ticking consent opens a question, so an answer is queued first; "no" also leaves consent
        // off for the rest of the test.
        if (!c.stops) dialogs.answer_yes_no(false);
        in->call({c.widget, "invoke"});
        EXPECT_EQ(a.status.get(), c.stops ? bot::STOPPED_TEXT : "running") << c.widget;
        EXPECT_EQ(os.held(bot::SCAN_D), !c.stops) << c.widget;
    }
    // Picking a mode, also the one shown, stops as well.
    a.status.set("running");
    // The event is sent without changing the selection, so the stop comes from the act of picking
    // and not from a new value.
    in->call({"event", "generate", play + ".mode_row.mode_box", "<<ComboboxSelected>>"});
    EXPECT_EQ(a.status.get(), bot::STOPPED_TEXT);
    a.status.set("running");
    in->call({"event", "generate", a.controls.path() + ".body.report.report_row.character", "<<ComboboxSelected>>"});
    EXPECT_EQ(a.status.get(), "running");
    EXPECT_TRUE(failures.empty());
}

TEST_F(AppTest, ConsentIsAskedOnlyWhenTicked) {
    bot::App& a = make();
    const std::string box = a.controls.path() + ".body.report.consent";
    const struct {
        bool answer_yes;
        bool want_ticked;
        const char* want_status;
    } ticks[] = {{false, false, bot::CONSENT_OFF_TEXT}, {true, true, bot::CONSENT_ON_TEXT}};
    // Invoke toggles the box, so the second pass depends on the first: "no" must have unticked it
    // again, otherwise this click would untick it and ask nothing.
    for (const auto& t : ticks) {
        dialogs.answer_yes_no(t.answer_yes);
        in->call({box, "invoke"});  // ticks it
        EXPECT_EQ(a.diagnostic_consent.get(), t.want_ticked);
        EXPECT_EQ(a.diagnostic_status.get(), t.want_status);
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "ยินยอมส่งภาพเพื่อแก้ปัญหา");
    EXPECT_TRUE(contains(dialogs.asked()[0].message, "\nยินยอมหรือไม่?"));
    EXPECT_EQ(dialogs.asked()[0].parent, a.root.path());

    // No answer is queued now, and the count of questions must stay at two.
    in->call({box, "invoke"});  // unticks: no question
    EXPECT_FALSE(a.diagnostic_consent.get());
    EXPECT_EQ(a.diagnostic_status.get(), bot::CONSENT_OFF_TEXT);
    EXPECT_EQ(dialogs.asked().size(), 2u);
}

TEST_F(AppTest, ClosingLogsReleasesTheKeysAndDestroysTheWindow) {
    bot::App& a = make();
    // A key is held so that closing has something to let go of.
    a.fishing->direction(bot::SCAN_A);
    a.close();
    EXPECT_FALSE(a.root.exists());
    EXPECT_FALSE(os.held(bot::SCAN_A));
    EXPECT_TRUE(contains(log_text(), " close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)\r\n"));
}

// A failing step of close (here the key release, refused by the system) does not keep the
// window open; the failure still reaches the error handler.
TEST_F(AppTest, AFailingCloseStepStillDestroysTheWindow) {
    bot::App& a = make();
    a.fishing->direction(bot::SCAN_A);
    // The single refusal meets the key-up sent by close. Close is then run through the handler Tk
    // holds, so its exception ends up in failures; a direct a.close() would not test that route.
    os.refuse_next(1);
    // The window manager's close request runs the handler Tk holds for it.
    in->call({"eval", in->call({"wm", "protocol", a.root.path(), "WM_DELETE_WINDOW"})});
    EXPECT_FALSE(a.root.exists());
    EXPECT_TRUE(contains(log_text(), "close() ถูกเรียก"));
    // One entry means the refusal was reported once, and its message is that of the refused key,
    // although the window was already destroyed.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, bot::KEY_REFUSED);
}

// An error in a button command becomes an EXCEPTION record and the window stays usable.
TEST_F(AppTest, ACallbackErrorIsLoggedAndTheLoopGoesOn) {
    bot::App& a = make();
    const std::string stop = a.controls.path() + ".body.play.row.stop";
    a.fishing->direction(bot::SCAN_D);
    // The refusal is used up by the key-up of D that the stop button sends, so the command throws
    // from inside a Tk callback.
    os.refuse_next(1);
    in->call({stop, "invoke"});
    // Read before anything else happens, so the record can come only from the failed click. It
    // names the callback, the exception type and its text, and ends with a blank line.
    const std::string log = log_text();
    EXPECT_TRUE(contains(log, " EXCEPTION in stop\r\n"
                              "bot::InputRefused: Windows rejected input. Check game/app privilege levels.\r\n\r\n"))
        << log;

    bool later = false;
    // A timer that fires after the error shows that the event loop still delivers callbacks.
    tk::Timer t = in->after(20, [&] { later = true; });
    EXPECT_TRUE(wait_for([&] { return later; }));
    ASSERT_EQ(a.fishing->fields().held, bot::SCAN_D);  // still held after the refusal
    // A refused key-up leaves the key marked as held, and that mark is what makes this second stop
    // send it again, now with no refusal waiting.
    in->call({stop, "invoke"});
    EXPECT_EQ(a.status.get(), bot::STOPPED_TEXT);
    EXPECT_FALSE(os.held(bot::SCAN_D));
}

// A start line opens a run in the log. The earlier run and the current one carry different
// versions, so the tests can tell which of them an offer speaks of.
const char* const START = "2026-12-20 10:00:00 --- เริ่มโปรแกรม 3.4.1 ---\r\n";
const char* const NOW = "2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n";

TEST_F(AppTest, AnAbnormalPreviousRunIsOfferedAndLogged) {
    bot::App& a = make();
    // The earlier run has a start line but no closing line before the current start, which is what
    // makes it abnormal.
    write_log(std::string(START) + "2026-12-20 10:00:05 EXCEPTION bot::InputRefused: x\r\n\r\n" + NOW);
    // The same log is offered twice, first declined and then accepted. Both passes must ask, so
    // the line logged by the first offer does not silence the second.
    for (bool yes : {false, true}) {
        a.status.set("running");
        dialogs.answer_yes_no(yes);
        a.offer_crash_report();
        EXPECT_EQ(a.status.get(), yes ? bot::STOPPED_TEXT : "running");  // yes opens the log report
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "โปรแกรมปิดผิดปกติเมื่อครั้งก่อน");
    EXPECT_EQ(dialogs.asked()[0].message,
              "ครั้งที่แล้วโปรแกรมปิดโดยไม่ได้กดปิดเอง\n"
              "ต้องการเปิดหน้าต่างส่งสรุปบันทึกให้แอดมินไหม (ดูและแก้ข้อความได้ก่อนกดส่ง)");
    // The entry gives the start time and version of the earlier run, and as its reason the missing
    // end line, not the EXCEPTION that stands in the log.
    EXPECT_TRUE(contains(log_text(), " เสนอส่งบันทึก: 2026-12-20 10:00:00 v3.4.1 → ไม่มีบรรทัดจบ"));
}

TEST_F(AppTest, ANormalPreviousRunOrAFirstRunOffersNothing) {
    bot::App& a = make();
    // Three logs without an offer: an earlier run with its closing line, the current start alone,
    // and an empty log.
    for (std::string text : {std::string(START) + "2026-12-20 10:10:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n" + NOW,
                             std::string(NOW), std::string()}) {
        write_log(text);
        a.offer_crash_report();
        // Comparing the whole text also catches a line that was added without a question being
        // asked.
        EXPECT_EQ(log_text(), text);
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(AppTest, TheOfferSwallowsItsOwnErrors) {
    bot::App& a = make();
    // The log must look abnormal here, or the offer would return before it reaches the question
    // that fails.
    write_log(std::string(START) + NOW);
    // No answer queued: the question box fails; the offer ends quietly.
    EXPECT_NO_THROW(a.offer_crash_report());
    EXPECT_TRUE(failures.empty());
}

// The window's side of the fishing run: the tab's choices reach it, and what it shows (the
// status line, the capture area, the preview) lands in the tab.
TEST_F(AppTest, TheFishingTabFeedsTheRunAndShowsWhatItSees) {
    bot::App& a = make();
    a.mode.set("Advanced");
    a.auto_start.set(false);
    a.protect_quota.set(false);
    a.character.set("หญิง");
    bot::FishingChoices c = a.choices();
    // preview_only and lock_roi are still at their starting value of true; the other four were
    // changed above, so a mix-up between the flags would show.
    EXPECT_EQ(std::tie(c.mode, c.preview_only, c.auto_start, c.protect_quota, c.lock_roi, c.character),
              std::make_tuple(std::string("Advanced"), true, false, false, true, std::string("หญิง")));
    a.lock_roi.set(false);
    EXPECT_FALSE(a.choices().lock_roi);
    // Locked again because the run below must take its strip from the game window; unlocked, the
    // area typed into the entries would be used as it stands.
    a.lock_roi.set(true);

    a.play();
    EXPECT_FALSE(a.preview_only.get());
    EXPECT_EQ(a.status.get(), std::string(bot::PLAY_TEXT) + bot::COUNTDOWN_SUFFIX);
    // Pressing preview during the countdown begins a new one, so the three seconds count from
    // here.
    a.preview();
    EXPECT_TRUE(a.preview_only.get());
    EXPECT_EQ(a.status.get(), std::string(bot::PREVIEW_TEXT) + bot::COUNTDOWN_SUFFIX);
    EXPECT_NE(a.fishing->state().start_at, 0);

    // The countdown ends on a game window: its strip shows in the entries, the round's status
    // line and preview in the tab.
    const platform::Rect client{100, 50, 1280, 720};
    // The window belongs to a foreign process id; a countdown that ends on the program's own
    // window is refused.
    os.add_window(7, 4242, client);
    os.set_foreground(7);
    // Exactly the length of the countdown: the tick at the due moment already starts the run.
    clock.advance(3.0);
    a.fishing->tick();
    ASSERT_TRUE(a.fishing->state().running) << a.status.get();
    // A further 0.2 s takes the next round past the spacing of status texts and previews, so both
    // are renewed.
    clock.advance(0.2);
    a.fishing->tick();
    const platform::Rect strip = bot::standard_strip(client);
    std::vector<std::string> roi;
    for (const auto& v : a.roi) roi.push_back(v.get());
    EXPECT_EQ(roi, (std::vector<std::string>{std::to_string(strip.left), std::to_string(strip.top),
                                             std::to_string(strip.width), std::to_string(strip.height)}));
    // Finding the prefix at position 0 means that the line begins with it; the rest depends on
    // what the round saw.
    EXPECT_EQ(a.status.get().rfind("PREVIEW: ", 0), 0u) << a.status.get();
    EXPECT_EQ(a.fishing->state().status, a.status.get());
    ASSERT_TRUE(a.photo);
    EXPECT_EQ(a.photo->width(), 750);
    EXPECT_EQ(a.canvas.cget("-image").str(), a.photo->name());

    // The preview is drawn only while it can be seen.
    EXPECT_TRUE(a.preview_visible());
    a.notebook.call({"select", a.pages[1]->frame().path()});
    EXPECT_FALSE(a.preview_visible());
    // Remembers when the preview was last drawn. The next tick comes 0.2 s later, when a new one
    // would be due, so an unchanged time means that the hidden tab held it back.
    const double drawn = a.fishing->fields().last_preview;
    clock.advance(0.2);
    a.fishing->tick();
    EXPECT_EQ(a.fishing->fields().last_preview, drawn);
    a.notebook.call({"select", a.fish_page.path()});
    EXPECT_TRUE(a.preview_visible());
    a.fishing->stop();
}

TEST_F(AppTest, TheTabsSendersRaiseTheirOwnTextsAndAreNoFishingKeys) {
    bot::App& a = make();
    // Consent is given to the recorder directly, without the question box. With it on, a fishing
    // key would be recorded, so an empty event list says something about these two senders.
    a.recorder->consent(true);
    a.item_key(29, true);
    a.mouse_left(true);
    EXPECT_TRUE(os.held(29));
    EXPECT_FALSE(std::filesystem::exists(dir / "input_events.jsonl"));  // only fishing keys are logged
    EXPECT_TRUE(a.recorder->events().empty());
    // One refusal for each of the two releases below; the presses above were accepted.
    os.refuse_next(2);
    const struct {
        const char* what;
        std::function<void()> send;
        const char* text;
    } refusals[] = {
        {"item key", [&] { a.item_key(29, false); }, bot::ITEM_KEY_REFUSED},
        {"left button", [&] { a.mouse_left(false); }, bot::MOUSE_REFUSED},
    };
    for (const auto& r : refusals) {
        try {
            r.send();
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the other sender is still tested.
            ADD_FAILURE() << r.what << ": a refusal must raise";
        } catch (const bot::InputRefused& e) {
            EXPECT_STREQ(e.what(), r.text) << r.what;
        }
    }
    a.recorder->consent(false);
}

// At exit the program calls release() alone: every feature's inputs go up, and one refusal
// keeps neither the others down nor itself quiet.
TEST_F(AppTest, ReleaseLetsGoOfEveryFeatureAndRaisesTheFirstRefusal) {
    bot::App& a = make();
    a.fishing->direction(bot::SCAN_D);
    a.item_key(47, true);
    // The key is pressed through the window's sender and the owner's field is set by hand, which
    // puts food and skill in the state of a use in progress without running one.
    a.food->held = 47;
    a.item_key(16, true);
    a.skill->key_down = 16;
    // Refuses this scan code until accept_all(), unlike refuse_next, which counts calls. It
    // therefore meets D whatever the order in which the features are released.
    os.refuse_scan(bot::SCAN_D);
    EXPECT_THROW(a.release(), bot::InputRefused);
    // D alone stays down: the keys of food and skill went up and their fields were cleared
    // although fishing's release failed.
    EXPECT_EQ(os.held_keys(), (std::set<int>{bot::SCAN_D}));
    EXPECT_FALSE(a.food->held);
    EXPECT_FALSE(a.skill->key_down);
    os.accept_all();
    // D was still marked as held after the refusal, so a second release finds it and sends the
    // key-up again.
    a.release();
    EXPECT_TRUE(os.held_keys().empty());
}

}  // namespace
