#pragma once
// One Auto Skill tab alone on the shared interpreter: a toplevel of its own per test over the
// in-memory platform, with scripted question boxes, a fake clock and a data folder of its own.
// What the tab reads of the main window is plain fields the test sets; its keys and clicks go
// out through the platform and a refusal raises what the main window raises. remake() drops
// the tab and builds a new one on the same folder, as a restart of the program would.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "feature/feature.h"
#include "platform/fake/fake_platform.h"
#include "skill_macro/skill_panel.h"
#include "test_window/gui_fixture.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

class SkillTest : public GuiTest {
protected:
    SkillTest() : GuiTest("pelq-skill-") {}

    void TearDown() override {
        if (!in) return;
        drop();
        GuiTest::TearDown();
    }

    skill_macro::SkillPanel& panel() { return *skill; }

    skill_macro::SkillPanel& remake() {
        drop();
        top = tk::Widget(*in, "." + in->unique_name("skill"));
        in->call({"toplevel", top.path()});
        in->call({"wm", "geometry", top.path(), "1250x890"});
        frame = top.make("ttk::frame", "tab");
        frame.pack({"-fill", "both", "-expand", 1});
        skill_macro::SkillHost host{.root = top,
                                    .user = os,
                                    .dialogs = dialogs,
                                    .clock = clock,
                                    .dpi_ok = dpi_ok,
                                    .fishing_active = [this] { return fishing_runs || fishing_counts_down; },
                                    .food_holds_key = [this] { return food_holds_key; },
                                    .food_side = [this] { return std::optional<skill_macro::FoodSide>(food); }};
        skill = std::make_unique<skill_macro::SkillPanel>(
            std::move(host), frame, dir,
            [this](int scan, bool down) {
                if (!os.send_key(scan, down)) throw feature::InputRefused(feature::ITEM_KEY_REFUSED);
            },
            [this](bool down) {
                if (!os.send_left_button(down)) throw feature::InputRefused(feature::MOUSE_REFUSED);
            });
        EXPECT_TRUE(wait_for([this] { return top.winfo("viewable").to_bool(); }));
        return *skill;
    }

    std::filesystem::path config() const { return dir / "skill-macro.json"; }
    std::optional<std::string> stored() const { return core::read_file(config()); }
    void store(const std::string& text) const {
        std::filesystem::create_directories(dir);
        core::write_file_atomic(config(), text);
    }

    tk::Widget top;    // the main window's place: timers, dialogs and pickers hang on it
    tk::Widget frame;  // the tab's page
    std::unique_ptr<skill_macro::SkillPanel> skill;

    // The main window's side, read by the tab at each call; the DPI flag when it is built.
    bool dpi_ok = true;
    bool fishing_runs = false;
    bool fishing_counts_down = false;
    bool food_holds_key = false;
    skill_macro::FoodSide food{{}, {"V", "G"}};  // no area picked, the food/water tab's own keys

private:
    void drop() {
        if (top.exists()) top.destroy();
        skill.reset();
        in->update();
    }
};
