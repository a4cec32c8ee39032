// The fishing tab alone, over a host and a window of plain fields: its controls and what they
// start and stop, the stored mode, the consent question, the choices it hands the run and what
// it shows of the run, and the window's commands behind its buttons.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/files.h"
#include "fishing/capture_area.h"
#include "fishing/fishing_text.h"
#include "fishing/game_input.h"
#include "fishing/tab_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Mending a stored "config.json": only one of the three mode names, exactly, is taken.
TEST(StoredMode, TakesOnlyAnExactModeNameOfAnObject) {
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
    for (const Case& c : cases) EXPECT_EQ(fishing::stored_mode(c.text), c.want) << c.text.value_or("(missing)");
}

TEST_F(FishingTabTest, StoredModeIsShownWithoutAStopAndOtherJsonStartsAsAuto) {
    for (const char* text : {R"({"mode": "Advanced"})", "[1, 2, 3]"}) {
        core::write_file_atomic(dir / "config.json", text);
        fishing::FishingTab& t = make();
        EXPECT_EQ(t.mode.get(), text[0] == '{' ? "Advanced" : "Auto") << text;
        EXPECT_EQ(t.status.get(), fishing::FISH_HINT_TEXT);  // restoring the mode stops nothing
    }
    // The mode a start stores is the one the next tab shows.
    make().mode.set("Normal");
    tab->preview();
    ASSERT_NE(tab->run().state().start_at, 0) << tab->status.get();
    EXPECT_EQ(make().mode.get(), "Normal");
    EXPECT_TRUE(failures.empty());
}

// Everything but the mode starts afresh; the first area is the standard strip of the screen
// the host names, until a round measures the game window.
TEST_F(FishingTabTest, ANewTabStartsFromItsDefaultsAndTheStripOfTheScreen) {
    const struct {
        std::pair<int, int> screen;
        std::vector<std::string> area;
    } cases[] = {
        {{1920, 1080}, {"388", "600", "1144", "52"}},
        {{1366, 768}, {"276", "427", "814", "37"}},
        {{1280, 720}, {"259", "400", "763", "35"}},
    };
    for (const auto& c : cases) {
        screen = c.screen;
        fishing::FishingTab& t = make();
        EXPECT_EQ(roi(), c.area) << c.screen.first;
        // The run's own area, which it keeps while the standard strip is off.
        t.lock_roi.set(false);
        EXPECT_EQ(t.run().rail({0, 0, 1, 1}), (platform::Rect{std::stoi(c.area[0]), std::stoi(c.area[1]),
                                                               std::stoi(c.area[2]), std::stoi(c.area[3])}))
            << c.screen.first;
        t.lock_roi.set(true);
        EXPECT_EQ(t.mode.get(), "Auto");
        EXPECT_TRUE(t.preview_only.get());
        EXPECT_TRUE(t.auto_start.get());
        EXPECT_TRUE(t.protect_quota.get());
        EXPECT_TRUE(t.lock_roi.get());
        EXPECT_FALSE(t.diagnostic_consent.get());
        EXPECT_EQ(t.character.get(), "ไม่ระบุ");
        EXPECT_EQ(t.status.get(), fishing::FISH_HINT_TEXT);
        EXPECT_EQ(t.diagnostic_status.get(), fishing::CONSENT_OFF_START_TEXT);
        EXPECT_FALSE(t.run().state().running);
        EXPECT_TRUE(t.run().armed());
    }
    EXPECT_TRUE(failures.empty());
}

// Below 1000 pixels the three boxes stand in one column; from 1000 up in two.
TEST_F(FishingTabTest, BoxesFollowTheWindowWidth) {
    make();
    auto grid = [&](const char* box) {
        std::map<std::string, std::string> out;
        const auto items = in->call({"grid", "info", widget(std::string("body.") + box)}).to_list();
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) out[items[i].str()] = items[i + 1].str();
        return out;
    };
    const struct {
        int width;
        const char* play_rowspan;
        const char* area_row;
        const char* area_column;
        const char* report_row;
    } cases[] = {{999, "1", "1", "0", "2"}, {1000, "2", "0", "1", "1"}, {998, "1", "1", "0", "2"}};
    for (const auto& c : cases) {
        in->call({"wm", "geometry", top.path(), std::to_string(c.width) + "x700"});
        EXPECT_TRUE(wait_for([&] { return grid("area")["-row"] == c.area_row; })) << c.width;
        EXPECT_EQ(grid("play")["-rowspan"], c.play_rowspan) << c.width;
        EXPECT_EQ(grid("area")["-column"], c.area_column) << c.width;
        EXPECT_EQ(grid("report")["-row"], c.report_row) << c.width;
        EXPECT_EQ(grid("report")["-column"], "1" == std::string(c.area_column) ? "1" : "0") << c.width;
    }
}

// Every run option stops the run when the user changes it; the consent box and the character
// list do not.
TEST_F(FishingTabTest, ChangingAnyRunOptionStopsTheRun) {
    fishing::FishingTab& t = make();
    const struct {
        std::string widget;
        bool stops;
    } cases[] = {
        {widget("body.play.preview_only"), true},
        {widget("body.play.auto_start"), true},
        {widget("body.play.protect_quota"), true},
        {widget("body.area.lock"), true},
        {widget("body.play.row.stop"), true},
        {widget("body.report.consent"), false},
    };
    for (const auto& c : cases) {
        t.status.set("running");
        t.run().direction(fishing::SCAN_D);
        if (!c.stops) dialogs.answer_yes_no(false);
        in->call({c.widget, "invoke"});
        EXPECT_EQ(t.status.get(), c.stops ? fishing::STOPPED_TEXT : "running") << c.widget;
        EXPECT_EQ(os.held(fishing::SCAN_D), !c.stops) << c.widget;
    }
    // Picking a mode, also the one shown, stops as well.
    t.status.set("running");
    in->call({"event", "generate", widget("body.play.mode_row.mode_box"), "<<ComboboxSelected>>"});
    EXPECT_EQ(t.status.get(), fishing::STOPPED_TEXT);
    t.status.set("running");
    in->call({"event", "generate", widget("body.report.report_row.character"), "<<ComboboxSelected>>"});
    EXPECT_EQ(t.status.get(), "running");
    EXPECT_TRUE(failures.empty());
}

// PLAY and Preview restart a running run with their own choice, releasing what it held; the
// preview-only box they set stops nothing a second time.
TEST_F(FishingTabTest, PlayAndPreviewRestartTheRunWithTheirChoice) {
    fishing::FishingTab& t = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    const struct {
        const char* button;
        bool preview_only;
        const char* text;
    } cases[] = {
        {"play", false, fishing::PLAY_TEXT},
        {"preview", true, fishing::PREVIEW_TEXT},
    };
    for (const auto& c : cases) {
        t.run().stop();  // start() toggles: the previous row's countdown ends first
        fish_on(t);
        t.run().direction(fishing::SCAN_D);
        in->call({widget(std::string("body.play.row.") + c.button), "invoke"});
        EXPECT_FALSE(os.held(fishing::SCAN_D)) << c.button;
        EXPECT_EQ(t.preview_only.get(), c.preview_only) << c.button;
        EXPECT_EQ(t.status.get(), std::string(c.text) + fishing::COUNTDOWN_SUFFIX) << c.button;
        EXPECT_FALSE(t.run().state().running) << c.button;
        EXPECT_NE(t.run().state().start_at, 0) << c.button;
    }
    EXPECT_TRUE(failures.empty());
}

// The run reads the tab's choices, and what it shows (the status line, the capture area, the
// preview) lands in the tab; the preview only while the window has the tab in front.
TEST_F(FishingTabTest, TheTabFeedsTheRunAndShowsWhatItSees) {
    fishing::FishingTab& t = make();
    t.mode.set("Advanced");
    t.auto_start.set(false);
    t.protect_quota.set(false);
    t.character.set("หญิง");
    fishing::FishingChoices c = t.choices();
    EXPECT_EQ(std::tie(c.mode, c.preview_only, c.auto_start, c.protect_quota, c.lock_roi, c.character),
              std::make_tuple(std::string("Advanced"), true, false, false, true, std::string("หญิง")));
    t.lock_roi.set(false);
    EXPECT_FALSE(t.choices().lock_roi);
    t.lock_roi.set(true);

    // The countdown ends on a game window: its strip shows in the entries, the round's status
    // line and preview in the tab.
    t.preview();
    const platform::Rect client{100, 50, 1280, 720};
    os.add_window(7, 4242, client);
    os.set_foreground(7);
    clock.advance(3.0);
    t.run().tick();
    ASSERT_TRUE(t.run().state().running) << t.status.get();
    clock.advance(0.2);
    t.run().tick();
    const platform::Rect strip = fishing::standard_strip(client);
    EXPECT_EQ(roi(), (std::vector<std::string>{std::to_string(strip.left), std::to_string(strip.top),
                                               std::to_string(strip.width), std::to_string(strip.height)}));
    EXPECT_EQ(t.status.get().rfind("PREVIEW: ", 0), 0u) << t.status.get();
    EXPECT_EQ(t.run().state().status, t.status.get());
    const std::string image = t.preview_label.cget("-image").str();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(in->call({"image", "width", image}).to_int(), 750);

    // The preview is drawn only while it can be seen; a window that cannot say counts as seen.
    EXPECT_TRUE(t.preview_shown());
    front = false;
    EXPECT_FALSE(t.preview_shown());
    in->call({image, "blank"});
    clock.advance(0.2);
    t.run().tick();
    EXPECT_TRUE(in->call({image, "transparency", "get", "0", "0"}).to_bool()) << "drawn while hidden";
    front_fails = true;
    EXPECT_TRUE(t.preview_shown());
    front_fails = false;
    front = true;
    EXPECT_TRUE(t.preview_shown());
    clock.advance(0.2);
    t.run().tick();
    EXPECT_FALSE(in->call({image, "transparency", "get", "0", "0"}).to_bool()) << "not drawn once seen again";
    t.run().stop();
    EXPECT_TRUE(failures.empty());
}

TEST_F(FishingTabTest, ConsentIsAskedOnlyWhenTicked) {
    fishing::FishingTab& t = make();
    const std::string box = widget("body.report.consent");
    const struct {
        bool answer_yes;
        bool want_ticked;
        const char* want_status;
    } ticks[] = {{false, false, fishing::CONSENT_OFF_TEXT}, {true, true, fishing::CONSENT_ON_TEXT}};
    for (const auto& k : ticks) {
        dialogs.answer_yes_no(k.answer_yes);
        in->call({box, "invoke"});  // ticks it
        EXPECT_EQ(t.diagnostic_consent.get(), k.want_ticked);
        EXPECT_EQ(recorder->enabled(), k.want_ticked);
        EXPECT_EQ(t.diagnostic_status.get(), k.want_status);
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "ยินยอมส่งภาพเพื่อแก้ปัญหา");
    EXPECT_TRUE(contains(dialogs.asked()[0].message, "\nยินยอมหรือไม่?"));
    EXPECT_EQ(dialogs.asked()[0].parent, top.path());

    in->call({box, "invoke"});  // unticks: no question
    EXPECT_FALSE(t.diagnostic_consent.get());
    EXPECT_FALSE(recorder->enabled());
    EXPECT_EQ(t.diagnostic_status.get(), fishing::CONSENT_OFF_TEXT);
    EXPECT_EQ(dialogs.asked().size(), 2u);
}

// The start box ends with the update button, carrying the version, only when the window has
// an update command; the button calls it.
TEST_F(FishingTabTest, TheUpdateButtonIsThereOnlyWhenTheWindowHasAnUpdate) {
    for (bool update : {true, false}) {
        with_update = update;
        called.clear();
        fishing::FishingTab& t = make();
        std::vector<std::string> last_texts;
        for (const tk::Obj& child : in->call({"pack", "slaves", widget("body.play")}).to_list())
            last_texts.push_back(in->call({"winfo", "class", child}).str() == "TFrame"
                                     ? ""
                                     : in->call({child.str(), "cget", "-text"}).str());
        ASSERT_FALSE(last_texts.empty());
        if (!update) {
            EXPECT_EQ(last_texts.back(), "รักษาโควต้า: เล่นทีละ 1 รอบแล้วหยุดให้ตรวจผล (แนะนำ)");
            EXPECT_FALSE(t.update_button);
            continue;
        }
        EXPECT_EQ(last_texts.back(), "ตรวจอัปเดต · 3.4.2");
        in->call({t.update_button.path(), "invoke"});
        EXPECT_EQ(called, (std::vector<std::string>{"update"}));
    }
    EXPECT_TRUE(failures.empty());
}

// The report box's two buttons are the window's commands.
TEST_F(FishingTabTest, TheReportButtonsCallTheWindowsCommands) {
    make();
    in->call({widget("body.report.row.report"), "invoke"});
    EXPECT_EQ(called, (std::vector<std::string>{"report_problem"}));
    in->call({widget("body.report.row.log"), "invoke"});
    EXPECT_EQ(called, (std::vector<std::string>{"report_problem", "report_log"}));
    EXPECT_TRUE(failures.empty());
}

}  // namespace
