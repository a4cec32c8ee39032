// A real window of the program's kind, drawn under the X server and read back through the
// platform layer's screen grab.
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "platform/platform.h"
#include "tk_fixture.h"

namespace {

// Pixels dark enough to be text on Tk's light default background.
int ink_pixels(const cv::Mat& rgb) {
    int n = 0;
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(y, x);
            if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++n;
        }
    return n;
}

platform::Box box_of(const tk::Widget& w) {
    const int x = w.winfo_int("rootx"), y = w.winfo_int("rooty");
    return {x, y, x + w.winfo_int("width"), y + w.winfo_int("height")};
}

TEST_F(TkTest, AThaiWindowWithANotebookIsDrawnOnScreen) {
    std::unique_ptr<platform::Platform> screen = platform::make_platform();
    in->call({"wm", "geometry", top.path(), "640x300+40+40"});
    auto title = top.make("ttk::label", "title", {"-text", "ตกปลา · F9 / F10"});
    title.pack({"-side", "top", "-anchor", "w", "-padx", 8, "-pady", 8});
    auto tabs = top.make("ttk::notebook", "tabs");
    for (const char* text : {"ตกปลา · F9 / F10", "อาหาร / น้ำ · F11", "สกิลอัตโนมัติ · Ctrl+F9"}) {
        auto page = tabs.make("ttk::frame", "");
        tabs.call({"add", page.path(), "-text", text});
    }
    tabs.pack({"-fill", "both", "-expand", 1});
    in->call({"raise", top.path()});
    ASSERT_TRUE(wait_for([&] { return title.winfo("viewable").to_bool() && tabs.winfo_int("width") > 600; }));

    // Drawing happens when Tk is idle: poll the screen until the text shows.
    cv::Mat label, tab_row;
    const bool drawn = wait_for([&] {
        label = screen->grab(box_of(title));
        platform::Box row = box_of(tabs);
        row.y1 = row.y0 + 30;
        tab_row = screen->grab(row);
        return ink_pixels(label) > 30 && ink_pixels(tab_row) > 60;
    });
    EXPECT_TRUE(drawn) << "label ink " << ink_pixels(label) << ", tab row ink " << ink_pixels(tab_row);
    EXPECT_EQ(label.cols, title.winfo_int("width"));
    EXPECT_EQ(label.rows, title.winfo_int("height"));
    // Beside the text there is background: the grab is a picture, not one flat colour.
    EXPECT_LT(ink_pixels(label), label.rows * label.cols / 2);
}

}  // namespace
