// Remembering and testing a slot's counter picture or summon-panel header through the tab, on
// the in-memory platform with the counter and the panel drawn on its desktop.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "game_window/game_window.h"
#include "skill_macro/counter_reference.h"
#include "skill_macro/skill_fixture.h"

namespace {

using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_ctrl::ctrl_text;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;
constexpr platform::WindowId OURS = 8;
constexpr int GX = 100, GY = 50, GW = 1280, GH = 720;
// The counter's box at (500, 100) of the client area, the summon panel's at (500, 300).
const core::Area COUNTER{500.0 / GW, 100.0 / GH, 90.0 / GW, 40.0 / GH};
const core::Area PANEL{500.0 / GW, 300.0 / GH, 200.0 / GW, 60.0 / GH};

class CounterReferenceTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        if (!in) return;
        os.add_window(GAME, 4242, {GX, GY, GW, GH});
        os.add_window(OURS, os.own_pid(), {0, 0, 780, 390});
        os.set_foreground(GAME);
        desk = cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(25, 30, 40));
        os.set_desktop(desk);
    }
    SkillPanel& tab() {
        if (!skill) {
            remake();
            // The tab's loop does not run: the tests set the run flags themselves.
            panel().tick_timer.cancel();
        }
        return panel();
    }
    // Light text on the dark counter panel, as the game draws it.
    void counter_shows(const std::string& text) {
        desk(cv::Rect(GX + 500, GY + 100, 90, 40)).setTo(cv::Scalar(25, 30, 40));
        if (!text.empty())
            cv::putText(desk, text, cv::Point(GX + 510, GY + 128), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                        cv::Scalar(235, 235, 220), 2, cv::LINE_8);
        os.set_desktop(desk);
    }
    // The golden header with dark lettering, or nothing.
    void panel_shows(bool header) {
        desk(cv::Rect(GX + 500, GY + 300, 200, 60)).setTo(cv::Scalar(25, 30, 40));
        if (header) {
            desk(cv::Rect(GX + 550, GY + 320, 82, 10)).setTo(cv::Scalar(255, 200, 40));
            for (int lx = GX + 554; lx + 2 < GX + 628; lx += 5)
                desk(cv::Rect(lx, GY + 322, 2, 6)).setTo(cv::Scalar(25, 30, 40));
        }
        os.set_desktop(desk);
    }
    void set_slot(Slot s, CtrlMode mode, std::optional<core::Area> area) {
        tab().ctrl_mode[s].set(ctrl_text(mode));
        if (area) tab().ctrl_rois[s] = *area;
    }
    // Presses step 2 (remember) or 3 (test) and waits for the reading.
    std::string run(Slot s, bool remember) {
        SkillPanel& t = tab();
        if (remember)
            t.remember_counter(s);
        else
            t.test_counter(s);
        EXPECT_TRUE(wait_for([&] {
            for (const tk::Timer& w : t.ctrl_countdowns)
                if (w.pending()) return false;
            return true;
        }));
        return t.dialog_msg.get();
    }

    cv::Mat desk;
};

TEST_F(CounterReferenceTest, ACounterPictureRememberedAndTested) {
    SkillPanel& t = tab();
    set_slot(Slot::F, CtrlMode::Count, COUNTER);
    counter_shows("3/6");
    t.remember_counter(Slot::F);
    EXPECT_EQ(t.dialog_msg.get(), REMEMBER_COUNTER_WAIT);
    EXPECT_EQ(run(Slot::F, true), COUNTER_REMEMBERED);
    EXPECT_EQ(t.target, std::optional<platform::WindowId>(GAME));
    EXPECT_EQ(os.grabs().back(), (platform::Box{GX + 500, GY + 100, GX + 590, GY + 140}));
    ASSERT_TRUE(std::holds_alternative<skill_ctrl::CounterPicture>(t.ctrl_refs[Slot::F]));
    EXPECT_EQ(t.ctrl_label[Slot::F].get(), "ตามตัวนับ · 1 ครั้ง");
    EXPECT_EQ(t.status.get(), "บันทึกการตั้งค่าสกิลแล้ว");
    ASSERT_TRUE(stored());
    EXPECT_NE(stored()->find("\"bits\""), std::string::npos);

    EXPECT_EQ(run(Slot::F, false), "ตรงกับภาพที่จำไว้ (100%) → บอทจะกด Ctrl");
    counter_shows("4/6");
    const std::string other = run(Slot::F, false);
    EXPECT_EQ(other.rfind("ยังไม่ตรง (", 0), 0u) << other;
    EXPECT_NE(other.find("%) → บอทไม่กด Ctrl"), std::string::npos) << other;
    counter_shows("");
    EXPECT_EQ(run(Slot::F, false), COUNTER_UNCLEAR);

    // Nothing to see: the old picture stays.
    const skill_ctrl::CtrlRef before = t.ctrl_refs[Slot::F];
    EXPECT_EQ(run(Slot::F, true), NO_TEXT);
    EXPECT_EQ(t.ctrl_refs[Slot::F], before);

    // A new picture replaces the one the test had cached.
    counter_shows("4/6");
    EXPECT_EQ(run(Slot::F, true), COUNTER_REMEMBERED);
    EXPECT_EQ(run(Slot::F, false), "ตรงกับภาพที่จำไว้ (100%) → บอทจะกด Ctrl");
    counter_shows("3/6");
    EXPECT_EQ(run(Slot::F, false).rfind("ยังไม่ตรง (", 0), 0u);
}

TEST_F(CounterReferenceTest, ASummonHeaderRememberedAndTested) {
    SkillPanel& t = tab();
    set_slot(Slot::K2, CtrlMode::Summon, PANEL);
    panel_shows(false);
    t.remember_counter(Slot::K2);
    EXPECT_EQ(t.dialog_msg.get(), REMEMBER_PANEL_WAIT);
    EXPECT_EQ(run(Slot::K2, true), NO_HEADER);
    EXPECT_EQ(t.ctrl_refs.count(Slot::K2), 0u);
    EXPECT_FALSE(stored());

    panel_shows(true);
    EXPECT_EQ(run(Slot::K2, true), PANEL_REMEMBERED);
    EXPECT_EQ(t.ctrl_refs[Slot::K2], skill_ctrl::CtrlRef(skill_summon::HeaderRef{0.41, 0.1667}));
    EXPECT_EQ(t.ctrl_label[Slot::K2].get(), "ป้อม · Ctrl 1 ครั้ง");
    EXPECT_TRUE(stored());
    EXPECT_EQ(run(Slot::K2, false), PANEL_FOUND);
    panel_shows(false);
    EXPECT_EQ(run(Slot::K2, false), PANEL_MISSING);
}

// The road is taken from the mode at the timer's end, and a reference of the other kind is no
// reference for the test.
TEST_F(CounterReferenceTest, TheModeAtTheEndChoosesTheRoad) {
    SkillPanel& t = tab();
    set_slot(Slot::C, CtrlMode::Count, PANEL);
    panel_shows(true);
    t.remember_counter(Slot::C);
    EXPECT_EQ(t.dialog_msg.get(), REMEMBER_COUNTER_WAIT);
    t.ctrl_mode[Slot::C].set(ctrl_text(CtrlMode::Summon));
    EXPECT_EQ(run(Slot::C, true), PANEL_REMEMBERED);

    t.ctrl_mode[Slot::C].set(ctrl_text(CtrlMode::Count));  // a header left from the summon mode
    EXPECT_EQ(run(Slot::C, false), COUNTER_UNCLEAR);
    set_slot(Slot::G, CtrlMode::Summon, COUNTER);
    t.ctrl_refs[Slot::G] = skill_ctrl::CounterPicture{8, 8, "AAAAAAAAAAA="};
    EXPECT_EQ(run(Slot::G, false), PANEL_NO_REF);
}

TEST_F(CounterReferenceTest, StepsRefusedBeforeTheCountdown) {
    SkillPanel& t = tab();
    struct Case {
        CtrlMode mode;
        bool area;
        bool remember;
        const char* want;
    };
    const Case cases[] = {
        {CtrlMode::Count, false, true, NEED_AREA},          {CtrlMode::Summon, false, false, NEED_AREA},
        {CtrlMode::Count, true, false, NEED_COUNTER_REF},   {CtrlMode::Summon, true, false, NEED_PANEL_REF},
        {CtrlMode::None, true, false, NEED_COUNTER_REF},
    };
    for (const Case& c : cases) {
        t.ctrl_rois.clear();
        set_slot(Slot::R, c.mode, c.area ? std::optional<core::Area>(COUNTER) : std::nullopt);
        if (c.remember)
            t.remember_counter(Slot::R);
        else
            t.test_counter(Slot::R);
        EXPECT_EQ(t.dialog_msg.get(), c.want);
    }
    t.ctrl_refs[Slot::R] = std::monostate{};  // an empty entry is none
    t.test_counter(Slot::R);
    EXPECT_EQ(t.dialog_msg.get(), NEED_COUNTER_REF);
    EXPECT_TRUE(t.ctrl_countdowns.empty());
}

// What holds at the timer's end decides: a run or its countdown or a closed tab read nothing;
// fishing does not stop it; our own window, the game leaving during the grab or an area taken
// by a reset are reported.
TEST_F(CounterReferenceTest, TheCountdownsEndDecidesTheReading) {
    SkillPanel& t = tab();
    set_slot(Slot::Q, CtrlMode::Count, COUNTER);
    counter_shows("3/6");
    for (int busy = 0; busy < 3; ++busy) {
        t.remember_counter(Slot::Q);
        if (busy == 0) t.running = true;
        if (busy == 1) t.start_at = 9;
        if (busy == 2) t.closed = true;
        EXPECT_EQ(run(Slot::Q, true), REMEMBER_COUNTER_WAIT) << busy;
        t.running = false;
        t.start_at = 0;
        t.closed = false;
    }
    EXPECT_TRUE(os.grabs().empty());
    EXPECT_EQ(t.ctrl_refs.count(Slot::Q), 0u);

    os.set_foreground(OURS);
    EXPECT_EQ(run(Slot::Q, true), game_window::SWITCH_TO_GAME);
    EXPECT_EQ(t.ctrl_refs.count(Slot::Q), 0u);
    os.set_foreground(GAME);

    fishing_runs = true;
    EXPECT_EQ(run(Slot::Q, true), COUNTER_REMEMBERED);
    fishing_runs = false;

    os.set_grabber([this](const platform::Box& b) {
        os.set_foreground(OURS);
        return cv::Mat(b.height(), b.width(), CV_8UC3, cv::Scalar(0, 0, 0));
    });
    const skill_ctrl::CtrlRef kept = t.ctrl_refs[Slot::Q];
    EXPECT_EQ(run(Slot::Q, true), AWAY_WHILE_READING);
    EXPECT_EQ(t.ctrl_refs[Slot::Q], kept);
    os.set_grabber(nullptr);
    os.set_foreground(GAME);

    t.test_counter(Slot::Q);
    t.reset_defaults();
    EXPECT_EQ(run(Slot::Q, false), NEED_AREA);
}

// A run decodes each picture once from what is stored when it reads; loading the settings or
// resetting them forgets the decoded pictures with the stored ones.
TEST_F(CounterReferenceTest, DecodedPicturesGoWithTheirReferences) {
    SkillPanel& t = tab();
    set_slot(Slot::K4, CtrlMode::Count, COUNTER);
    counter_shows("3/6");
    EXPECT_EQ(run(Slot::K4, true), COUNTER_REMEMBERED);
    ASSERT_TRUE(t.ref_shape(Slot::K4));
    const std::optional<cv::Mat>& cached = t.ref_shape(Slot::K4);
    EXPECT_EQ(&cached, &t.ref_shape(Slot::K4));  // served from the cache

    // The file holds another picture: loading it drops the decoded one.
    counter_shows("4/6");
    EXPECT_EQ(run(Slot::K4, true), COUNTER_REMEMBERED);
    const std::string newer = *stored();
    counter_shows("3/6");
    EXPECT_EQ(run(Slot::K4, true), COUNTER_REMEMBERED);
    t.ref_shape(Slot::K4);
    store(newer);
    t.load();
    EXPECT_TRUE(t.ref_shapes.empty());
    counter_shows("4/6");
    t.target = GAME;
    EXPECT_EQ(skill_ctrl::counter_match(t.grab_counter(Slot::K4), t.ref_shape(Slot::K4)).matches, true);

    t.reset_defaults();
    EXPECT_TRUE(t.ref_shapes.empty());
    EXPECT_FALSE(t.ref_shape(Slot::K4));
}

}  // namespace
