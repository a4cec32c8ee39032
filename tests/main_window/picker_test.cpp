// The capture-area picker driven by real pointer and key events (XTest), and pictures of the
// main window on each tab in both looks.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app_fixture.h"
#include "fishing/fishing_text.h"

// Xlib's macros clash with C++ names: X comes after everything else.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class PickerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (!in) return;
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (dpy) {
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);  // never leave the button down
            XSync(dpy, False);
            XCloseDisplay(dpy);
        }
        AppTest::TearDown();
    }

    void pointer_to(int x, int y) {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XSync(dpy, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(dpy, 1, down ? True : False, CurrentTime);
        XSync(dpy, False);
    }
    void escape() {
        const KeyCode k = XKeysymToKeycode(dpy, XK_Escape);
        XTestFakeKeyEvent(dpy, k, True, CurrentTime);
        XTestFakeKeyEvent(dpy, k, False, CurrentTime);
        XSync(dpy, False);
    }
    // What a window manager sends for Alt+F4 or the title bar's close button.
    void close_request(const tk::Widget& top) {
        const Window frame = std::strtoul(in->call({"wm", "frame", top.path()}).str().c_str(), nullptr, 0);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = frame;
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, frame, False, NoEventMask, &e);
        XSync(dpy, False);
    }

    std::vector<std::string> roi() const {
        std::vector<std::string> out;
        for (const auto& v : app->fishing->roi) out.push_back(v.get());
        return out;
    }
    tk::Widget open_picker() {
        app->fishing->lock_roi.set(false);
        app->fishing->select();
        tk::Widget top = app->fishing->picker();
        EXPECT_TRUE(top);
        EXPECT_TRUE(wait_for([&] { return top.winfo("viewable").to_bool(); }));
        EXPECT_FALSE(app->root.winfo("ismapped").to_bool());
        return top;
    }
    bool main_back() {
        return wait_for([&] { return !app->fishing->picker() && app->root.winfo("viewable").to_bool(); });
    }

    Display* dpy = nullptr;
};

TEST_F(PickerTest, WithTheStandardPositionOnItOnlySaysSo) {
    main_window::App& a = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(a);
    a.fishing->select();
    EXPECT_EQ(a.fishing->status.get(), fishing::ROI_LOCKED_TEXT);
    EXPECT_TRUE(a.fishing->run().state().running);
    a.fishing->run().stop();
    EXPECT_FALSE(a.fishing->picker());
    EXPECT_TRUE(a.root.winfo("ismapped").to_bool());
}

// A drag in any direction gives the same area in screen pixels, while the rectangle is drawn
// where the pointer is on the overlay (here moved off the screen's corner).
TEST_F(PickerTest, ADragBecomesTheFourAreaTexts) {
    main_window::App& a = make();
    const struct {
        int x0, y0, x1, y1;
    } drags[] = {{300, 500, 120, 440}, {120, 440, 300, 500}};
    for (const auto& d : drags) {
        tk::Widget top = open_picker();
        EXPECT_EQ(a.fishing->status.get(), fishing::STOPPED_TEXT);
        in->call({"wm", "geometry", top.path(), "1200x800+100+50"});
        const std::string canvas = top.path() + ".surface";
        ASSERT_TRUE(wait_for([&] { return top.winfo_int("rootx") == 100 && top.winfo_int("rooty") == 50; }));

        pointer_to(d.x0, d.y0);
        button(true);
        ASSERT_TRUE(wait_for([&] { return !in->call({canvas, "find", "all"}).to_list().empty(); }));
        pointer_to(d.x1, d.y1);
        const std::string item = in->call({canvas, "find", "all"}).to_list().at(0).str();
        // Tk keeps a rectangle's corners ordered.
        auto n = [](int v) { return std::to_string(v) + ".0"; };
        const std::string want = n(std::min(d.x0, d.x1) - 100) + " " + n(std::min(d.y0, d.y1) - 50) + " " +
                                 n(std::max(d.x0, d.x1) - 100) + " " + n(std::max(d.y0, d.y1) - 50);
        EXPECT_TRUE(wait_for([&] { return in->call({canvas, "coords", item}).str() == want; }))
            << in->call({canvas, "coords", item}).str();
        button(false);
        ASSERT_TRUE(main_back());
        EXPECT_EQ(roi(), (std::vector<std::string>{"120", "440", "180", "60"}));
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(PickerTest, AClickWithoutMovementGivesAnEmptyArea) {
    make();
    open_picker();
    pointer_to(700, 300);
    button(true);
    button(false);
    ASSERT_TRUE(main_back());
    EXPECT_EQ(roi(), (std::vector<std::string>{"700", "300", "0", "0"}));
}

// Escape (before or during a drag), the window manager's close request and a release with no
// press seen all leave the area as it was and bring the main window back.
TEST_F(PickerTest, EscapeAndTheCloseRequestCancel) {
    make();
    const std::vector<std::string> before = roi();
    enum { EscapeBefore, EscapeDuring, CloseRequest, ReleaseWithoutPress };
    for (int way : {EscapeBefore, EscapeDuring, CloseRequest, ReleaseWithoutPress}) {
        tk::Widget top = open_picker();
        if (way == ReleaseWithoutPress) {
            // The press began before the overlay showed.
            in->call({"event", "generate", top.path() + ".surface", "<ButtonRelease-1>", "-x", 40, "-y", 40});
            EXPECT_TRUE(main_back());
            EXPECT_EQ(roi(), before);
            continue;
        }
        if (way == EscapeDuring) {
            pointer_to(400, 400);
            button(true);
            pointer_to(600, 500);
        }
        if (way == CloseRequest) {
            close_request(top);
        } else {
            ASSERT_TRUE(wait_for([&] { return in->call({"focus"}).str().rfind(top.path(), 0) == 0; }));
            escape();
        }
        EXPECT_TRUE(main_back()) << way;
        button(false);
        in->update();
        EXPECT_EQ(roi(), before) << way;
    }
    EXPECT_TRUE(failures.empty());
}

// Pictures of the window for a person to look at: each tab, light and dark.
TEST_F(PickerTest, ScreenshotsOfEachTabInBothLooks) {
    auto real = platform::make_platform();
    const std::filesystem::path out = std::filesystem::path(PELQ_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    const char* tabs[] = {"fishing", "food-water", "auto-skill"};
    for (const char* look : {"light", "dark"}) {
        core::write_file_atomic(dir / "ui-theme.json", std::string("{\"mode\": \"") + look + "\"}");
        main_window::App& a = make();
        ASSERT_EQ(a.theme->mode(), look);
        in->call({"raise", a.root.path()});
        const std::string legend = a.pages[0]->inner().path() + ".rail.legend";
        for (int t = 0; t < 3; ++t) {
            a.notebook.call({"select", t});
            // Settled: the notebook has its holder's size and the page its content's.
            const tk::Widget& page = a.pages[t]->canvas();
            ASSERT_TRUE(wait_for([&] {
                in->update();
                return a.holder->ready() && !a.holder->waiting() && page.winfo("viewable").to_bool() &&
                       a.notebook.winfo_int("width") == a.holder->frame().winfo_int("width") &&
                       a.pages[t]->inner().winfo_int("width") >= page.winfo_int("width") - 4 &&
                       (t != 0 || in->call({legend, "cget", "-wraplength"}).str() != "400");
            }));
            const int x = a.root.winfo_int("rootx"), y = a.root.winfo_int("rooty");
            const cv::Mat rgb = real->grab({x, y, x + a.root.winfo_int("width"), y + a.root.winfo_int("height")});
            cv::Mat bgr;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            const auto file = out / (std::string("main-") + tabs[t] + "-" + look + ".png");
            ASSERT_TRUE(cv::imwrite(file.string(), bgr)) << file;
        }
        a.root.destroy();
    }
}

}  // namespace
