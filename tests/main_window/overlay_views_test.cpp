// The main window's two overlays: their boxes on the three tabs, what they read of the tabs,
// and their place in the close order.
#include "main_window/overlay_views.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "app_fixture.h"
#include "fishing/capture_area.h"
#include "food_water/food_panel.h"
#include "game_window/game_window.h"
#include "region_debug/region_debug.h"
#include "skill_macro/skill_panel.h"
#include "status_overlay/status_overlay.h"

namespace {

std::vector<std::string> packed(tk::Interp& in, const tk::Widget& frame) {
    std::vector<std::string> out;
    for (const tk::Obj& o : in.call({"pack", "slaves", frame.path()}).to_list()) out.push_back(o.str());
    return out;
}

using OverlayWiring = AppTest;

TEST_F(OverlayWiring, BoxesSitOnTopOfEveryTab) {
    main_window::App& a = make();
    ASSERT_TRUE(a.overlay && a.region_debug);
    const auto fish = packed(*in, a.fishing->options);
    ASSERT_EQ(fish.size(), 2u);
    EXPECT_EQ(in->call({fish[0] + ".box", "cget", "-text"}).str(), region_debug::BOX_TEXT);
    EXPECT_EQ(in->call({fish[1], "cget", "-text"}).str(), "แสดงสถานะตกปลาบนจอเกม");
    struct Tab {
        const tk::Widget& frame;
        const char* box;
    };
    for (const Tab& t : {Tab{a.pages[1]->inner(), "แสดงสถานะอาหาร/น้ำบนจอเกม"}, Tab{a.pages[2]->inner(), "แสดงสถานะสกิลอัตโนมัติบนจอเกม"}}) {
        const auto rows = packed(*in, t.frame);
        ASSERT_GT(rows.size(), 2u);
        EXPECT_EQ(in->call({rows[0], "cget", "-text"}).str(), t.box);
        EXPECT_EQ(in->call({rows[1] + ".box", "cget", "-text"}).str(), region_debug::BOX_TEXT);
    }
}

TEST_F(OverlayWiring, OverlaysReadEachTabsStateAndAreas) {
    main_window::App& a = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    os.set_foreground(7);
    a.fishing->run().stop();  // its status line: "Stopped — keys released"
    a.food->target = 7;  // the game in front: the overlay shows
    a.food->status.set("อาหาร/น้ำ: พร้อม");
    a.skill->preview.set(true);
    a.skill->running = true;
    a.overlay->tick();
    ASSERT_TRUE(os.overlay(a.overlay->hwnd())->visible);
    auto text = [&](std::size_t i) { return a.overlay->labels()[i].cget("-text").str(); };
    EXPECT_EQ(text(0), "ตกปลา: หยุด · F9 เริ่ม\nStopped — keys released");
    EXPECT_EQ(text(1), "อาหาร/น้ำ: หยุด · F11 เริ่ม\nอาหาร/น้ำ: พร้อม");
    EXPECT_EQ(text(2).substr(0, text(2).find('\n')), "สกิล: ตรวจอย่างเดียว");
    a.skill->running = false;

    // The Auto Skill tab's game in front shows the overlay as well.
    a.food->target.reset();
    os.add_window(8, 4343, {0, 0, 1280, 720});
    os.set_foreground(8);
    a.overlay->tick();
    EXPECT_FALSE(os.overlay(a.overlay->hwnd())->visible);
    a.skill->target = 8;
    a.overlay->tick();
    EXPECT_TRUE(os.overlay(a.overlay->hwnd())->visible);

    // The debug frames: the standard rail strip, the food box, the skill bar and a Ctrl area.
    a.food->rois.set(food_water::Kind::water, {0.5, 0.1, 0.1, 0.05});
    a.skill->rois[skill_core::Group::B] = {0.3, 0.8, 0.3, 0.05};
    a.skill->ctrl_rois[skill_core::Slot::K2] = {0.7, 0.1, 0.05, 0.05};
    for (const char* key : {"fishing", "food", "skill"}) a.region_debug->vars().at(key).set(true);
    const auto result = a.region_debug->collect({0, 0, 1280, 720});
    ASSERT_EQ(result.regions.size(), 7u);
    EXPECT_EQ(result.regions[0].rect, (region_debug::PixelRect{259, 400, 763, 35}));
    EXPECT_FALSE(result.regions[2].rect);
    EXPECT_EQ(result.regions[3].rect, (region_debug::PixelRect{640, 72, 128, 36}));
    EXPECT_EQ(result.regions[5].rect, (region_debug::PixelRect{384, 576, 384, 36}));
    EXPECT_EQ(result.regions[6].label, "Ctrl ช่อง 2");
    EXPECT_TRUE(result.regions[6].rect);
    // The prompt band is the run's own grab above its rail.
    const platform::Rect grab = a.fishing->run().grabbed({0, 0, 1280, 720});
    EXPECT_EQ(result.regions[1].rect, (region_debug::PixelRect{grab.left, grab.top, grab.width, 400 - grab.top}));

    // With fishing's own area elsewhere, the standard strip the food/water tab probes is still
    // kept clear.
    a.fishing->lock_roi.set(false);
    a.fishing->run().set_area({100, 50, 400, 30});
    EXPECT_EQ(a.region_debug->collect({0, 0, 1280, 720}).regions[0].rect, (region_debug::PixelRect{100, 50, 400, 30}));
    const auto unseen = a.region_debug->unseen({0, 0, 1280, 720}).regions;
    EXPECT_TRUE(std::any_of(unseen.begin(), unseen.end(),
                            [](const auto& r) { return r.rect == region_debug::PixelRect{259, 400, 763, 35}; }));
}

// Each step puts something a feature reads where the lines stand: they move off it, and off
// everything else read. The 1280 x 720 client leaves room for one move at a time: each area goes
// again before the next step.
TEST_F(OverlayWiring, StatusLinesNeverCoverWhatTheFeaturesRead) {
    main_window::App& a = make();
    const platform::Rect client{200, 150, 1280, 720};
    os.add_window(7, 4242, client);
    fish_on(a);
    a.food->target = 7;
    a.skill->target = 7;
    auto place = [&] {
        a.overlay->tick();
        const platform::fake::Overlay& shown = *os.overlay(a.overlay->hwnd());
        EXPECT_TRUE(shown.visible);
        return *shown.placed;
    };
    // What the features read now, for the client.
    auto read = [&] {
        std::vector<platform::Rect> out{a.fishing->run().grabbed(client), fishing::standard_strip(client)};
        for (const core::AreaMap& areas : {a.food->areas(), a.skill->areas(), a.skill->ctrl_areas()})
            for (const auto& [name, area] : areas) out.push_back(*game_window::area_rect(client, area));
        return out;
    };
    auto apart = [](const platform::Rect& r, const platform::Rect& b) {
        return r.left >= b.left + b.width || r.left + r.width <= b.left || r.top >= b.top + b.height ||
               r.top + r.height <= b.top;
    };
    // A small area at the middle of the lines' place.
    auto under = [&](const platform::Rect& p) -> core::Area {
        return {(p.left + p.width / 2.0 - client.left) / client.width - 0.02,
                (p.top + p.height / 2.0 - client.top) / client.height - 0.02, 0.04, 0.04};
    };
    const struct {
        const char* what;
        std::function<void(const core::Area& there)> put;
    } steps[] = {
        {"fishing's grab, the standard strip and its band", [](const core::Area&) {}},
        {"the food tab's strip, fishing's own area elsewhere",
         [&](const core::Area&) {
             a.fishing->lock_roi.set(false);
             a.fishing->run().set_area({250, 200, 300, 60});
         }},
        {"a number box", [&](const core::Area& there) { a.food->rois.set(food_water::Kind::water, there); }},
        {"a skill bar", [&](const core::Area& there) { a.skill->rois[skill_core::Group::B] = there; }},
        {"a Left Ctrl area", [&](const core::Area& there) { a.skill->ctrl_rois[skill_core::Slot::K2] = there; }},
    };
    for (const auto& step : steps) {
        a.food->rois = {};
        a.skill->rois.clear();
        a.skill->ctrl_rois.clear();
        step.put(under(place()));
        const platform::Rect r = place();
        for (const platform::Rect& b : read())
            EXPECT_TRUE(apart(r, b)) << step.what << ": " << r.left << "," << r.top << " " << r.width << "x"
                                     << r.height << " over " << b.left << "," << b.top << " " << b.width << "x"
                                     << b.height;
        EXPECT_GE(r.top, client.top) << step.what;
        EXPECT_LE(r.top + r.height, client.top + client.height) << step.what;
    }
}

TEST_F(OverlayWiring, CloseEndsBothOverlaysBeforeTheTabs) {
    main_window::App& a = make();
    a.close();
    EXPECT_TRUE(a.overlay->closed());
    EXPECT_TRUE(a.region_debug->closed());
    EXPECT_TRUE(a.skill->closed);
    EXPECT_TRUE(failures.empty());
}

}  // namespace
