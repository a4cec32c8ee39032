#pragma once
// The overlays on the shared interpreter over the in-memory platform: a main window of the
// test's own with three tab frames (each with some content of its own already packed), and tab
// states the test sets directly.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/area.h"
#include "core/clock.h"
#include "platform/fake/fake_platform.h"
#include "status_overlay/views.h"
#include "tk/testing.h"
#include "tk/widget.h"

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        in = tk::testing::shared_interp();
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        in->set_error_handler([this](const tk::Failure& f) { failures.push_back(f); });
        root = tk::Widget::root(*in).make("toplevel", "");
        in->call({"wm", "withdraw", root.path()});
        fish_frame = root.make("ttk::frame", "fish");
        food_frame = root.make("ttk::frame", "food");
        skill_frame = root.make("ttk::frame", "skill");
        for (const tk::Widget* f : {&food_frame, &skill_frame}) {
            f->make("ttk::label", "content", {"-text", "the tab itself"}).pack();
            f->make("ttk::label", "more", {"-text", "and more"}).pack();
        }
        os.add_window(GAME, 4242, {0, 0, 1920, 1080});
        os.add_window(OTHER, 777, {100, 100, 800, 600});
        os.add_window(OURS, os.own_pid(), {50, 50, 780, 390});
        dir = std::filesystem::temp_directory_path() /
              ("pelq-overlay-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        if (!in) return;
        if (root.exists()) root.destroy();
        in->update();
        in->set_error_handler(nullptr);
        std::filesystem::remove_all(dir);
    }

    status_overlay::Host host() { return {root, os, clock, true}; }

    status_overlay::FishingTab fishing_tab() {
        auto placed_rail = [this](const platform::Rect& client) {
            if (!rail) throw std::runtime_error("no rail");
            return platform::Rect{client.left + rail->left, client.top + rail->top, rail->width, rail->height};
        };
        return {.frame = fish_frame,
                .state = [this] { return fishing; },
                .rail = placed_rail,
                // As the run grabs: the strip and three strip heights above it.
                .grabbed = [placed_rail](const platform::Rect& client) {
                    const platform::Rect r = placed_rail(client);
                    return platform::Rect{r.left, r.top - 3 * r.height, r.width, 4 * r.height};
                }};
    }
    status_overlay::FoodTab food_tab() {
        return {.frame = food_frame,
                .state = [this] { return food; },
                .rois = [this] { return food_rois; },
                .rail_probe = rail_probe};
    }
    status_overlay::SkillTab skill_tab() {
        return {skill_frame, [this] { return skill; }, [this] { return skill_rois; }, [this] { return ctrl_rois; }};
    }

    // The paths of the widgets the packer shows in `frame`, top to bottom.
    std::vector<std::string> packed(const tk::Widget& frame) {
        std::vector<std::string> out;
        for (const tk::Obj& o : in->call({"pack", "slaves", frame.path()}).to_list()) out.push_back(o.str());
        return out;
    }
    std::string text_of(const std::string& path) { return in->call({path, "cget", "-text"}).str(); }

    static constexpr platform::WindowId GAME = 7;
    static constexpr platform::WindowId OTHER = 8;
    static constexpr platform::WindowId OURS = 9;

    tk::Interp* in = nullptr;
    tk::Widget root, fish_frame, food_frame, skill_frame;
    platform::fake::FakePlatform os;
    core::FakeClock clock;
    std::filesystem::path dir;
    std::vector<tk::Failure> failures;

    // What the tabs report; tests change them between refreshes.
    status_overlay::FeatureState fishing;
    std::optional<status_overlay::FeatureState> food = status_overlay::FeatureState{};
    std::optional<status_overlay::FeatureState> skill = status_overlay::FeatureState{};
    std::optional<platform::Rect> rail;  // relative to the client's corner; none: the reader throws
    std::function<platform::Rect(const platform::Rect&)> rail_probe;  // the food/water tab's strip; empty: none
    core::AreaMap food_rois, skill_rois, ctrl_rois;
};
