// The status overlay on the in-memory platform: its tick boxes and their file, when it shows,
// which lines it shows in which order, and where.
#include "status_overlay/status_overlay.h"

#include "core/files.h"
#include "status_overlay/overlay_fixture.h"

namespace {

using status_overlay::FeatureState;
using status_overlay::StatusOverlay;

class StatusOverlayTest : public OverlayTest {
protected:
    StatusOverlay& make(bool with_skill_box = true) {
        overlay = std::make_unique<StatusOverlay>(host(), fishing_tab(), food_tab(), dir,
                                                  with_skill_box ? skill_tab() : status_overlay::SkillTab{
                                                                                     {}, [this] { return skill; }, {}, {}});
        return *overlay;
    }
    const platform::fake::Overlay& shown() { return *os.overlay(overlay->hwnd()); }
    // The texts of the labels the window shows, top to bottom.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& path : packed(overlay->window().window())) out.push_back(text_of(path));
        return out;
    }
    std::string colour(std::size_t label) { return overlay->labels()[label].cget("-foreground").str(); }

    std::unique_ptr<StatusOverlay> overlay;
};

TEST_F(StatusOverlayTest, EachTabGetsItsBoxOnTopAndEveryToggleWritesAllThreeChoices) {
    StatusOverlay& o = make();
    ASSERT_EQ(packed(fish_frame).size(), 1u);
    EXPECT_EQ(text_of(packed(fish_frame)[0]), "แสดงสถานะตกปลาบนจอเกม");
    ASSERT_EQ(packed(food_frame).size(), 3u);
    EXPECT_EQ(text_of(packed(food_frame)[0]), "แสดงสถานะอาหาร/น้ำบนจอเกม");
    EXPECT_EQ(packed(food_frame)[1], food_frame.path() + ".content");
    EXPECT_EQ(text_of(packed(skill_frame)[0]), "แสดงสถานะสกิลอัตโนมัติบนจอเกม");

    // No file: everything on, and nothing written until a box is clicked.
    EXPECT_TRUE(o.fishing.get() && o.food.get() && o.skill.get());
    EXPECT_FALSE(std::filesystem::exists(o.path()));
    in->call({packed(food_frame)[0], "invoke"});
    EXPECT_FALSE(o.food.get());
    EXPECT_EQ(core::read_file(dir / "overlay-settings.json"), R"({"fishing": true, "food": false, "skill": true})");
    in->call({packed(fish_frame)[0], "invoke"});
    EXPECT_EQ(core::read_file(dir / "overlay-settings.json"), R"({"fishing": false, "food": false, "skill": true})");
    // Written through a temporary file that is renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(StatusOverlayTest, StoredChoiceIsReadBackAndWithoutAnAutoSkillFrameThereIsNoSkillBox) {
    core::write_file_atomic(dir / "overlay-settings.json", R"({"food": false})");
    StatusOverlay& o = make(false);
    EXPECT_TRUE(o.fishing.get());
    EXPECT_FALSE(o.food.get());
    EXPECT_TRUE(o.skill.get());
    EXPECT_EQ(packed(skill_frame).size(), 2u);  // only the tab's own content
}

TEST_F(StatusOverlayTest, ShownOnlyOverAFeaturesGameWindowInFront) {
    StatusOverlay& o = make();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool shown;
    };
    const Case cases[] = {
        {"no feature has a game window", [&] { os.set_foreground(GAME); }, false},
        {"nothing in front and no targets", [&] { os.set_foreground(platform::NO_WINDOW); }, false},
        {"the fishing game in front", [&] { fishing.target = GAME; os.set_foreground(GAME); }, true},
        {"another window in front", [&] { os.set_foreground(OTHER); }, false},
        {"our own window in front", [&] { os.set_foreground(OURS); }, false},
        {"the game minimised", [&] { os.set_foreground(GAME); os.window(GAME).minimised = true; }, false},
        {"restored", [&] { os.window(GAME).minimised = false; }, true},
        {"every box unticked", [&] { o.fishing.set(false); o.food.set(false); o.skill.set(false); }, false},
        {"only the skill box, and the skill tab's game", [&] { o.skill.set(true); skill->target = OTHER;
                                                                os.set_foreground(OTHER); }, true},
        {"the Auto Skill tab gone: its box counts for nothing", [&] { skill.reset(); }, false},
        {"the food tab's game in front", [&] { o.food.set(true); food->target = GAME; fishing.target.reset();
                                               os.set_foreground(GAME); }, true},
        {"a game client too small to read", [&] { os.window(GAME).client = {0, 0, 800, 300}; }, false},
    };
    for (const Case& k : cases) {
        k.set();
        o.tick();
        EXPECT_EQ(shown().visible, k.shown) << k.what;
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(StatusOverlayTest, LinesShowStateWordsStatusAndColourAndKeepTheirOrder) {
    StatusOverlay& o = make();
    food->target = GAME;
    food->running = true;
    food->paused_at = 12.0;
    food->status = "รอเกมกลับมา";
    fishing.status = "Stopped — keys released";
    skill->running = true;
    skill->preview = true;
    skill->status = std::string(150, 'x');
    os.set_foreground(GAME);
    o.tick();
    ASSERT_TRUE(shown().visible);
    // The food tab's game is in front: the fishing line shows too, with its own state.
    EXPECT_EQ(lines(), (std::vector<std::string>{"ตกปลา: หยุด · F9 เริ่ม\nStopped — keys released",
                                                 "อาหาร/น้ำ: พักรอเกม\nรอเกมกลับมา",
                                                 "สกิล: ตรวจอย่างเดียว\n" + std::string(110, 'x')}));
    EXPECT_EQ(colour(0), "#eeeeee");
    EXPECT_EQ(colour(1), "#8bffac");

    // Placed 14 pixels inside the right edge and 190 above the bottom, as tall as its lines.
    in->update_idletasks();
    const int height = o.window().window().winfo_int("reqheight");
    EXPECT_EQ(shown().placed, (platform::Rect{1506, 1080 - height - 190, 400, height}));

    // A line switched off and on again comes back at the bottom.
    o.fishing.set(false);
    o.tick();
    EXPECT_EQ(lines().size(), 2u);
    o.fishing.set(true);
    fishing.start_at = 99.0;
    o.tick();
    const auto again = lines();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2], "ตกปลา: กำลังเริ่ม\nStopped — keys released");
    EXPECT_EQ(again[0].substr(0, again[0].find('\n')), "อาหาร/น้ำ: พักรอเกม");

    // Fewer lines, a shorter window.
    o.skill.set(false);
    o.tick();
    EXPECT_LT(shown().placed->height, height);
}

TEST_F(StatusOverlayTest, AFailingReadHidesForThatRefreshOnlyAndCloseEndsTheRefresh) {
    bool broken = false;
    overlay = std::make_unique<StatusOverlay>(
        host(),
        status_overlay::FishingTab{fish_frame, [&] {
                                       if (broken) throw std::runtime_error("tab gone");
                                       return fishing;
                                   }, {}},
        food_tab(), dir, skill_tab());
    fishing.target = GAME;
    os.set_foreground(GAME);
    overlay->tick();
    ASSERT_TRUE(shown().visible);

    // A tab reader that throws: hidden, nothing reported, and the refresh goes on by itself.
    broken = true;
    overlay->tick();
    EXPECT_FALSE(shown().visible);
    broken = false;
    ASSERT_TRUE(in->run_until([&] { return shown().visible; }, 10.0)) << "the refresh stopped after a failure";
    EXPECT_TRUE(failures.empty());

    overlay->close();
    EXPECT_TRUE(overlay->closed());
    EXPECT_FALSE(overlay->window().window().exists());
    os.set_foreground(OTHER);
    overlay->tick();  // a refresh that was already due
    EXPECT_TRUE(shown().visible) << "a closed overlay placed or hid its window";
}

}  // namespace
