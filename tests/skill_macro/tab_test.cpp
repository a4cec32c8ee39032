// The tab's row picker, preview and detection test, on the main window over the in-memory
// platform with a skill bar drawn on its desktop.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/user_error.h"
#include "food_water/food_panel.h"
#include "game_window/game_window.h"
#include "main_window/app_fixture.h"
#include "skill_bar.h"
#include "skill_macro/detection.h"
#include "skill_macro/preview.h"
#include "skill_macro/skill_panel.h"
#include "test_window/xtest.h"

namespace {

using skill_bar::Tile;
using skill_core::Group;
using skill_core::Slot;
using test_window::XInput;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;
constexpr platform::WindowId OURS = 8;

// A 1280 x 720 game at (100, 50): row "a" at (300, 600) of its client area, row "b" at (700, 600).
class TabTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!in) return;
        os.add_window(GAME, 4242, {100, 50, 1280, 720});
        os.add_window(OURS, os.own_pid(), {0, 0, 780, 390});
        os.set_foreground(GAME);
        cv::Mat desk(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0));
        skill_bar::row({Tile::Ready, Tile::Empty, Tile::Cooldown, Tile::Empty, Tile::Empty, Tile::Unclear}, 363)
            .copyTo(desk(cv::Rect(400, 650, 363, 55)));
        skill_bar::row({Tile::Empty, Tile::Zero, Tile::Empty, Tile::Empty, Tile::Empty}, 300)
            .copyTo(desk(cv::Rect(800, 650, 300, 55)));
        os.set_desktop(desk);
    }
    SkillPanel& tab() {
        if (!app) make();
        return *app->skill;
    }
    static core::Area area(int left, int width) { return {left / 1280.0, 600 / 720.0, width / 1280.0, 55 / 720.0}; }
    void save_rows(bool a, bool b) {
        if (a) tab().rois[Group::A] = area(300, 363);
        if (b) tab().rois[Group::B] = area(700, 300);
    }
    bool waits_done() {
        return wait_for([&] {
            for (const tk::Timer& t : tab().countdowns)
                if (t.pending()) return false;
            return true;
        });
    }
};

// Without DPI awareness the tab scales the game's client area by its DPI, each number on its
// own, and the row boxes follow the scaled area. The flag is the one the window handed the tab.
TEST_F(TabTest, TheGameWindowThroughTheTab) {
    SkillPanel& t = tab();
    t.host.dpi_ok = false;
    os.window(GAME).client = {3, 7, 853, 427};
    os.window(GAME).dpi = 144;
    EXPECT_EQ(t.client_rect(GAME), (platform::Rect{4, 10, 1280, 640}));
    EXPECT_EQ(t.foreground_target(), GAME);
    t.target = GAME;
    t.rois[Group::B] = {0.5, 0.5, 0.1875, 0.0625};
    const Group b[] = {Group::B};
    EXPECT_EQ(t.pixel_boxes(b), (std::vector<RowBox>{{Group::B, {644, 330, 884, 370}}}));
    os.set_pointer(platform::Point{4 + 1279, 100});
    EXPECT_TRUE(t.cursor_on_game());
    os.set_pointer(platform::Point{4 + 1280, 100});
    EXPECT_FALSE(t.cursor_on_game());
    t.host.dpi_ok = true;
    EXPECT_EQ(t.client_rect(GAME), (platform::Rect{3, 7, 853, 427}));
    t.target.reset();
    EXPECT_THROW(t.cursor_on_game(), core::UserError);
}

// The food/water tab's picked areas and chosen keys, as they are at each call.
TEST_F(TabTest, TheFoodWaterTabsAreasAndKeys) {
    SkillPanel& t = tab();
    ASSERT_TRUE(app->food);
    food_water::FoodPanel& food = *app->food;
    const std::vector<Slot> plan{Slot::Q, Slot::V, Slot::K1, Slot::G};
    const core::Area row{0.1, 0.1, 0.2, 0.1};
    // No area picked: nothing touches, and the food and water keys block no slot.
    EXPECT_TRUE(t.food_rois().empty());
    EXPECT_FALSE(t.overlaps_food(row));
    EXPECT_TRUE(t.food_conflict(plan).empty());

    food.rois.set(food_water::Kind::water, {0.302, 0.15, 0.1, 0.1});
    EXPECT_EQ(t.food_rois().size(), 1u);
    EXPECT_TRUE(t.overlaps_food(row));
    EXPECT_FALSE(t.overlaps_food({0.1, 0.3, 0.2, 0.1}));
    EXPECT_EQ(t.food_conflict(plan), (std::vector<Slot>{Slot::V, Slot::G}));
    food.keys[0].set("X");
    EXPECT_EQ(t.food_conflict(plan), (std::vector<Slot>{Slot::G}));

    // And the other way round: a food area may not touch a row or a counter area.
    EXPECT_FALSE(t.overlaps({0.6, 0.6, 0.1, 0.05}));
    t.ctrl_rois[Slot::R] = {0.62, 0.62, 0.05, 0.05};
    EXPECT_TRUE(t.overlaps({0.6, 0.6, 0.1, 0.05}));
}

// While the food/water tab holds its item key down the run sends no skill key; the tab asks
// at each step.
TEST_F(TabTest, TheFoodWaterTabsHeldItemKey) {
    SkillPanel& t = tab();
    ASSERT_TRUE(app->food);
    EXPECT_FALSE(t.food_holds_key());
    app->food->held = 47;
    EXPECT_TRUE(t.food_holds_key());
    app->food->held.reset();
    EXPECT_FALSE(t.food_holds_key());
}

TEST_F(TabTest, TheDetectionTestWaitsThenShowsTheDrawnBar) {
    SkillPanel& t = tab();
    save_rows(true, true);
    t.test();
    EXPECT_EQ(t.status.get(), TEST_WAIT);
    in->update();
    EXPECT_EQ(t.status.get(), TEST_WAIT);  // no seconds are counted down
    ASSERT_TRUE(wait_for([&] { return t.status.get() != TEST_WAIT; }));
    EXPECT_EQ(t.status.get(),
              "ทดสอบแล้ว: Q พร้อม · F คูลดาวน์ · G ไม่ชัด · 2 พร้อม · ถ้าไม่ตรงให้เลือกแถบใหม่");
    EXPECT_EQ(t.target, std::optional<platform::WindowId>(GAME));
    EXPECT_EQ(os.grabs(), (std::vector<platform::Box>{{400, 650, 1100, 705}}));
    EXPECT_TRUE(os.events().empty());

    // The slot table, the summary line and the picture (1.3 times 363 x 114).
    EXPECT_EQ(t.slot_text[Slot::Q].get(), "พร้อม");
    EXPECT_EQ(t.slot_text[Slot::R].get(), "ว่าง");
    EXPECT_EQ(t.slot_text[Slot::G].get(), "ไม่ชัด");
    EXPECT_EQ(t.slot_text[Slot::K2].get(), "พร้อม 0.0");
    EXPECT_EQ(t.summary.get(), "Q: พร้อม | F: คูลดาวน์ | G: ไม่ชัด | 2: พร้อม");
    ASSERT_TRUE(t.photo);
    EXPECT_EQ(t.preview_label.cget("-image").str(), t.photo->name());
    EXPECT_EQ(t.photo->width(), 472);
    EXPECT_EQ(t.photo->height(), 148);

    // On the screen, in the tab: the ready tiles' green reaches it. The window's picture is
    // kept for a person to look at.
    auto real = platform::make_platform();
    in->call({"wm", "geometry", app->root.path(), "1250x1060+0+0"});
    in->call({"raise", app->root.path()});
    app->notebook.call({"select", 2});
    const tk::Widget& page = app->pages[2]->canvas();
    ASSERT_TRUE(wait_for([&] {
        in->update();
        return app->root.winfo_int("height") == 1060 && app->holder->ready() && !app->holder->waiting() &&
               page.winfo("viewable").to_bool() && t.preview_label.winfo("viewable").to_bool();
    }));
    // Scroll until the picture lies inside the page.
    const double inner = app->pages[2]->inner().winfo_int("height");
    page.call({"yview", "moveto", std::max(0.0, (t.preview_label.winfo_int("y") - 40) / inner)});
    in->update();
    const cv::Scalar green = rgb_of(state_color(skill_core::TileState::Ready));
    int seen = 0;
    ASSERT_TRUE(wait_for([&] {
        in->update();
        const int x = t.preview_label.winfo_int("rootx"), y = t.preview_label.winfo_int("rooty");
        const cv::Mat shot = real->grab({x, y, x + t.preview_label.winfo_int("width"),
                                         y + t.preview_label.winfo_int("height")});
        cv::Mat mask;
        cv::inRange(shot, green, green, mask);
        seen = cv::countNonZero(mask);
        return seen > 100;
    })) << seen;
    const int x = app->root.winfo_int("rootx"), y = app->root.winfo_int("rooty");
    const cv::Mat rgb = real->grab({x, y, x + app->root.winfo_int("width"), y + app->root.winfo_int("height")});
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const std::filesystem::path out = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(cv::imwrite((out / "auto-skill-detection.png").string(), bgr));
}

TEST_F(TabTest, TheDetectionTestRefusesWhileRunningOrWithoutARow) {
    SkillPanel& t = tab();
    t.running = true;
    t.test();
    EXPECT_EQ(t.status.get(), TEST_BUSY);
    EXPECT_TRUE(t.running);  // not stopped
    t.running = false;
    t.test();
    EXPECT_EQ(t.status.get(), TEST_NO_ROW);
    EXPECT_TRUE(t.countdowns.empty());
}

// What happens during the wait decides what the reading does: a run counting down or a closed
// tab read nothing, our own window in front is refused.
TEST_F(TabTest, TheWaitsEndDecidesTheReading) {
    SkillPanel& t = tab();
    save_rows(false, true);
    t.test();
    t.start_at = clock.monotonic() + 60;  // still counting down when the wait ends
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.status.get(), TEST_WAIT);
    EXPECT_TRUE(os.grabs().empty());
    t.start_at = 0;

    t.test();
    os.set_foreground(OURS);
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.status.get(), game_window::SWITCH_TO_GAME);
    EXPECT_FALSE(t.target);

    // Only row "b": only that row is grabbed and reported.
    os.set_foreground(GAME);
    t.test();
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.status.get(), "ทดสอบแล้ว: 2 พร้อม · ถ้าไม่ตรงให้เลือกแถบใหม่");
    EXPECT_EQ(os.grabs(), (std::vector<platform::Box>{{800, 650, 1100, 705}}));

    t.test();
    t.closed = true;
    ASSERT_TRUE(waits_done());
    EXPECT_EQ(t.status.get(), TEST_WAIT);
}

// During a run a slot the run does not read shows "-", though it is still in the summary.
TEST_F(TabTest, ARunShowsOnlyTheSlotsItReads) {
    SkillPanel& t = tab();
    save_rows(true, false);
    t.slot_text[Slot::K1].set("old");
    t.target = GAME;
    const Group a[] = {Group::A};
    const Captured c = t.capture(a);
    t.running = true;
    t.show(c, skill_core::SlotSet{Slot::F});
    EXPECT_EQ(t.slot_text[Slot::Q].get(), "-");
    EXPECT_EQ(t.slot_text[Slot::F].get(), "คูลดาวน์");
    EXPECT_EQ(t.slot_text[Slot::K1].get(), "old");
    EXPECT_EQ(t.summary.get(), "Q: พร้อม | F: คูลดาวน์ | G: ไม่ชัด");
    t.running = false;
}

TEST_F(TabTest, TheRowPickerStoresItsAreaInTheTab) {
    XInput x;
    ASSERT_TRUE(x);
    SkillPanel& t = tab();
    app->fishing->run().start();  // its countdown holds the game as a run does
    t.select(Group::B);
    EXPECT_EQ(t.status.get(), FISHING_BUSY_PICK);
    EXPECT_TRUE(t.countdowns.empty());
    app->fishing->run().stop();

    save_rows(true, false);
    app->food->rois.set(food_water::Kind::food, {0.9, 0.1, 0.05, 0.03});
    t.select(Group::B);
    EXPECT_EQ(t.status.get(), pick_countdown_text(Group::B));
    ASSERT_TRUE(wait_for([&] { return !t.pickers.empty() && t.pickers.back()->open(); }));
    const tk::Widget top = t.pickers.back()->window();
    ASSERT_TRUE(wait_for([&] { return top.winfo("viewable").to_bool() && top.winfo_int("rootx") == 100; }));
    // The food area and the other row are outlined; the main window stays where it is.
    const tk::Widget canvas = t.pickers.back()->canvas();
    std::vector<std::string> outlines;
    for (const tk::Obj& id : canvas.call({"find", "all"}).to_list())
        if (canvas.call({"type", id}).str() == "rectangle")
            outlines.push_back(canvas.call({"itemcget", id, "-outline"}).str());
    EXPECT_EQ(outlines, (std::vector<std::string>{"red", "lime"}));
    EXPECT_TRUE(app->root.winfo("ismapped").to_bool());

    x.pointer_to(100 + 700, 50 + 600);
    x.button(true);
    x.pointer_to(100 + 850, 50 + 630);
    x.pointer_to(100 + 1000, 50 + 655);
    x.button(false);
    ASSERT_TRUE(wait_for([&] { return !top.exists(); }));
    ASSERT_EQ(t.rois.count(Group::B), 1u);
    EXPECT_EQ(t.rois[Group::B], area(700, 300));
    EXPECT_EQ(t.roi_text[Group::B].get(), ROI_SET_TEXT);
    EXPECT_EQ(t.rois[Group::A], area(300, 363));
    EXPECT_TRUE(failures.empty());
}

// A countdown that ends while fishing runs, or with our own window in front, opens nothing.
TEST_F(TabTest, ThePickersCountdownEndDecidesWhetherItOpens) {
    SkillPanel& t = tab();
    t.select(Group::A);
    app->fishing->run().start();  // the fake clock never reaches its end
    ASSERT_TRUE(waits_done());
    EXPECT_TRUE(t.pickers.empty());
    EXPECT_EQ(t.status.get(), pick_countdown_text(Group::A));
    app->fishing->run().stop();

    t.select(Group::A);
    os.set_foreground(OURS);
    ASSERT_TRUE(waits_done());
    EXPECT_TRUE(t.pickers.empty());
    EXPECT_EQ(t.status.get(), game_window::SWITCH_TO_GAME);
}

}  // namespace
