/*
 * Checks one detection run and the status text it returns. The fixture paints two rows of skill
 * tiles on a fake desktop with the game window in front; run() then grabs the saved rows, updates
 * target and reports the captured rows through a callback that fills shown. Comparing text, target
 * and shown after a call tells how far the run got before it stopped.
 */
#include "skill_macro/detection.h"

#include <gtest/gtest.h>

#include "game_window/game_window.h"
#include "platform/fake/fake_platform.h"
#include "skill_bar.h"

namespace {

using platform::fake::FakePlatform;
using skill_bar::Tile;
using skill_core::Group;
using skill_core::Slot;
using skill_core::TileReading;
using skill_core::TileState;
using namespace skill_macro;

constexpr platform::WindowId GAME = 7;

TEST(TestResultText, NamesEveryNonEmptySlot) {
    Captured c(2);
    c[0].readings = {{Slot::Q, {TileState::Ready, {}, {}}},
                     {Slot::R, {TileState::Cooldown, {}, {}}},
                     {Slot::F, {TileState::Empty, {}, {}}}};
    c[1].readings = {{Slot::K1, {TileState::Unknown, {}, {}}}};
    EXPECT_EQ(test_result_text(c), "ทดสอบแล้ว: Q พร้อม · R คูลดาวน์ · 1 ไม่ชัด · ถ้าไม่ตรงให้เลือกแถบใหม่");
    c[0].readings = {{Slot::Q, {TileState::Empty, {}, {}}}};
    c[1].readings.clear();
    EXPECT_EQ(test_result_text(c), "ทดสอบแล้ว: ไม่พบสกิลในแถบ · ถ้าไม่ตรงให้เลือกแถบใหม่");
}

// A game of 1280 x 720 at (0, 0) with row "a" at (300, 600) and row "b" at (700, 600).
class RunDetection : public ::testing::Test {
protected:
    void SetUp() override {
        os.add_window(GAME, 4242, {0, 0, 1280, 720});
        // Window 8 carries our own process id, so bringing it to the front plays the case where
        // the user has not switched to the game.
        os.add_window(8, os.own_pid(), {0, 0, 800, 600});
        os.set_foreground(GAME);
        cv::Mat desk(720, 1280, CV_8UC3, cv::Scalar(0, 0, 0));
        skill_bar::row({Tile::Ready, Tile::Empty, Tile::Cooldown, Tile::Empty, Tile::Empty, Tile::Unclear}, 363)
            .copyTo(desk(cv::Rect(300, 600, 363, 55)));
        skill_bar::row({Tile::Empty, Tile::Zero, Tile::Empty, Tile::Empty, Tile::Empty}, 300)
            .copyTo(desk(cv::Rect(700, 600, 300, 55)));
        os.set_desktop(desk);
    }
    static RowArea area(Group g, int left, int width) {
        return {g, {left / 1280.0, 600 / 720.0, width / 1280.0, 55 / 720.0}};
    }
    std::string run(std::span<const RowArea> areas) {
        return run_detection(os, true, areas, true, target, [&](const Captured& c) { shown.push_back(c.size()); });
    }
    FakePlatform os;
    // 99 is neither window's id, so a test can tell a target left alone from one set to the game.
    std::optional<platform::WindowId> target = 99;
    std::vector<std::size_t> shown;
};

TEST_F(RunDetection, ReadsTheSavedRowsOnceAndReportsThem) {
    const RowArea both[] = {area(Group::A, 300, 363), area(Group::B, 700, 300)};
    EXPECT_EQ(run(both), "ทดสอบแล้ว: Q พร้อม · F คูลดาวน์ · G ไม่ชัด · 2 พร้อม · ถ้าไม่ตรงให้เลือกแถบใหม่");
    EXPECT_EQ(target, std::optional<platform::WindowId>(GAME));
    // One element of value 2: a single callback that carried both rows.
    EXPECT_EQ(shown, std::vector<std::size_t>{2});
    EXPECT_EQ(os.grabs().size(), 1u);
    EXPECT_TRUE(os.events().empty());

    // Only row "b" saved: only that row is grabbed and reported.
    const RowArea b[] = {area(Group::B, 700, 300)};
    EXPECT_EQ(run(b), "ทดสอบแล้ว: 2 พร้อม · ถ้าไม่ตรงให้เลือกแถบใหม่");
    EXPECT_EQ(os.grabs().back(), (platform::Box{700, 600, 1000, 655}));
}

TEST_F(RunDetection, EachFailureBecomesItsStatusText) {
    const RowArea b[] = {area(Group::B, 700, 300)};
    os.set_foreground(8);  // still our own window in front
    EXPECT_EQ(run(b), game_window::SWITCH_TO_GAME);
    // The refusal comes before the target is written.
    EXPECT_EQ(target, std::optional<platform::WindowId>(99));

    os.set_foreground(GAME);
    // Areas are fractions of the client size, so a height of 55/720 becomes 165 pixels in a client
    // of 2160.
    os.window(GAME).client = {0, 0, 3840, 2160};  // the saved row is now too tall
    EXPECT_EQ(run(b), BAR_SIZE_CHANGED);
    // The game was found first, so the target is set although the size check then fails.
    EXPECT_EQ(target, std::optional<platform::WindowId>(GAME));

    os.window(GAME).client = {0, 0, 1280, 720};
    // Focus moves away during the grab itself, so the check before it passes and one made
    // afterwards has to refuse.
    os.set_grabber([&](const platform::Box& box) {
        os.set_foreground(8);
        return cv::Mat(box.height(), box.width(), CV_8UC3, cv::Scalar(0, 0, 0));
    });
    EXPECT_EQ(run(b), TEST_AWAY);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
