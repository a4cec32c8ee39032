#pragma once
// The fishing tab on the shared interpreter. TabHostTest (over test_window/gui_fixture.h) is what
// every test that builds the tab stands on, the tab's own and the main window's.
// FishingTabTest builds the tab alone on a toplevel of its own, over a host and a window of
// plain fields; the window's commands the tab calls are recorded.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "diagnostics/recorder.h"
#include "fishing/fishing_tab.h"
#include "platform/fake/fake_platform.h"
#include "test_window/gui_fixture.h"
#include "tk/fake_dialogs.h"
#include "tk/testing.h"

class TabHostTest : public GuiTest {
protected:
    TabHostTest() : GuiTest("pelq-tab-") {}

    // Fishing running on the fake's window `game` (the test adds it), as after F9 and the
    // countdown ending with it in front.
    void fish_on(fishing::FishingTab& tab, platform::WindowId game = 7) {
        os.set_foreground(game);
        tab.run().start();
        clock.advance(3.0);
        tab.run().tick();
        ASSERT_TRUE(tab.run().state().running) << tab.status.get();
    }
};

class FishingTabTest : public TabHostTest {
protected:
    void TearDown() override {
        drop();
        TabHostTest::TearDown();
    }

    // A tab over the fields below, on a toplevel of its own, shown; an earlier one goes first,
    // as at a restart of the program on the same folder.
    fishing::FishingTab& make() {
        drop();
        top = tk::Widget(*in, "." + in->unique_name("fishtab"));
        in->call({"toplevel", top.path()});
        page = top.make("ttk::frame", "page");
        page.pack({"-fill", "both", "-expand", 1});
        tab = std::make_unique<fishing::FishingTab>(
            fishing::FishingHost{
                .root = top,
                .user = os,
                .dialogs = dialogs,
                .clock = clock,
                .screen_size = screen,
                .recorder = recorder,
                .updating = [] { return false; },
                .skill_blocks_fishing = [] { return false; },
                .food_blocks_fishing = [] { return false; },
                .skill_holds_ctrl = [] { return false; },
            },
            page, dir,
            fishing::TabWindow{
                .in_front =
                    [this] {
                        if (front_fails) throw std::runtime_error("the window is going");
                        return front;
                    },
                .update = with_update ? std::function<void()>([this] { called.push_back("update"); })
                                      : std::function<void()>(),
                .report_problem = [this] { called.push_back("report_problem"); },
                .report_log = [this] { called.push_back("report_log"); },
            });
        EXPECT_TRUE(wait_for([this] { return top.winfo("viewable").to_bool(); }));
        return *tab;
    }

    // The Tk path of a widget of the tab, below its page: "body.play.row.stop".
    std::string widget(const std::string& below) const { return page.path() + "." + below; }

    std::vector<std::string> roi() const {
        std::vector<std::string> out;
        for (const auto& v : tab->roi) out.push_back(v.get());
        return out;
    }

    // The host's side, read when the tab is built. Picture reports go nowhere: the tab only
    // tells the recorder about consent.
    std::pair<int, int> screen{1920, 1080};
    std::shared_ptr<diagnostics::Recorder> recorder = std::make_shared<diagnostics::Recorder>(
        [](const core::Json&) -> core::Json { throw std::runtime_error("offline in tests"); }, clock);
    // The window's side: whether the tab is in front (or the question fails), whether there is
    // an update command, and the commands called, in order.
    bool front = true;
    bool front_fails = false;
    bool with_update = true;
    std::vector<std::string> called;

    tk::Widget top;   // the main window's place: the run's timer and the picker hang on it
    tk::Widget page;  // the tab's page
    std::unique_ptr<fishing::FishingTab> tab;

private:
    void drop() {
        if (!in) return;
        if (tab && tab->picker()) tab->picker().destroy();
        if (top.exists()) top.destroy();
        tab.reset();
        in->update();
    }
};
