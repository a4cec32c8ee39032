// An Auto Skill run over the in-memory platform: start and its refusals, the countdown, the
// tick's game checks, pause and resume, the step's presses, clicks and Left Ctrl taps,
// follow-ups, refused events and the releases owed after them, and the event log. The test
// drives the tab's ticks itself on a fake clock and sets the main window's side by hand.
#include <sstream>

#include <gtest/gtest.h>

#include "core/files.h"
#include "feature/feature.h"
#include "skill_bar.h"
#include "skill_ctrl/counter_picture.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_fixture.h"
#include "skill_summon/summon_header.h"

namespace {

using platform::fake::Event;
using skill_bar::Tile;
using skill_core::Group;
using skill_core::KeyDevice;
using skill_core::Slot;
using namespace skill_macro;

// OURS is registered under the program's own process id in SetUp, which is how the run can tell it
// from OTHER, a foreign window.
constexpr platform::WindowId GAME = 7;
constexpr platform::WindowId OURS = 8;
constexpr platform::WindowId OTHER = 9;
// These are keyboard scan codes, not virtual-key codes. Sent events are compared by them, while
// the hotkey tests set virtual keys.
constexpr int Q = 16, R = 19, F = 33, K1 = 2, LCTRL = 29;

// The fake platform also records events it refuses, with `accepted` false, so a test can check
// that an attempt was made.
Event key(int scan, bool down, bool accepted = true) { return {Event::Key, scan, down, accepted}; }
Event button(bool down, bool accepted = true) { return {Event::Button, 0, down, accepted}; }

// Row "a" has six tiles, for Q R F C V G, and row "b" five, for 1 to 5.
const std::vector<Tile> ROW_A_IDLE = {Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty};
const std::vector<Tile> ROW_B_IDLE = {Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty};

// Food/water or counter areas over row "a", over row "b", and clear of both rows.
const core::Area ON_ROW_A = {0.3, 0.85, 0.05, 0.03};
// Areas are x, y, width and height as fractions of the game's client area. Row "b" runs from
// 700/1280 = 0.547 to 0.781 across and from 0.833 to 0.910 down, so this area lies wholly inside
// it.
const core::Area ON_ROW_B = {0.6, 0.85, 0.05, 0.05};
const core::Area FAR_FROM_ROWS = {0.05, 0.05, 0.05, 0.03};

// A 1280 x 720 game at (100, 50) with row "a" at (300, 600) of its client area and row "b"
// at (700, 600); another program's window beside it, and our main window.
class RunTest : public SkillTest {
protected:
    void SetUp() override {
        SkillTest::SetUp();
        // The base set-up may end without a window to work in; nothing below may touch the panel
        // then.
        if (!in) return;
        os.add_window(GAME, 4242, {100, 50, 1280, 720});
        os.add_window(OURS, os.own_pid(), {0, 0, 780, 390});
        os.add_window(OTHER, 5151, {1500, 0, 400, 300});
        os.set_foreground(GAME);
        draw(ROW_A_IDLE, ROW_B_IDLE);
        // The timer is cancelled after the panel is remade, so that ticks come just from the test.
        // Read-only mode is switched off because most tests look for real presses, and the events
        // are cleared last so each test starts counting from none.
        remake();
        t().tick_timer.cancel();
        t().rois[Group::A] = {300 / 1280.0, 600 / 720.0, 363 / 1280.0, 55 / 720.0};
        t().rois[Group::B] = {700 / 1280.0, 600 / 720.0, 300 / 1280.0, 55 / 720.0};
        t().preview.set(false);
        os.clear_events();
    }
    void TearDown() override {
        // A set-up that ended early leaves no panel, hence the check.
        if (skill) skill->tick_timer.cancel();
        SkillTest::TearDown();
    }

    SkillPanel& t() { return panel(); }

    void draw(const std::vector<Tile>& a, const std::vector<Tile>& b) {
        cv::Mat desk(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
        // Desktop positions are the game's origin (100, 50) plus the place in its client area: row
        // "a" at (300, 600) lands on (400, 650), row "b" at (700, 600) on (800, 650). A counter at
        // (1200, 100) is therefore at (1100, 50) of the game. Moving the window or the row areas
        // means changing these numbers too.
        skill_bar::row(a, 363).copyTo(desk(cv::Rect(400, 650, 363, 55)));
        skill_bar::row(b, 300).copyTo(desk(cv::Rect(800, 650, 300, 55)));
        if (!counter.empty()) counter.copyTo(desk(cv::Rect(1200, 100, counter.cols, counter.rows)));
        os.set_desktop(desk);
    }

    // One tick at the clock's time; the tab's own timer is cancelled again.
    void tick() {
        t().tick();
        t().tick_timer.cancel();
    }
    // Ticks every 30 ms until `seconds` have passed.
    void run_for(double seconds) {
        const double end = clock.monotonic() + seconds;
        // Time passes in whole ticks and may overshoot: 0.1 s takes four ticks and ends at 0.12 s.
        // The small margin keeps rounding in the repeated additions from causing one tick too
        // many.
        while (clock.monotonic() < end - 1e-9) {
            clock.advance(0.03);
            tick();
        }
    }
    // Ticks until `done` holds, at most `seconds` of fake time.
    bool run_until(const std::function<bool()>& done, double seconds = 10.0) {
        const double end = clock.monotonic() + seconds;
        while (!done()) {
            if (clock.monotonic() >= end) return false;
            // Any time up to 0.03 s is one tick, so `done` is asked again after every tick and the
            // test stops on the very tick that made it true.
            run_for(0.01);
        }
        return true;
    }
    // start(), the countdown and the first pass of the run.
    void begin() {
        t().start();
        // A refused start leaves start_at at 0, and its reason is in the status, so the message
        // shows why. A failed ASSERT ends this helper but not the test that called it.
        ASSERT_NE(t().start_at, 0) << t().status.get();
        clock.advance(3.0);
        tick();
        ASSERT_TRUE(t().running) << t().status.get();
    }

    // The log's event texts, stamps cut off.
    std::vector<std::string> log_lines() const {
        // A missing file counts as an empty log, which lets tests check that nothing was written.
        const std::string text = core::read_file(dir / "skill-events.log").value_or("");
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            // A line is a 19-character time stamp, one blank, the text and a CR LF pair, so the
            // text begins 20 characters in and the next line two characters after its end.
            out.push_back(text.substr(at + 20, end - at - 20));
            at = end + 2;
        }
        return out;
    }
    bool logged(const std::string& line) const {
        const auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int count(const Event& e) const { return static_cast<int>(std::count(os.events().begin(), os.events().end(), e)); }
    // The point (900, 500) is inside the game's area and to the right of our own window, which
    // ends at x = 780.
    void pointer_on_game() { os.set_pointer(platform::Point{900, 500}); }

    cv::Mat counter;  // drawn at (1200, 100) of the desktop when set
};

// --- start ---

TEST_F(RunTest, StartRefusesInCheckOrderAndChangesNothingElse) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string status;
    };
    const Case cases[] = {
        {"no slot", [] {}, "ตั้งลำดับหรือเวลากดเป็นรอบอย่างน้อย 1 ช่อง"},
        {"both rows missing",
         [this] {
             t().rois.clear();
             t().orders[Slot::Q].set("1");
             t().orders[Slot::K2].set("2");
         },
         "เลือกแถบสกิลก่อน: Q R F C V G, 1 2 3 4 5"},
        {"a follow-up's target needs its row",
         [this] {
             t().rois.erase(Group::B);
             t().orders[Slot::Q].set("1");
             // Slot 3 has no order of its own; being the target of Q's follow-up is enough to make
             // row "b" necessary.
             t().follow_slot[Slot::Q].set("3");
         },
         "เลือกแถบสกิลก่อน: 1 2 3 4 5"},
        {"a needed row touching a food area, before the key clash",
         [this] {
             t().orders[Slot::Q].set("1");
             food.rois = {ON_ROW_A};
             food.keys[0] = "Q";
         },
         "แถบสกิลทับกับพื้นที่อ่านอาหาร/น้ำ กรุณาเลือกแถบใหม่"},
        {"planned, repeat-time and follow-up slots that are item keys, before the counter areas",
         [this] {
             t().orders[Slot::Q].set("1");
             t().everys[Slot::R].set("100");
             t().follow_slot[Slot::Q].set("1");
             food.rois = {FAR_FROM_ROWS};
             food.keys[0] = "1";
             food.keys[1] = "R";
             t().orders[Slot::F].set("2");
             t().ctrl_mode[Slot::F].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
             // F's counter area is also the food area, which would be refused by itself. The key
             // clash has to be reported before it, listing R for its repeat time and 1 as a
             // follow-up target.
             t().ctrl_rois[Slot::F] = FAR_FROM_ROWS;
             t().ctrl_refs[Slot::F] = skill_ctrl::pack_shape(cv::Mat(10, 20, CV_8UC1, cv::Scalar(1)));
         },
         "ช่อง R,1 ถูกตั้งเป็นอาหาร/น้ำในแท็บอาหาร · ตั้งลำดับช่องนั้นเป็น 0"},
        {"a counter area touching a food area, before the row it also touches",
         [this] {
             t().orders[Slot::Q].set("1");
             t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
             t().ctrl_rois[Slot::Q] = ON_ROW_B;
             t().ctrl_refs[Slot::Q] = skill_ctrl::pack_shape(cv::Mat(10, 20, CV_8UC1, cv::Scalar(1)));
             food.rois = {ON_ROW_B};
         },
         "พื้นที่ตัวนับของช่อง Q ทับกับพื้นที่อ่านอาหาร/น้ำ กรุณาเลือกใหม่"},
        {"a counter area touching a row the run does not use",
         [this] {
             t().orders[Slot::Q].set("1");
             t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
             // The area starts 0.001 of the width, about 1.3 pixels, to the right of row "b" and
             // is still refused, so near contact counts as touching. The run plans just Q on row
             // "a", which shows that unused rows are checked as well.
             const core::Area row_b = t().rois[Group::B];
             t().ctrl_rois[Slot::Q] = {row_b[0] + row_b[2] + 0.001, row_b[1], 0.05, 0.05};
             t().ctrl_refs[Slot::Q] = skill_ctrl::pack_shape(cv::Mat(10, 20, CV_8UC1, cv::Scalar(1)));
         },
         "พื้นที่ตัวนับของช่อง Q ทับกับแถบสกิล กรุณาเลือกใหม่"},
        {"fishing counts down",
         [this] {
             t().orders[Slot::Q].set("1");
             fishing_counts_down = true;
         },
         "หยุดโหมดตกปลาก่อน (F9) จึงเริ่มสกิลได้"},
        {"fishing runs but the form is bad first",
         [this] {
             t().orders[Slot::Q].set("1");
             // The hold time is not a number. That fault must be reported ahead of the fishing
             // one.
             t().holds[Slot::Q].set("x");
             fishing_runs = true;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one panel, so everything a former case may have changed is put back
        // first. The text "old" is a marker: a start that got as far as preparing a run would
        // overwrite it.
        for (Slot s : skill_core::SLOTS) {
            t().orders[s].set("0");
            t().follow_slot[s].set(std::string(FOLLOW_NONE));
            t().ctrl_mode[s].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::None)));
            t().holds[s].set("0.1");
            t().everys[s].set("");
            t().slot_text[s].set("old");
        }
        t().ctrl_rois.clear();
        t().ctrl_refs.clear();
        food.rois.clear();
        food.keys = {"V", "G"};
        t().rois[Group::A] = {300 / 1280.0, 600 / 720.0, 363 / 1280.0, 55 / 720.0};
        t().rois[Group::B] = {700 / 1280.0, 600 / 720.0, 300 / 1280.0, 55 / 720.0};
        fishing_runs = false;
        fishing_counts_down = false;
        c.setup();
        t().start();
        // An empty expected status stands for any message except the fishing one.
        if (c.status.empty())
            EXPECT_NE(t().status.get(), FISHING_BUSY_START);
        else
            EXPECT_EQ(t().status.get(), c.status);
        EXPECT_EQ(t().start_at, 0);
        EXPECT_FALSE(t().cfg);
        EXPECT_EQ(t().slot_text[Slot::Q].get(), "old");
    }
    EXPECT_TRUE(log_lines().empty());
    EXPECT_TRUE(os.events().empty());
}

TEST_F(RunTest, StartBuildsTheRunLogsItAndCountsDown) {
    t().attack_on.set(true);
    t().click_every.set("0.2");
    t().orders[Slot::Q].set("1");
    t().orders[Slot::K1].set("2");
    t().follow_slot[Slot::Q].set("R");
    t().follow_times[Slot::Q].set("2");
    t().everys[Slot::F].set("90");
    t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After)));
    t().ctrl_mode[Slot::F].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
    t().ctrl_rois[Slot::F] = {0.9, 0.1, 0.05, 0.05};
    t().ctrl_refs[Slot::F] = skill_ctrl::pack_shape(cv::Mat(10, 20, CV_8UC1, cv::Scalar(1)));
    // Text left by an earlier run; C takes no part in this one, so the start must reset it to "-".
    t().slot_text[Slot::C].set("พร้อม");
    const double before = clock.monotonic();
    t().start();
    EXPECT_EQ(t().status.get(), "สกิล: สลับกลับเกมภายใน 3 วินาที");
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"start: กดจริง คลิกซ้าย=0.2วิ ช่อง=Q,1 ต่อเนื่อง=Q→R×2 ตั้งเวลา=F:90วิ ctrl=Q:after,F:count"}));
    // start_at is the clock time at which the countdown ends, and 0 means that none is going on.
    // Fishing is blocked from this moment, not just once the run has begun.
    EXPECT_EQ(t().start_at, before + 3);
    EXPECT_FALSE(t().running);
    EXPECT_TRUE(t().blocks_fishing());
    EXPECT_EQ(t().slot_text[Slot::C].get(), "-");
    EXPECT_EQ(t().slot_text[Slot::F].get(), "ตั้งเวลา");
    EXPECT_EQ(t().attack->tap, 0.05);
    EXPECT_EQ(t().planner->after_slots(), (std::vector<Slot>{Slot::Q}));
    EXPECT_EQ(t().planner->count_slots(), (std::vector<Slot>{Slot::F}));

    // A second start stops the countdown.
    t().start();
    EXPECT_EQ(t().start_at, 0);
    EXPECT_FALSE(t().blocks_fishing());
    EXPECT_EQ(t().status.get(), STOPPED_STATUS);
    EXPECT_EQ(log_lines().back(), "stop: ผู้ใช้สั่งหยุด");
}

TEST_F(RunTest, ReadOnlyStartAndItsRunPressNothing) {
    t().preview.set(true);
    t().orders[Slot::Q].set("1");
    t().attack_on.set(true);
    pointer_on_game();
    // Q is ready, clicking is on and the pointer is over the game, so read-only mode is all that
    // keeps events from being sent. The reading itself goes on and still updates Q's text.
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    t().start();
    EXPECT_EQ(t().status.get(), "สกิล: สลับกลับเกมภายใน 3 วินาที (ทดลองอ่านอย่างเดียว)");
    EXPECT_EQ(log_lines().front(), "start: ตรวจอย่างเดียว คลิกซ้าย=0.2วิ ช่อง=Q ต่อเนื่อง= ตั้งเวลา= ctrl=");
    clock.advance(3);
    tick();
    ASSERT_TRUE(t().running);
    run_for(2);
    EXPECT_TRUE(os.events().empty());
    // rfind with position 0 asks whether the text begins with the prefix; changing figures follow
    // it in the status.
    EXPECT_EQ(t().status.get().rfind(READ_ONLY_PREFIX, 0), 0u) << t().status.get();
    EXPECT_EQ(t().slot_text[Slot::Q].get(), "พร้อม");
}

// --- countdown and tick ---

TEST_F(RunTest, CountdownEndingOnOurOwnWindowStopsTheRunThatNeverBegan) {
    t().orders[Slot::Q].set("1");
    t().start();
    os.set_foreground(OURS);
    // Our window is already in front at 2.99 s and the countdown still goes on: which window is in
    // front is judged when the 3 s are over.
    clock.advance(2.99);
    tick();
    EXPECT_NE(t().start_at, 0);
    clock.advance(0.01);
    tick();
    EXPECT_EQ(t().start_at, 0);
    EXPECT_FALSE(t().running);
    EXPECT_EQ(t().status.get(), "สกิลหยุด: กรุณาสลับไปเกมระหว่างนับถอยหลัง");
    EXPECT_EQ(log_lines().back(), "stop: สกิลหยุด: กรุณาสลับไปเกมระหว่างนับถอยหลัง");
}

TEST_F(RunTest, ARunStopsWhenTheGameClosesFishingStartsOrAnItemKeyClashesEvenWhilePaused) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string status;
    };
    const Case cases[] = {
        {"game closed", [this] { os.close_window(GAME); }, "สกิลหยุด: หน้าต่างเกมถูกปิด"},
        {"fishing runs", [this] { fishing_runs = true; }, "สกิลหยุด: โหมดตกปลาเริ่มทำงาน"},
        {"fishing counts down", [this] { fishing_counts_down = true; }, "สกิลหยุด: โหมดตกปลาเริ่มทำงาน"},
        {"the water key changed to the held repeat-time slot's key", [this] { food.keys[1] = "R"; },
         "สกิลหยุด: ช่องที่ตั้งไว้ซ้ำกับปุ่มอาหาร/น้ำ"},
    };
    // A food area is picked, so the food/water keys count; R is held for 5 s from the first step.
    food.rois = {FAR_FROM_ROWS};
    t().orders[Slot::Q].set("1");
    t().everys[Slot::R].set("100");
    t().holds[Slot::R].set("5");
    for (bool paused : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (paused ? " while paused" : ""));
            // An earlier case closed the game window, so it is added again, and the faults of the
            // other cases are undone before a new run begins.
            os.add_window(GAME, 4242, {100, 50, 1280, 720});
            os.set_foreground(GAME);
            fishing_runs = false;
            fishing_counts_down = false;
            food.keys[1] = "G";
            begin();
            ASSERT_TRUE(os.held(R));
            if (paused) {
                // Going to another window pauses the run. The same checks must still be made then,
                // or a paused run would outlive the game or keep fishing blocked.
                os.set_foreground(OTHER);
                run_for(0.06);
                ASSERT_TRUE(t().paused_at);
            }
            c.act();
            run_for(0.03);
            EXPECT_FALSE(t().running);
            EXPECT_FALSE(t().blocks_fishing());
            EXPECT_EQ(t().status.get(), c.status);
            const auto lines = log_lines();
            // Releasing the keys writes its own log lines after the stop line, so the last stop
            // line is looked for from the back instead of taking the last line.
            const auto last_stop = std::find_if(lines.rbegin(), lines.rend(),
                                                [](const std::string& l) { return l.rfind("stop: ", 0) == 0; });
            ASSERT_NE(last_stop, lines.rend());
            EXPECT_EQ(*last_stop, "stop: " + c.status);
            EXPECT_TRUE(os.held_keys().empty());
            EXPECT_FALSE(t().key_down);
        }
    }
}

// --- the step ---

TEST_F(RunTest, AReadyTileIsPressedHeldAndLetGoThenConfirmedByTheBar) {
    t().orders[Slot::Q].set("1");
    t().holds[Slot::Q].set("0.25");
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    begin();
    EXPECT_EQ(t().status.get().rfind("รอบ 1", 0), 0u) << t().status.get();
    EXPECT_TRUE(os.events().empty()) << "one reading is not yet a steady ready";
    // One reading was taken when the run began; the next one in these four ticks makes Q steadily
    // ready and it is pressed.
    run_for(0.12);
    ASSERT_EQ(os.events(), (std::vector<Event>{key(Q, true)}));
    // key_until is the press time plus the hold, so taking off 0.25 gives the moment of the press.
    const double pressed = t().key_until - 0.25;
    EXPECT_TRUE(logged("กดสกิล Q ค้าง 0.25 วิ"));
    EXPECT_EQ(t().status.get().rfind("กดสกิล Q · ", 0), 0u) << t().status.get();
    // Released at the first tick at or after its time, and no second key meanwhile.
    run_until([&] { return clock.monotonic() + 0.03 >= pressed + 0.25; });
    EXPECT_TRUE(os.held(Q));
    run_for(0.03);
    EXPECT_FALSE(os.held(Q));
    EXPECT_EQ(os.events(), (std::vector<Event>{key(Q, true), key(Q, false)}));
    EXPECT_TRUE(logged("ปล่อยสกิล Q"));
    // The skill started: the tile cools down and the press counts as confirmed.
    draw({Tile::Cooldown, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    // The press leaves `pending` once the cooldown has been read, and no second press follows.
    run_for(0.3);
    EXPECT_TRUE(t().sched->pending.empty());
    EXPECT_EQ(os.events().size(), 2u);
}

TEST_F(RunTest, ATimedPressIsDueAtTheFirstStepAndWinsOverAPictureDrivenOne) {
    t().orders[Slot::Q].set("1");
    t().everys[Slot::K1].set("5");
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    begin();
    // A timed press needs no picture, so it goes out at the first step, while Q still lacks its
    // second ready reading.
    EXPECT_EQ(os.events(), (std::vector<Event>{key(K1, true)}));
    EXPECT_TRUE(logged("กดสกิล 1 ตามเวลา ค้าง 0.1 วิ"));
    EXPECT_EQ(t().status.get().rfind("กดสกิล 1 ตามเวลา · ", 0), 0u) << t().status.get();
    // Q waits for the key to come up and the gap (0.3 s) to pass.
    run_for(0.27);
    EXPECT_EQ(os.events(), (std::vector<Event>{key(K1, true), key(K1, false)}));
    run_for(0.06);
    EXPECT_EQ(os.events().back(), key(Q, true));
    // The repeat time runs from the press: not again before 5 s.
    run_for(4.5);
    EXPECT_EQ(count(key(K1, true)), 1);
    run_for(0.6);
    EXPECT_EQ(count(key(K1, true)), 2);
}

TEST_F(RunTest, AttackClicksOnlyWhileThePointerIsOverTheGame) {
    // A long repeat time on one slot is enough for start to accept the run, without any tile
    // having to be ready.
    t().everys[Slot::Q].set("100");
    t().attack_on.set(true);
    t().click_every.set("0.2");
    pointer_on_game();
    begin();
    run_for(1.0);
    const int clicks = count(button(true));
    // The interval of 0.2 s does not fall on the 30 ms ticks, so the test accepts a range instead
    // of one exact count.
    EXPECT_GE(clicks, 4);
    EXPECT_LE(clicks, 6);
    EXPECT_TRUE(logged("คลิกซ้าย กด"));
    EXPECT_TRUE(logged("คลิกซ้าย ปล่อย"));
    // Pointer over our own window inside the game's area: no clicks, the button let go.
    ASSERT_TRUE(run_until([&] { return os.button_held(); }));
    // The point (500, 300) is within the game's rectangle but also within our window, 780 by 390
    // at the origin. Comparing coordinates with the game's area would therefore not be enough;
    // what counts is the window under the pointer.
    os.set_pointer(platform::Point{500, 300});
    run_for(0.03);
    EXPECT_FALSE(os.button_held());
    EXPECT_EQ(t().status.get(), POINTER_OFF_GAME);
    const auto seen = os.events().size();
    run_for(1.0);
    EXPECT_EQ(os.events().size(), seen);
    EXPECT_EQ(t().status.get(), POINTER_OFF_GAME);
    // At y = 600 the pointer is below our window and over the game again, and clicking resumes
    // without a new start.
    os.set_pointer(platform::Point{150, 600});
    run_for(0.5);
    EXPECT_GT(count(button(true)), clicks);
}

TEST_F(RunTest, LeftCtrlTapsAfterAConfirmedPressHoldBackOtherSkills) {
    t().orders[Slot::Q].set("1");
    t().orders[Slot::R].set("2");
    t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After)));
    t().ctrl_delay[Slot::Q].set("0.5");
    t().ctrl_times[Slot::Q].set("2");
    draw({Tile::Ready, Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    begin();
    run_for(0.12);
    ASSERT_EQ(os.events(), (std::vector<Event>{key(Q, true)}));
    // Q's press is not confirmed yet (its tile still reads ready): R waits (casting).
    run_for(0.6);
    EXPECT_EQ(count(key(R, true)), 0);

    draw({Tile::Cooldown, Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    // Confirmed, then two taps 0.5 s after the press; no skill key until the last is up.
    ASSERT_TRUE(run_until([&] { return count(key(LCTRL, false)) == 2; }));
    EXPECT_TRUE(logged("Left Ctrl กด"));
    EXPECT_TRUE(logged("Left Ctrl ปล่อย"));
    run_for(0.6);
    EXPECT_EQ(count(key(R, true)), 1);
    const auto& ev = os.events();
    const auto q_up = std::find(ev.begin(), ev.end(), key(Q, false));
    const auto ctrl_down = std::find(ev.begin(), ev.end(), key(LCTRL, true));
    // A reverse iterator's base() points one past the element it found, so one is taken off to get
    // that release itself.
    const auto last_ctrl_up = std::find(ev.rbegin(), ev.rend(), key(LCTRL, false)).base() - 1;
    const auto r_down = std::find(ev.begin(), ev.end(), key(R, true));
    // Comparing iterators into the event list compares the order of sending: Q up, then the taps,
    // then R down.
    EXPECT_LT(q_up, ctrl_down);
    EXPECT_LT(last_ctrl_up, r_down);
    // Each tap is held 0.07 s: never two Ctrl presses in a row without a release.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), key(LCTRL, true)), 2);
}

TEST_F(RunTest, AFollowUpIsHandedOverInTheStepThatConfirmsItsOwner) {
    t().orders[Slot::Q].set("1");
    t().follow_slot[Slot::Q].set("R");
    t().follow_times[Slot::Q].set("2");
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    begin();
    run_for(0.12);
    ASSERT_EQ(os.events(), (std::vector<Event>{key(Q, true)}));
    // Q's cooldown confirms its press. R is drawn cooling as well, so the job stays queued and can
    // be looked at before R is pressed.
    draw({Tile::Cooldown, Tile::Cooldown, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    ASSERT_TRUE(run_until([&] {
        // Q has no Left Ctrl setting, so its follow-up must go straight to the scheduler; at no
        // tick may it pass through the waiting list.
        EXPECT_TRUE(t().chain_wait.empty());
        return !t().sched->chain.empty();
    }));
    EXPECT_TRUE(logged("ต่อเนื่อง Q→R ×2"));
    run_for(0.1);
    // R has not been pressed for the job yet, so both presses are still left.
    EXPECT_NE(t().status.get().find("ต่อเนื่อง Q→R เหลือ 2"), std::string::npos);
    // R goes ready: pressed for the job, marked as a follow-up press.
    draw({Tile::Cooldown, Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    run_for(0.5);
    EXPECT_EQ(count(key(R, true)), 1);
    EXPECT_TRUE(logged("กดสกิล R ค้าง 0.1 วิ (ต่อเนื่อง)"));
}

TEST_F(RunTest, FollowUpsWaitForTheirOwnersCtrlTapsOrSummonPanel) {
    // The plan is built by a real start; the passes are driven directly.
    t().everys[Slot::Q].set("100");
    t().everys[Slot::F].set("100");
    t().orders[Slot::R].set("1");
    t().follow_slot[Slot::Q].set("R");
    t().follow_slot[Slot::F].set("R");
    t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After)));
    t().ctrl_delay[Slot::Q].set("1.5");
    t().ctrl_mode[Slot::F].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Summon)));
    t().ctrl_rois[Slot::F] = {0.9, 0.1, 0.05, 0.05};
    t().ctrl_refs[Slot::F] = skill_summon::HeaderRef{0.5, 0.2};
    // The start is needed for the settings, the planner and the scheduler it creates. From here on
    // the test hands in its own times beginning at 100, and no tick runs.
    t().start();
    ASSERT_TRUE(t().cfg) << t().status.get();
    const double t0 = 100;
    t().start_followup(Slot::Q, t0);
    t().start_followup(Slot::Q, t0 + 1);  // a second use while one waits adds nothing
    t().start_followup(Slot::F, t0);
    ASSERT_EQ(t().chain_wait.size(), 2u);
    // The second use must not renew the waiting time either, or repeated uses would keep putting
    // off the time limit.
    EXPECT_EQ(t().chain_wait[0].since, t0);
    // Queues Q's tap 1.5 s after t0. F gets no such call, as its taps depend on its panel being
    // seen.
    t().planner->after_use(Slot::Q, t0, t0);
    t().release_followups(t0);
    EXPECT_EQ(t().chain_wait.size(), 2u) << "Q's taps are queued, F's panel never showed";
    EXPECT_NE(t().status_line(t0).find("ต่อเนื่อง Q→R รอ Ctrl F→R รอ Ctrl"), std::string::npos);
    // Q's tap: down at 1.5 s, up 0.07 s later; handed over at the pass after that.
    for (const auto& e : t().planner->step(t0 + 1.5, true)) EXPECT_TRUE(e.down);
    t().release_followups(t0 + 1.5);
    EXPECT_EQ(t().chain_wait.size(), 2u);
    // The tap went down at 1.5 s and is held 0.07 s, so at 1.6 s its release is due. The job is
    // handed over only after this, since until then Left Ctrl is down.
    EXPECT_FALSE(t().planner->release_due(t0 + 1.6).empty());
    t().release_followups(t0 + 1.6);
    ASSERT_EQ(t().chain_wait.size(), 1u);
    EXPECT_EQ(t().sched->chain.at(0).owner, Slot::Q);
    // F: still waiting 10 s after its use, cancelled at the first pass after that.
    t().release_followups(t0 + 10.0);
    EXPECT_EQ(t().chain_wait.size(), 1u);
    t().release_followups(t0 + 10.03);
    EXPECT_TRUE(t().chain_wait.empty());
    EXPECT_TRUE(logged("ต่อเนื่อง F→R ยกเลิก: ไม่เห็น UI ป้อม/โทเทม"));
    // A use of an owner whose job is still being pressed adds nothing.
    t().start_followup(Slot::Q, t0 + 11);
    EXPECT_TRUE(t().chain_wait.empty());
}

// F summons a turret whose panel shows at the counter spot; its follow-up presses R once.
TEST_F(RunTest, AShownSummonPanelHoldsItsSlotOffAndItsFollowUpWaitsForTheTap) {
    auto panel = [](bool header) {
        cv::Mat p(60, 150, CV_8UC3, cv::Scalar(25, 30, 40));
        if (header) {
            // A bright bar of 82 x 10 pixels, broken by dark strokes 2 pixels wide every 5 pixels,
            // plays the part of a header with writing. Without it the panel is one plain dark
            // colour.
            p(cv::Rect(30, 20, 82, 10)).setTo(cv::Scalar(255, 200, 40));
            for (int x = 34; x + 2 < 108; x += 5) p(cv::Rect(x, 22, 2, 6)).setTo(cv::Scalar(25, 30, 40));
        }
        return p;
    };
    const auto ref = skill_summon::header_ref(panel(true));
    ASSERT_TRUE(ref);
    const std::vector<Tile> r_and_f_ready = {Tile::Empty, Tile::Ready, Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty};
    // The run begins without the header, so that its later appearance is a change the planner can
    // see. The reference was taken from a picture that has it.
    counter = panel(false);
    draw(r_and_f_ready, ROW_B_IDLE);
    t().orders[Slot::F].set("1");
    t().follow_slot[Slot::F].set("R");
    t().follow_times[Slot::F].set("1");
    t().ctrl_mode[Slot::F].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Summon)));
    t().ctrl_times[Slot::F].set("1");
    // The place (1100, 50) in the game is where draw() puts the counter picture, and 150 x 60 is
    // the panel's size.
    t().ctrl_rois[Slot::F] = {1100 / 1280.0, 50 / 720.0, 150 / 1280.0, 60 / 720.0};
    t().ctrl_refs[Slot::F] = *ref;
    begin();
    run_for(0.12);
    ASSERT_EQ(os.events(), (std::vector<Event>{key(F, true)}));
    EXPECT_EQ(t().counter_read.at(Slot::F), "UI หาย");

    // The panel shows; the tile still reads ready, yet F's press counts as done and F is not
    // pressed again while the panel stays.
    counter = panel(true);
    draw(r_and_f_ready, ROW_B_IDLE);
    ASSERT_TRUE(run_until([&] { return t().planner->summon_shown(Slot::F); }, 1));
    EXPECT_EQ(t().counter_read.at(Slot::F), "UI อยู่");
    // Leaves time for a step after the panel was seen. F's tile still reads ready, so `hold_off`
    // is what keeps F from being pressed again, and its press has left `pending` without any
    // cooldown being read.
    run_for(0.1);
    EXPECT_TRUE(t().sched->hold_off.contains(Slot::F));
    EXPECT_TRUE(t().sched->pending.empty());
    ASSERT_EQ(t().chain_wait.size(), 1u);
    EXPECT_EQ(t().chain_wait[0].owner, Slot::F);

    // The follow-up waits through the panel's Ctrl tap and is handed over once it is up.
    ASSERT_TRUE(run_until([&] { return count(key(LCTRL, true)) == 1; }, 1));
    // With the tap down the job is still in the waiting list; the handover and its log line come
    // with the release.
    EXPECT_EQ(t().chain_wait.size(), 1u);
    EXPECT_FALSE(logged("ต่อเนื่อง F→R ×1"));
    ASSERT_TRUE(run_until([&] { return count(key(LCTRL, false)) == 1; }, 1));
    EXPECT_TRUE(t().chain_wait.empty());
    EXPECT_TRUE(logged("ต่อเนื่อง F→R ×1"));
    ASSERT_TRUE(run_until([&] { return count(key(R, true)) == 1; }, 2));
    EXPECT_TRUE(logged("กดสกิล R ค้าง 0.1 วิ (ต่อเนื่อง)"));
    // R cooling down confirms the single follow-up press, which empties the chain. F stays ready
    // in the picture and must still not be pressed while the panel is there.
    const std::vector<Tile> r_cooling = {Tile::Empty, Tile::Cooldown, Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty};
    draw(r_cooling, ROW_B_IDLE);
    run_for(1.0);
    EXPECT_TRUE(t().sched->chain.empty());
    EXPECT_EQ(count(key(F, true)), 1);
    EXPECT_EQ(count(key(LCTRL, true)), 1);

    // The panel gone: F is free again and pressed in the next round.
    counter = panel(false);
    draw(r_cooling, ROW_B_IDLE);
    ASSERT_TRUE(run_until([&] { return count(key(F, true)) == 2; }, 3));
    EXPECT_FALSE(t().sched->hold_off.contains(Slot::F));
}

TEST_F(RunTest, NoSkillKeyOrNewCtrlTapWhileTheFoodTabHoldsItsKeyButClicksGoOn) {
    t().orders[Slot::Q].set("1");
    t().everys[Slot::R].set("100");
    t().ctrl_mode[Slot::R].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After)));
    t().ctrl_delay[Slot::R].set("0.2");
    t().attack_on.set(true);
    pointer_on_game();
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    // Set before the run begins, so even R's timed press, due at the first step, has to wait.
    // Mouse clicks do not depend on it.
    food_holds_key = true;
    begin();
    run_for(1.0);
    EXPECT_EQ(os.key_events().size(), 0u);
    EXPECT_GE(count(button(true)), 3);
    food_holds_key = false;
    ASSERT_TRUE(run_until([&] { return count(key(R, true)) == 1; }, 1));
    // R's Left Ctrl tap falls due while the food/water tab holds its key again: it waits.
    food_holds_key = true;
    // The tap was due 0.2 s after R's press, so it is overdue by the end of this wait. It is put
    // off and not dropped: it goes out within 0.1 s once the other key is let go.
    run_for(0.6);
    EXPECT_EQ(count(key(LCTRL, true)), 0);
    EXPECT_EQ(count(key(Q, true)), 0);
    food_holds_key = false;
    run_for(0.1);
    EXPECT_EQ(count(key(LCTRL, true)), 1);
}

// --- pause and resume ---

TEST_F(RunTest, LeavingTheGamePausesWithEverythingLetGoAndComingBackResumes) {
    t().orders[Slot::Q].set("1");
    t().everys[Slot::R].set("100");
    // The hold of 1 s is longer than the wait for a click, so key and button are down together
    // when the game is left.
    t().holds[Slot::R].set("1.0");
    t().attack_on.set(true);
    t().click_every.set("0.3");
    pointer_on_game();
    begin();
    // R is held by its timed press; wait for the button to be down as well.
    ASSERT_TRUE(run_until([&] { return os.button_held(); }));
    ASSERT_TRUE(os.held(R));
    os.set_foreground(OTHER);
    // One tick must be enough to let go of both, or the other program would receive them.
    run_for(0.03);
    EXPECT_TRUE(os.held_keys().empty());
    EXPECT_FALSE(os.button_held());
    EXPECT_TRUE(t().running);
    EXPECT_TRUE(t().blocks_fishing());
    EXPECT_EQ(t().status.get(), PAUSED_TEXT);
    const auto seen = os.events().size();
    // Q now looks ready, which would lead to a press if the run went on reading and pressing while
    // paused.
    draw({Tile::Ready, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty, Tile::Empty}, ROW_B_IDLE);
    run_for(1.0);
    EXPECT_EQ(os.events().size(), seen) << "nothing is sent while paused";
    const auto lines = log_lines();
    // More than thirty paused ticks have gone by, and the line was written once, at the change.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), PAUSE_LINE), 1);
    // A minimised game pauses even while in front.
    os.set_foreground(GAME);
    os.window(GAME).minimised = true;
    run_for(0.3);
    EXPECT_EQ(t().status.get(), PAUSED_TEXT);
    EXPECT_EQ(os.events().size(), seen);
    os.window(GAME).minimised = false;
    // A single tick, to show that resuming reads the bar in that same tick and does not wait for
    // the next sample.
    clock.advance(0.03);
    tick();
    EXPECT_TRUE(logged(RESUME_LINE));
    EXPECT_FALSE(t().paused_at);
    EXPECT_EQ(t().sample_time, clock.monotonic()) << "read at once on resuming";
    // The scheduler forgot its readings: Q needs two fresh ready readings.
    EXPECT_EQ(count(key(Q, true)), 0);
    run_for(0.15);
    EXPECT_EQ(count(key(Q, true)), 1);
}

TEST_F(RunTest, TheGameLeavingDuringTheGrabPausesInsteadOfFailing) {
    t().orders[Slot::Q].set("1");
    begin();
    // The game is still in front when the tick begins and is left while the picture is being
    // taken. The black picture must then count as a pause, not as a reading or an error.
    os.set_grabber([this](const platform::Box& b) {
        os.set_foreground(OTHER);
        return cv::Mat(b.height(), b.width(), CV_8UC3, cv::Scalar(0, 0, 0));
    });
    run_for(0.12);
    EXPECT_TRUE(t().running);
    EXPECT_TRUE(t().paused_at);
    EXPECT_EQ(t().status.get(), PAUSED_TEXT);
}

// --- refused events and input ownership ---

TEST_F(RunTest, ARefusedKeyDownStopsTheRunAndItsKeyUpIsStillSent) {
    t().everys[Slot::Q].set("5");
    // Refuses one event, the first key down; the release after it is accepted.
    os.refuse_next(1);
    t().start();
    clock.advance(3);
    tick();
    EXPECT_FALSE(t().running);
    EXPECT_EQ(t().status.get(), "สกิลหยุด: Windows ปฏิเสธการกดไอเท็ม");
    // The release is sent although the press was refused, so the run does not rely on the refusal
    // to mean that the key is up. It is logged after the stop line, which is why it is the last
    // line.
    EXPECT_EQ(os.events(), (std::vector<Event>{key(Q, true, false), key(Q, false)}));
    EXPECT_FALSE(t().key_down);
    EXPECT_EQ(log_lines().back(), "ปล่อยสกิล Q");
}

TEST_F(RunTest, ARefusedSkillKeyUpIsSentAgainByTheNextRelease) {
    t().everys[Slot::Q].set("5");
    begin();
    // Refuses Q's events from now on. The hold of 0.1 s ends within the next four ticks, so the
    // refused event is the release.
    os.refuse_scan(Q);
    run_for(0.12);
    EXPECT_FALSE(t().running);
    EXPECT_EQ(t().status.get().rfind(RELEASE_FAILED, 0), 0u) << t().status.get();
    // The key stays noted as down after the failure; that note is what makes the next stop send
    // the release again.
    ASSERT_EQ(t().key_down, Q);
    EXPECT_TRUE(os.held(Q));
    os.accept_all();
    t().stop();
    EXPECT_FALSE(os.held(Q));
    EXPECT_FALSE(t().key_down);
    EXPECT_EQ(t().status.get(), STOPPED_STATUS);
}

// A sender failing with something that is no std::exception: stop still returns, says so, and
// the key stays held for the next release.
TEST_F(RunTest, StopNeverRaisesEvenForAFailureOfUnknownKind) {
    t().everys[Slot::Q].set("5");
    t().holds[Slot::Q].set("5");
    begin();
    ASSERT_EQ(t().key_down, Q);
    const auto sender = t().send_key;
    // Throws an int, which a handler for std::exception does not catch, so stop needs a handler
    // for everything else and has no text beyond "unknown error" to show.
    t().send_key = [](int, bool) { throw 42; };
    EXPECT_NO_THROW(t().stop());
    EXPECT_FALSE(t().running);
    EXPECT_EQ(t().status.get(), std::string(RELEASE_FAILED) + "unknown error");
    EXPECT_EQ(t().key_down, Q);
    // The real sender has to be back before the second stop, which then lets the key go.
    t().send_key = sender;
    t().stop();
    EXPECT_FALSE(os.held(Q));
    EXPECT_EQ(t().status.get(), STOPPED_STATUS);
}

// The drivers count the button or Left Ctrl as up before the release goes out: the tab keeps
// a refused release owed, says so, and sends it again at the next stop until it goes through.
TEST_F(RunTest, ARefusedButtonOrCtrlReleaseStaysOwedUntilItGoesThrough) {
    for (const KeyDevice device : {KeyDevice::Lmb, KeyDevice::Ctrl}) {
        SCOPED_TRACE(skill_core::device_name(device));
        // Clears what the round before left behind, in case it ended with a release still refused.
        t().stop();
        os.accept_all();
        os.clear_events();
        for (Slot s : skill_core::SLOTS) t().everys[s].set("");
        t().everys[Slot::Q].set("100");
        // Just one of the two devices is in use per round, so the refused release and the name in
        // the status can come from no other.
        t().attack_on.set(device == KeyDevice::Lmb);
        t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(
            device == KeyDevice::Ctrl ? skill_ctrl::CtrlMode::After : skill_ctrl::CtrlMode::None)));
        t().ctrl_delay[Slot::Q].set("0.1");
        pointer_on_game();
        begin();
        auto held = [&] { return device == KeyDevice::Lmb ? os.button_held() : os.held(LCTRL); };
        ASSERT_TRUE(run_until(held));
        ASSERT_TRUE(t().running);
        if (device == KeyDevice::Lmb)
            os.refuse_button();
        else
            os.refuse_scan(LCTRL);
        // Both kinds of press are short enough for their release to fall due within these five
        // ticks.
        run_for(0.15);  // the due release is refused
        EXPECT_FALSE(t().running);
        EXPECT_TRUE(held());
        const std::string name = device == KeyDevice::Lmb ? "คลิกซ้าย" : "Left Ctrl";
        EXPECT_NE(t().status.get().find(RELEASE_OWED + name), std::string::npos) << t().status.get();
        // The first entry of release_owed is for the mouse button and the second for Left Ctrl.
        EXPECT_TRUE(t().release_owed[device == KeyDevice::Lmb ? 0 : 1]);
        // Still refused: still owed. Then accepted: let go, and the note is gone.
        t().stop();
        EXPECT_TRUE(held());
        EXPECT_NE(t().status.get().find(RELEASE_OWED + name), std::string::npos) << t().status.get();
        os.accept_all();
        t().stop();
        EXPECT_FALSE(held());
        EXPECT_EQ(t().status.get(), STOPPED_STATUS);
        EXPECT_EQ(t().release_owed, (std::array<bool, 2>{false, false}));
        // A stop with nothing owed must send nothing, so the last event is still the release that
        // went through.
        t().stop();
        EXPECT_EQ(os.events().back(), device == KeyDevice::Lmb ? button(false) : key(LCTRL, false))
            << "nothing more once it went through";
    }
}

// The skill key goes out before the button: with both refused, the key's refusal is raised.
TEST_F(RunTest, ReleaseAllTriesEveryReleaseAndRaisesTheFirstError) {
    struct Case {
        const char* what;
        bool refuse_key, refuse_button;
        const char* error;
    };
    const Case cases[] = {
        {"the skill key refused", true, false, feature::ITEM_KEY_REFUSED},
        {"the button refused", false, true, feature::MOUSE_REFUSED},
        {"both refused", true, true, feature::ITEM_KEY_REFUSED},
    };
    t().everys[Slot::Q].set("100");
    t().attack_on.set(true);
    pointer_on_game();
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os.accept_all();
        // The two inputs are marked as down by hand, so that every case starts alike without
        // waiting for a press and a click to overlap.
        t().key_down = Q;
        t().attack->lmb_down = true;
        if (c.refuse_key) os.refuse_scan(Q);
        if (c.refuse_button) os.refuse_button();
        os.clear_events();
        try {
            t().release_all();
            ADD_FAILURE() << "no error";
        } catch (const feature::InputRefused& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // Both releases were tried, key first, even where the key's was refused. Giving up at the
        // first error would leave the button down.
        EXPECT_EQ(os.events(), (std::vector<Event>{key(Q, false, !c.refuse_key), button(false, !c.refuse_button)}));
        // A refused key stays held; a refused button stays owed.
        EXPECT_EQ(t().key_down.has_value(), c.refuse_key);
        EXPECT_EQ(t().release_owed[0], c.refuse_button);
        os.accept_all();
        os.clear_events();
        // The second call sends again exactly what was refused before, and the third finds nothing
        // left to send.
        t().release_all();
        std::vector<Event> again;
        if (c.refuse_key) again.push_back(key(Q, false));
        if (c.refuse_button) again.push_back(button(false));
        EXPECT_EQ(os.events(), again);
        os.clear_events();
        t().release_all();
        EXPECT_TRUE(os.events().empty());
    }
}

TEST_F(RunTest, StopWhileIdleLogsOnlyWithAMessage) {
    t().stop();
    EXPECT_EQ(t().status.get(), STOPPED_STATUS);
    EXPECT_TRUE(log_lines().empty());
    // A message given to stop is shown and logged even without a run; the plain stop before it
    // changed the status alone.
    t().stop("หยุดเพราะอัปเดต");
    EXPECT_EQ(t().status.get(), "หยุดเพราะอัปเดต");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"stop: หยุดเพราะอัปเดต"}));
    EXPECT_FALSE(t().holds_ctrl());
    EXPECT_TRUE(os.events().empty());
}

TEST_F(RunTest, CloseStopsForGoodAndTheTickNoLongerRuns) {
    t().everys[Slot::Q].set("100");
    t().holds[Slot::Q].set("5");
    begin();
    ASSERT_TRUE(os.held(Q));
    t().close();
    EXPECT_FALSE(os.held(Q));
    EXPECT_FALSE(t().running);
    // Closing a second time must do no harm.
    t().close();
    // Ctrl+F9 would start a run from a live panel. After closing, the tick must neither look at
    // the hotkey nor set its timer again.
    os.set_key(platform::VirtualKey::RightCtrl, true);
    os.set_key(platform::VirtualKey::F9, true);
    t().tick();
    EXPECT_FALSE(t().tick_timer.pending());
    EXPECT_EQ(t().start_at, 0);
}

// --- the hotkey ---

TEST_F(RunTest, CtrlF9TogglesOncePerF9Press) {
    t().everys[Slot::Q].set("100");
    // Sets all three keys and lets one tick see them; a change between two calls is therefore what
    // the panel takes for a press or a release.
    auto keys = [&](bool f9, bool lctrl, bool rctrl) {
        os.set_key(platform::VirtualKey::F9, f9);
        os.set_key(platform::VirtualKey::LeftCtrl, lctrl);
        os.set_key(platform::VirtualKey::RightCtrl, rctrl);
        run_for(0.03);
    };
    keys(true, true, false);
    EXPECT_NE(t().start_at, 0);
    keys(true, true, false);
    keys(true, true, false);
    EXPECT_NE(t().start_at, 0) << "held Ctrl+F9 toggles once";
    // Letting go of F9 alone, with Ctrl still held, is enough to make the next F9 count as a new
    // press.
    keys(false, true, false);
    keys(true, true, false);
    EXPECT_EQ(t().start_at, 0);
    EXPECT_FALSE(t().running);
    // F9 first, Ctrl added while it stays down: fishing's press.
    keys(false, false, false);
    keys(true, false, false);
    keys(true, true, false);
    // The combination is judged when F9 goes down, so Ctrl arriving later does not turn it into a
    // skill toggle.
    EXPECT_EQ(t().start_at, 0);
    keys(false, false, false);
    // Right Ctrl + F9 toggles.
    keys(true, false, true);
    EXPECT_NE(t().start_at, 0);
}

TEST_F(RunTest, LeftCtrlOfOurOwnTapDoesNotMakeF9ASkillToggle) {
    t().everys[Slot::Q].set("100");
    t().ctrl_mode[Slot::Q].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After)));
    t().ctrl_delay[Slot::Q].set("0.1");
    begin();
    ASSERT_TRUE(run_until([&] { return t().holds_ctrl(); }));
    // Our own tap: Left Ctrl reads down. F9 now cannot be told yet, so nothing toggles.
    os.set_key(platform::VirtualKey::LeftCtrl, true);
    os.set_key(platform::VirtualKey::F9, true);
    t().poll_hotkey();
    EXPECT_TRUE(t().running);
    // Entry 120 is the virtual-key code of F9. It must not be noted as seen yet, or the press
    // would be used up and could not be judged after the tap.
    EXPECT_FALSE(t().hotkeys[120]);
    // Once the tap is over and both keys are still down, it is Ctrl+F9.
    ASSERT_TRUE(run_until([&] { return !t().holds_ctrl(); }));
    EXPECT_TRUE(t().running);
    run_for(0.03);
    EXPECT_FALSE(t().running);
}

// --- counters and the status line ---

TEST_F(RunTest, CountersAreReadEverySampleAndShownInTheStatusLine) {
    // A counter "6/6" drawn on the game; the remembered picture is that crop's shape.
    counter = cv::Mat(40, 90, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::putText(counter, "6/6", {8, 30}, cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(240, 240, 240), 2);
    draw(ROW_A_IDLE, ROW_B_IDLE);
    // The area is exactly the drawn picture: (1100, 50) in the game is (1200, 100) on the desktop,
    // 90 x 40 pixels. Crop and remembered shape therefore agree fully and the reading is 100%.
    const core::Area area = {1100 / 1280.0, 50 / 720.0, 90 / 1280.0, 40 / 720.0};
    const auto shape = skill_ctrl::text_shape(counter);
    ASSERT_TRUE(shape);
    t().everys[Slot::K3].set("100");
    t().ctrl_mode[Slot::K3].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
    t().ctrl_rois[Slot::K3] = area;
    t().ctrl_refs[Slot::K3] = skill_ctrl::pack_shape(*shape);
    begin();
    EXPECT_EQ(t().counter_read.at(Slot::K3), "ตรง 100%");
    EXPECT_NE(t().status.get().find(" · ตัวนับ/UI 3=ตรง 100%"), std::string::npos) << t().status.get();
    // Two full readings in a row: the planner queues the slot's tap.
    run_for(0.3);
    EXPECT_GE(count(key(LCTRL, true)), 1);
    // A blank area reads "?".
    counter = cv::Mat(40, 90, CV_8UC3, cv::Scalar(20, 20, 20));
    draw(ROW_A_IDLE, ROW_B_IDLE);
    run_for(0.2);
    EXPECT_EQ(t().counter_read.at(Slot::K3), "?");
    EXPECT_TRUE(t().running);
}

TEST_F(RunTest, TheStatusLineJoinsItsParts) {
    t().everys[Slot::K1].set("100");
    t().orders[Slot::Q].set("1");
    t().follow_slot[Slot::Q].set("R");
    t().follow_times[Slot::Q].set("2");
    t().ctrl_mode[Slot::K3].set(std::string(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::Count)));
    t().orders[Slot::K3].set("2");
    t().ctrl_rois[Slot::K3] = {0.9, 0.1, 0.05, 0.05};
    t().ctrl_refs[Slot::K3] = skill_ctrl::pack_shape(cv::Mat(10, 20, CV_8UC1, cv::Scalar(1)));
    t().start();
    ASSERT_TRUE(t().cfg) << t().status.get();
    // With no planned slots the line has no part about the round, which leaves the timed,
    // follow-up and counter parts to look at.
    t().cfg->plan.clear();
    // Due at 142 and asked at 100, so 42 s remain and are shown as 0:42.
    t().timed = std::make_unique<skill_core::TimedPresses>(std::vector<std::pair<Slot, double>>{{Slot::K1, 100}}, 142);
    ASSERT_TRUE(t().sched->queue_chain(Slot::R, 2, Slot::Q, 0));
    EXPECT_EQ(t().status_line(100), "ตั้งเวลา 1 อีก 0:42 · ต่อเนื่อง Q→R เหลือ 2 · ตัวนับ/UI 3=-");
    t().counter_read[Slot::K3] = "ตรง 95%";
    // A waiting job from F to 1. It joins the queued job in the same part of the line, after a
    // blank, without a separator of its own.
    t().chain_wait.push_back({Slot::F, Slot::K1, 1, 0});
    EXPECT_EQ(t().status_line(100), "ตั้งเวลา 1 อีก 0:42 · ต่อเนื่อง Q→R เหลือ 2 F→1 รอ Ctrl · ตัวนับ/UI 3=ตรง 95%");
    t().timed.reset();
    t().sched->chain.clear();
    t().chain_wait.clear();
    // The counter part brings its own separator, so the line begins with one when nothing stands
    // before it.
    EXPECT_EQ(t().status_line(100), " · ตัวนับ/UI 3=ตรง 95%");
    // A planner without settings has no counter slots, so that part disappears too.
    t().planner = std::make_unique<skill_ctrl::CtrlPlanner>(skill_ctrl::CtrlPlanner::Settings{});
    EXPECT_EQ(t().status_line(100), "");
}

// --- the event log ---

TEST_F(RunTest, TheLogIsStampedAndEmptiedOnlyPastItsCap) {
    const auto path = dir / "skill-events.log";
    EXPECT_EQ(t().log_path(), path);
    t().log("");
    const std::string first = core::read_file(path).value_or("");
    // An empty text still gives a full line: 19 characters of stamp, one blank and two for the
    // line end make 22.
    ASSERT_EQ(first.size(), 22u);
    EXPECT_EQ(first.substr(19), " \r\n");
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[13], ':');
    core::write_file_atomic(path, std::string(1000000, 'x'));
    t().log("a");
    // Exactly 1,000,000 bytes is not past the cap, so the line is added: 22 + 1 = 23 bytes more.
    // With one byte above it, as below, the old content goes and the new line stands alone.
    EXPECT_EQ(core::read_file(path)->size(), 1000000u + 23u);
    core::write_file_atomic(path, std::string(1000001, 'x'));
    t().log("b");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"b"}));
    // A folder where the file should be: the line is lost, nothing fails.
    std::filesystem::remove(path);
    // A folder cannot be opened as a file for writing, so this makes the write fail. Logging must
    // not end a run, hence no exception may come out.
    std::filesystem::create_directories(path);
    EXPECT_NO_THROW(t().log("c"));
}

}  // namespace
