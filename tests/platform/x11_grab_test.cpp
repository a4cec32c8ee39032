// Screen grabs return what the screen shows, at exactly the box's size, black off screen, and
// may run on several threads at once.
#include <atomic>
#include <thread>

#include <opencv2/core.hpp>

#include "platform/x_fixture.h"

namespace {

using pelq_test::pixel;
using platform::Box;

class X11Grab : public pelq_test::XFixture {
protected:
    // A 60 x 40 window in four coloured quadrants, with its top-left corner at (x, y).
    void draw_pattern(int x, int y) {
        Window w = make_window(x, y, 60, 40, pixel(255, 0, 0));  // top-left: red
        fill(w, 30, 0, 30, 20, pixel(0, 255, 0));                // top-right: green
        fill(w, 0, 20, 30, 20, pixel(0, 0, 255));                // bottom-left: blue
        fill(w, 30, 20, 30, 20, pixel(255, 255, 0));             // bottom-right: yellow
    }

    // The colour the pattern has at (px, py) of the pattern, black outside it.
    static cv::Vec3b expected(int px, int py) {
        if (px < 0 || py < 0 || px >= 60 || py >= 40) return {0, 0, 0};
        if (py < 20) return px < 30 ? cv::Vec3b(255, 0, 0) : cv::Vec3b(0, 255, 0);
        return px < 30 ? cv::Vec3b(0, 0, 255) : cv::Vec3b(255, 255, 0);
    }

    // Compares a grab of `box` with the pattern drawn at (ox, oy); screen pixels outside the
    // pattern but on screen are not checked.
    static void check(const cv::Mat& shot, const Box& box, int ox, int oy, int screen_w, int screen_h) {
        ASSERT_EQ(shot.type(), CV_8UC3);
        ASSERT_EQ(shot.cols, box.width());
        ASSERT_EQ(shot.rows, box.height());
        int wrong = 0;
        for (int y = 0; y < shot.rows; ++y) {
            for (int x = 0; x < shot.cols; ++x) {
                const int sx = box.x0 + x, sy = box.y0 + y;
                const bool on_screen = sx >= 0 && sy >= 0 && sx < screen_w && sy < screen_h;
                const bool in_pattern = sx >= ox && sy >= oy && sx < ox + 60 && sy < oy + 40;
                if (on_screen && !in_pattern) continue;
                if (shot.at<cv::Vec3b>(y, x) != expected(sx - ox, sy - oy) && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the grab";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(X11Grab, BoxesOnAndPartlyOffScreenGiveThePatternWithBlackPadding) {
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy));
    const int sh = DisplayHeight(dpy, DefaultScreen(dpy));
    struct Case {
        const char* name;
        int ox, oy;  // where the pattern lies
        Box box;
    };
    const Case cases[] = {
        {"exactly the pattern", 100, 100, {100, 100, 160, 140}},
        {"inside the pattern", 100, 100, {110, 105, 150, 135}},
        {"off the top-left corner", 0, 0, {-10, -5, 40, 30}},
        {"off the bottom-right corner", sw - 60, sh - 40, {sw - 45, sh - 30, sw + 20, sh + 7}},
        {"wholly off screen", 0, 0, {-300, -200, -100, -50}},
        {"one pixel", 100, 100, {130, 120, 131, 121}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_pattern(c.ox, c.oy);
        check(platform->grab(c.box), c.box, c.ox, c.oy, sw, sh);
        for (Window w : made) XDestroyWindow(dpy, w);
        made.clear();
        XSync(dpy, False);
    }
}

// Rows of every width up to a dozen, across the red-green edge, so each conversion step and
// the row's tail are seen with red and blue apart.
TEST_F(X11Grab, NarrowRowsKeepEveryPixelsChannels) {
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy));
    const int sh = DisplayHeight(dpy, DefaultScreen(dpy));
    draw_pattern(100, 100);
    for (int width = 1; width <= 12; ++width) {
        SCOPED_TRACE(width);
        const Box box{124, 118, 124 + width, 122};
        check(platform->grab(box), box, 100, 100, sw, sh);
    }
}

TEST_F(X11Grab, EmptyAndInvertedBoxes) {
    const cv::Mat none = platform->grab({10, 10, 10, 30});
    EXPECT_EQ(none.cols, 0);
    EXPECT_EQ(none.rows, 20);
    EXPECT_THROW(platform->grab({10, 10, 9, 30}), std::invalid_argument);
    EXPECT_THROW(platform->grab({10, 10, 20, 5}), std::invalid_argument);
}

TEST_F(X11Grab, AWorkerThreadGrabsWhileTheGuiThreadDoes) {
    draw_pattern(200, 200);
    const Box box{190, 195, 270, 245};
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy));
    const int sh = DisplayHeight(dpy, DefaultScreen(dpy));
    const cv::Mat reference = platform->grab(box);
    check(reference, box, 200, 200, sw, sh);

    std::atomic<int> worker_bad{0}, worker_done{0};
    std::atomic<bool> go{false};
    std::thread worker([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            try {
                const cv::Mat m = platform->grab(box);
                if (cv::norm(m, reference, cv::NORM_INF) != 0) ++worker_bad;
            } catch (const std::exception&) {
                ++worker_bad;
            }
            ++worker_done;
        }
    });
    go = true;
    int main_bad = 0;
    for (int i = 0; i < 200; ++i) {
        // The GUI thread also uses its own connection meanwhile.
        if (!platform->pointer().has_value()) ++main_bad;
        if (cv::norm(platform->grab(box), reference, cv::NORM_INF) != 0) ++main_bad;
    }
    worker.join();
    EXPECT_EQ(worker_done.load(), 200);
    EXPECT_EQ(worker_bad.load(), 0);
    EXPECT_EQ(main_bad, 0);
}

}  // namespace
