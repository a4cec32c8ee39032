// The debug frames' shell on the in-memory platform: arming, picking the game window, its
// texts on every tab, following and hiding, and redrawing only when the picture changes.
#include "region_debug/region_debug.h"

#include <algorithm>

#include "status_overlay/overlay_fixture.h"
#include "status_overlay/status_overlay.h"

namespace {

using region_debug::RegionDebug;

class RegionDebugTest : public OverlayTest {
protected:
    RegionDebug& make() {
        debug = std::make_unique<RegionDebug>(host(), fishing_tab(), food_tab(), skill_tab());
        return *debug;
    }
    // Ticks a tab's box as a click does.
    void click(const std::string& key) {
        const tk::Widget& frame = key == "fishing" ? fish_frame : key == "food" ? food_frame : skill_frame;
        for (const std::string& row : packed(frame))
            if (in->call({"winfo", "exists", row + ".box"}).to_bool()) in->call({row + ".box", "invoke"});
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& [key, message] : debug->messages()) out.push_back(message.get());
        return out;
    }
    bool all_say(const std::string& text) {
        for (const auto& t : texts())
            if (t != text) return false;
        return true;
    }
    bool none_ticked() { return debug->enabled().empty(); }
    const platform::fake::Overlay& shown() { return *os.overlay(debug->hwnd()); }
    int items() { return debug->canvas().call({"find", "all"}).to_list().size(); }

    std::unique_ptr<RegionDebug> debug;
};

TEST_F(RegionDebugTest, RowsSitBetweenTheStatusBoxAndEachTabsContent) {
    status_overlay::StatusOverlay status(host(), fishing_tab(), food_tab(), dir, skill_tab());
    make();
    const auto fish = packed(fish_frame);
    ASSERT_EQ(fish.size(), 2u);
    EXPECT_EQ(text_of(fish[0] + ".box"), "Debug: แสดงกรอบพื้นที่ที่ลากไว้บนจอเกม");
    EXPECT_EQ(text_of(fish[1]), "แสดงสถานะตกปลาบนจอเกม");
    for (const tk::Widget* f : {&food_frame, &skill_frame}) {
        const auto rows = packed(*f);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(text_of(rows[0]).rfind("แสดงสถานะ", 0), 0u);
        EXPECT_TRUE(in->call({"winfo", "exists", rows[1] + ".box"}).to_bool());
        EXPECT_EQ(rows[2], f->path() + ".content");
    }
    EXPECT_TRUE(none_ticked());
    EXPECT_TRUE(all_say(""));
}

TEST_F(RegionDebugTest, APickThatFailsUnticksEveryBoxWithItsReason) {
    struct Case {
        const char* what;
        std::function<void()> in_front;
        const char* text;
    };
    const Case cases[] = {
        {"staying in this program", [&] { os.set_foreground(OURS); }, region_debug::NO_GAME_TEXT},
        {"no window in front", [&] { os.set_foreground(platform::NO_WINDOW); }, region_debug::NO_GAME_TEXT},
        {"a client area too small", [&] { os.window(OTHER).client = {0, 0, 800, 300}; os.set_foreground(OTHER); },
         "หน้าต่างเกมถูกย่อหรือเล็กเกินไป"},
        {"a minimised window", [&] { os.window(OTHER).minimised = true; os.set_foreground(OTHER); },
         "หน้าต่างเกมถูกย่อหรือเล็กเกินไป"},
    };
    RegionDebug& d = make();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        click("food");
        click("skill");
        EXPECT_TRUE(all_say(region_debug::ARMED_TEXT));
        k.in_front();
        clock.advance(2.9);
        d.tick();
        EXPECT_EQ(d.enabled().size(), 2u) << "picked before the deadline";
        clock.advance(0.1);
        d.tick();
        EXPECT_TRUE(none_ticked());
        EXPECT_TRUE(all_say(k.text));
        EXPECT_FALSE(d.target());
        EXPECT_FALSE(shown().visible);
        os.window(OTHER) = {OTHER, 777, {100, 100, 800, 600}, false, true, std::nullopt};
    }
}

TEST_F(RegionDebugTest, PickedGameIsFollowedHiddenAndRedrawnOnlyWhenThePictureChanges) {
    RegionDebug& d = make();
    food_rois = {{"food", {0.1, 0.1, 0.05, 0.03}}};
    click("fishing");
    clock.advance(2.0);
    click("food");  // joins the pending pick: no new deadline
    EXPECT_TRUE(all_say(region_debug::ARMED_TEXT));
    os.set_foreground(GAME);
    clock.advance(1.0);
    d.tick();
    // Shown in the very cycle that picks the game, exactly over its client area.
    EXPECT_EQ(d.target(), GAME);
    EXPECT_TRUE(all_say(region_debug::SHOWN_TEXT));
    EXPECT_TRUE(shown().visible);
    EXPECT_EQ(shown().placed, (platform::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(d.draws(), 1);
    const int first_items = items();
    EXPECT_GT(first_items, 0);

    for (int i = 0; i < 4; ++i) d.tick();
    EXPECT_EQ(d.draws(), 1) << "an unchanged picture was drawn again";

    // A newly dragged area, a new box, a moved game: each redraws once.
    food_rois["water"] = {0.2, 0.1, 0.05, 0.03};
    d.tick();
    d.tick();
    EXPECT_EQ(d.draws(), 2);
    // An area dragged in a tab whose box is not ticked: drawn nowhere, but the paint moves off it.
    skill_rois["a"] = {0.01, 0.01, 0.3, 0.05};
    d.tick();
    EXPECT_EQ(d.draws(), 3);
    click("skill");
    d.tick();
    EXPECT_EQ(d.draws(), 4);
    EXPECT_GT(items(), first_items);
    EXPECT_TRUE(all_say(region_debug::SHOWN_TEXT));
    os.window(GAME).client = {100, 50, 1280, 720};
    d.tick();
    EXPECT_EQ(d.draws(), 5);
    EXPECT_EQ(shown().placed, (platform::Rect{100, 50, 1280, 720}));
    EXPECT_EQ(in->call({"wm", "geometry", d.window().window().path()}).str(), "1280x720+100+50");

    // Another window in front, then the game minimised: hidden; back: shown and redrawn.
    os.set_foreground(OTHER);
    d.tick();
    EXPECT_FALSE(shown().visible);
    os.set_foreground(GAME);
    os.window(GAME).minimised = true;
    d.tick();
    EXPECT_FALSE(shown().visible);
    os.window(GAME).minimised = false;
    d.tick();
    EXPECT_TRUE(shown().visible);
    EXPECT_EQ(d.draws(), 6);

    // Shrunk below 640 x 360: hidden each cycle, the game and the boxes kept.
    os.window(GAME).client = {100, 50, 600, 300};
    d.tick();
    EXPECT_FALSE(shown().visible);
    EXPECT_EQ(d.target(), GAME);
    EXPECT_EQ(d.enabled().size(), 3u);
    os.window(GAME).client = {100, 50, 1280, 720};
    d.tick();
    EXPECT_TRUE(shown().visible);

    // Unticking one of several boxes changes no text; the last one empties them and hides.
    click("fishing");
    d.tick();
    EXPECT_TRUE(all_say(region_debug::SHOWN_TEXT));
    EXPECT_TRUE(shown().visible);
    click("food");
    click("skill");
    EXPECT_TRUE(all_say(""));
    EXPECT_FALSE(d.target());
    EXPECT_FALSE(shown().visible);
    EXPECT_TRUE(failures.empty());
}

TEST_F(RegionDebugTest, UntickingWithinTheWaitPicksNothingAndAVanishedGameTurnsEverythingOff) {
    RegionDebug& d = make();
    click("skill");
    click("skill");
    EXPECT_TRUE(all_say(""));
    os.set_foreground(GAME);
    clock.advance(5);
    d.tick();
    EXPECT_FALSE(d.target());
    EXPECT_FALSE(shown().visible);

    click("fishing");
    clock.advance(3);
    d.tick();
    ASSERT_EQ(d.target(), GAME);
    os.close_window(GAME);
    d.tick();
    EXPECT_TRUE(none_ticked());
    EXPECT_TRUE(all_say(region_debug::GAME_GONE_TEXT));
    EXPECT_FALSE(shown().visible);
}

TEST_F(RegionDebugTest, CollectCopiesEveryTabsAreasAndAnUnknownRailIsListedNotDragged) {
    RegionDebug& d = make();
    for (const char* key : {"fishing", "food", "skill"}) d.vars().at(key).set(true);
    food_rois = {{"food", {0.1, 0.1, 0.1, 0.1}}};
    skill_rois = {{"a", {0.3, 0.8, 0.3, 0.05}}};
    ctrl_rois = {{"V", {0.12, 0.12, 0.05, 0.05}}};
    const platform::Rect client{100, 50, 1000, 500};

    auto result = d.collect(client);  // the rail reader throws
    ASSERT_EQ(result.regions.size(), 6u);
    EXPECT_FALSE(result.regions[0].rect);
    EXPECT_EQ(result.regions[3].label, "แถบ Q R F C V G");
    EXPECT_EQ(result.regions[3].rect, (region_debug::PixelRect{400, 450, 300, 25}));
    EXPECT_EQ(result.overlaps, (std::vector<std::pair<std::string, std::string>>{{"ตัวเลขอาหาร", "Ctrl ช่อง V"}}));

    rail = platform::Rect{200, 300, 572, 26};
    result = d.collect(client);
    EXPECT_EQ(result.regions[0].rect, (region_debug::PixelRect{300, 350, 572, 26}));
    EXPECT_EQ(result.regions[1].rect, (region_debug::PixelRect{300, 272, 572, 78}));

    // Without an Auto Skill tab its box lists its bars as not dragged, without error.
    skill.reset();
    skill_rois.clear();
    ctrl_rois.clear();
    result = d.collect(client);
    ASSERT_EQ(result.regions.size(), 6u);
    EXPECT_EQ(result.regions[4].label, "แถบ Q R F C V G");
    EXPECT_FALSE(result.regions[4].rect);
    EXPECT_TRUE(result.overlaps.empty());
}

// The food/water tab holds back its item while the rail shows in its probe's strip: that strip
// is kept clear whatever is ticked and wherever fishing's own area is.
TEST_F(RegionDebugTest, TheFoodTabsRailProbeStripIsKeptClearWhateverIsTicked) {
    rail_probe = [](const platform::Rect& c) { return platform::Rect{c.left + 10, c.top + 20, 300, 15}; };
    rail = platform::Rect{400, 300, 200, 20};
    RegionDebug& d = make();
    const platform::Rect client{100, 50, 1000, 500};
    const std::set<std::string> tickings[] = {{}, {"food"}, {"fishing"}, {"fishing", "food", "skill"}};
    for (const auto& ticked : tickings) {
        for (const char* key : {"fishing", "food", "skill"}) d.vars().at(key).set(ticked.count(key) != 0);
        const auto unseen = d.unseen(client).regions;
        EXPECT_TRUE(std::any_of(unseen.begin(), unseen.end(),
                                [](const auto& r) { return r.rect == region_debug::PixelRect{110, 70, 300, 15}; }))
            << ticked.size() << " ticked";
    }
}

TEST_F(RegionDebugTest, AfterCloseTheDueCycleDoesNothing) {
    RegionDebug& d = make();
    click("fishing");
    clock.advance(3);
    os.set_foreground(GAME);
    d.tick();
    ASSERT_TRUE(shown().visible);
    d.close();
    EXPECT_TRUE(d.closed());
    EXPECT_FALSE(d.window().window().exists());
    os.set_foreground(OTHER);
    d.tick();
    EXPECT_TRUE(shown().visible) << "a closed overlay hid its window";
    d.close();  // a second close raises nothing
}

}  // namespace
