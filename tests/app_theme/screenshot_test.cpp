// Grabs a themed window from the screen in both looks, for a reviewer to look at
// (written to <build>/screenshots/) and to check that the palettes reach the pixels.
// Runs alone on the display: another test's window on top would spoil the grab.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app_theme/gui_fixture.h"
#include "app_theme/theme.h"
#include "app_theme/tick_box.h"
#include "app_version/version.h"
#include "platform/platform.h"

namespace {

using app_theme::Palette;

// Adds the real platform to the GUI fixture, because the pixels have to come from the actual
// screen. Where no platform can be made the test is skipped, not failed.
class Screenshot : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip in the base SetUp ends that function only, so in has to be tested before going
        // on.
        if (!in) return;
        try {
            os = platform::make_platform();
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
    }
    cv::Mat grab(const tk::Widget& w) {
        // Lets pending redraws finish first, or the grab could show the previous look.
        in->update();
        const int x = w.winfo_int("rootx"), y = w.winfo_int("rooty");
        // The box is given as left, top, right, bottom in screen coordinates: a 720x420 window
        // whose content starts at 20,20 gives {20, 20, 740, 440}.
        return os->grab({x, y, x + w.winfo_int("width"), y + w.winfo_int("height")});
    }
    void save(const cv::Mat& rgb, const std::string& name) {
        const auto folder = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        cv::Mat bgr;
        // imwrite expects blue first; without the swap, red and blue would change places in the
        // saved picture.
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        // ASSERT leaves save() alone: the test is marked as failed, but its caller goes on to the
        // colour checks.
        ASSERT_TRUE(cv::imwrite((folder / name).string(), bgr));
    }
    // The pixel at the middle of `w`, relative to the grabbed window `in_window`.
    cv::Vec3b at(const cv::Mat& shot, const tk::Widget& in_window, const tk::Widget& w, int dx = 0, int dy = 0) {
        // Screen coordinates minus the window's own origin give a position inside the shot.
        // Counting starts at the widget's top left corner, so dx = dy = 4 means four pixels in
        // from there.
        const int x = w.winfo_int("rootx") - in_window.winfo_int("rootx") + dx;
        const int y = w.winfo_int("rooty") - in_window.winfo_int("rooty") + dy;
        // at() takes the row first, hence y before x.
        return shot.at<cv::Vec3b>(y, x);
    }
    static cv::Vec3b rgb(std::string_view hex) {
        const cv::Vec4b p = app_theme::rgba(hex);
        // Drops the fourth value so that the colour can be compared with a three-channel pixel.
        return {p[0], p[1], p[2]};
    }
    std::unique_ptr<platform::Platform> os;
};

TEST_F(Screenshot, LightAndDarkLooksReachTheScreen) {
    in->call({"wm", "geometry", top.path(), "720x420+20+20"});
    // Brought to the front because the grab takes whatever is visible at that place on the screen.
    in->call({"raise", top.path()});
    app_theme::Theme theme(tk::Widget::root(*in), dir, *os);
    theme.apply();
    tk::Widget band = theme.header(top, "Pelq Fishing",
                                   std::string("รุ่น ") + app_version::VERSION +
                                       " · F9 ตกปลา · F11 อาหาร/น้ำ · Ctrl+F9 สกิล · F10 รายงานภาพ");
    auto body = top.make("ttk::frame", "", {"-padding", 16});
    body.pack({"-fill", "both", "-expand", 1});
    body.make("ttk::label", "", {"-text", "ตกปลา", "-style", "Title.TLabel"}).pack({"-anchor", "w"});
    body.make("ttk::label", "", {"-text", "สลับกลับเกมภายใน 3 วินาที หลังกดเริ่ม", "-style", "Hint.TLabel"})
        .pack({"-anchor", "w", "-pady", tk::Obj::list({0, 8})});
    auto group = body.make("ttk::labelframe", "", {"-text", "การตั้งค่า", "-style", "Tight.TLabelframe"});
    group.pack({"-fill", "x"});
    // One variable is true and one false, so both states of the tick box appear in the pictures.
    // They are locals of the test because the widgets refer to them by name until the last grab.
    tk::BoolVar on(*in, true), off(*in, false);
    group.make("ttk::checkbutton", "", {"-text", "กด E อัตโนมัติ", "-variable", on.name()}).pack({"-anchor", "w"});
    group.make("ttk::checkbutton", "", {"-text", "ป้องกันโควตา", "-variable", off.name()}).pack({"-anchor", "w"});
    auto entry = group.make("ttk::entry", "");
    entry.call({"insert", 0, "75"});
    entry.pack({"-anchor", "w", "-pady", 4});
    auto buttons = body.make("ttk::frame", "");
    buttons.pack({"-fill", "x", "-pady", 12});
    auto accent = buttons.make("ttk::button", "", {"-text", "เล่นจริง", "-style", "Accent.TButton"});
    accent.pack({"-side", "left"});
    buttons.make("ttk::button", "", {"-text", "ดูภาพเท่านั้น"}).pack({"-side", "left", "-padx", 8});
    // Applied once more now that the widgets exist and before the first grab.
    theme.apply();
    // Until the window is mapped, the grab would show what lies behind it.
    ASSERT_TRUE(wait_for([&] { return accent.winfo("viewable").to_bool(); }));

    const cv::Mat light = grab(top);
    save(light, "theme-light.png");
    theme.toggle();
    in->update();
    const cv::Mat dark = grab(top);
    save(dark, "theme-dark.png");

    // The grab before toggle() is held against the first palette and the one after it against the
    // second, so the order of PALETTES matters here.
    const Palette& l = app_theme::PALETTES[0].colours;
    const Palette& d = app_theme::PALETTES[1].colours;
    // The pointer to member names a colour without choosing a palette, so one row serves both
    // looks.
    struct Spot { const char* what; const tk::Widget& widget; int dx, dy; std::string_view Palette::*colour; };
    const Spot spots[] = {
        {"page", body, 4, 4, &Palette::ground},
        {"band", band, 4, 4, &Palette::band},
        {"accent button", accent, 4, 4, &Palette::violet},
    };
    for (const auto& s : spots) {
        // Compared exactly, with no tolerance, so each spot has to lie on a flat area of its
        // colour.
        EXPECT_EQ(at(light, top, s.widget, s.dx, s.dy), rgb(l.*s.colour)) << s.what << " in light";
        EXPECT_EQ(at(dark, top, s.widget, s.dx, s.dy), rgb(d.*s.colour)) << s.what << " in dark";
    }
    cv::Mat diff;
    cv::absdiff(light, dark, diff);
    cv::Mat grey;
    // countNonZero accepts a single channel, so the colour difference is reduced to grey first.
    cv::cvtColor(diff, grey, cv::COLOR_RGB2GRAY);
    // For a 720x420 grab that is more than 151200 of 302400 pixels. It catches a toggle that
    // recolours a few widgets and leaves the rest in the old look.
    EXPECT_GT(cv::countNonZero(grey), light.total() / 2) << "most of the window changes with the look";
}

}  // namespace
