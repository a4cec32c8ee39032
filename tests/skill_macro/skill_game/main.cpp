// The skill-bar game window: draws the two skill rows into a plain X11 window, takes the
// keys, Left Ctrl and left clicks it receives from its own events and keeps the score in a
// JSON file, rewritten every 0.2 s and once more on SIGTERM.
//
//   pelq_skill_game --width 1280 --height 720 --x 200 --y 150 --out score.json [--counter 1]
// Prints "window <id>" on its first line once the window is mapped.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "skill_game/game.h"
#include "test_window/child.h"

namespace {

using namespace test_window::child;

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, x = 0, y = 0;
    std::string out = "skill-game-score.json";
    bool counter = false;
    // Options are read as name and value pairs: an unknown name is skipped together with its
    // value, and a last name without a value is ignored. A number that does not parse becomes 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--width") width = std::atoi(v);
        else if (k == "--height") height = std::atoi(v);
        else if (k == "--x") x = std::atoi(v);
        else if (k == "--y") y = std::atoi(v);
        else if (k == "--out") out = v;
        else if (k == "--counter") counter = std::atoi(v) != 0;
    }
    cv::setNumThreads(0);
    test_window::child::quit_on_signals();

    Display* dpy = open_display("skill game");
    if (!dpy) return 2;
    const cv::Scalar bg(20, 20, 28);
    const Window win = make_window(dpy, x, y, width, height, (20ul << 16) | (20ul << 8) | 28ul,
                                   ButtonPressMask | ButtonReleaseMask, "skill game");
    announce(dpy, {win});

    const skill_game::Layout l = skill_game::layout(width, height);
    // Only the band of the two rows is redrawn.
    const cv::Rect band(l.row_a.x, l.row_a.y, l.row_b.x + l.row_b.width - l.row_a.x, l.side);
    // The frame is in RGB order and keeps its pixels from one pass to the next. Its background
    // (20, 20, 28) is the colour packed into the window's pixel value above, so the band blends
    // into the rest.
    cv::Mat frame(height, width, CV_8UC3, bg);
    cv::Mat bgra(band.height, band.width, CV_8UC4);
    // The image is built over the Mat's own buffer, so later conversions must write into that same
    // memory. They do, because size and type already match and OpenCV then does not allocate
    // again.
    XImage* image = image_over(dpy, bgra.data, bgra.cols, bgra.rows, bgra.step);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    cv::Mat counter_bgra(l.counter.height, l.counter.width, CV_8UC4);
    XImage* counter_image = image_over(dpy, counter_bgra.data, counter_bgra.cols, counter_bgra.rows, counter_bgra.step);

    skill_game::Game game;
    const double t0 = now_s();
    double next_frame = 0, next_write = 0;
    const double period = 1.0 / 60;
    KeyEdges<unsigned> keys;

    while (!quit) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            const double t = now_s() - t0;
            if (e.type == KeyPress || e.type == KeyRelease) {
                const bool press = e.type == KeyPress;
                // X key codes are the kernel's codes plus 8: Q arrives as 24 and reaches the game
                // as 16.
                if (keys.take(e.xkey.keycode, press)) game.key(static_cast<int>(e.xkey.keycode) - 8, press, t);
            } else if ((e.type == ButtonPress || e.type == ButtonRelease) && e.xbutton.button == Button1) {
                game.button(e.type == ButtonPress, t);
            } else if (e.type == FocusIn || e.type == FocusOut) {
                game.focus(e.type == FocusIn, t);
            } else if (e.type == Expose && e.xexpose.count == 0) {
                // The last Expose of a series makes a frame due in this same pass, whatever the
                // frame clock said.
                next_frame = 0;
            }
        }
        const double t = now_s() - t0;
        if (t >= next_frame) {
            skill_game::draw_rows(game, l, t, frame);
            cv::cvtColor(frame(band), bgra, cv::COLOR_RGB2BGRA);
            XPutImage(dpy, win, gc, image, 0, 0, band.x, band.y, bgra.cols, bgra.rows);
            if (counter) {
                cv::cvtColor(skill_game::counter_picture(std::max(0, game.counter(t))), counter_bgra,
                             cv::COLOR_RGB2BGRA);
                XPutImage(dpy, win, gc, counter_image, 0, 0, l.counter.x, l.counter.y, counter_bgra.cols,
                          counter_bgra.rows);
            }
            // XSync returns once the server has handled the drawing, so the second time given to
            // frame_shown is taken after that and not merely after queueing.
            XSync(dpy, False);
            game.frame_shown(t, now_s() - t0);
            // A late frame is not made up for: due at 1.000 and drawn at 1.100, the next is due at
            // 1.100, not 1.017.
            next_frame = std::max(next_frame + period, t);
        }
        if (t >= next_write) {
            write_atomic(out, game.score(t).dump());
            next_write = t + 0.2;
        }
        // Asks for 5 ms at most, so quit is tested often even when the next frame is some 16 ms
        // away.
        wait_for_events(dpy, std::min(std::min(next_frame, next_write) - (now_s() - t0), 0.005));
    }
    write_atomic(out, game.score(now_s() - t0).dump());
    drop_image(image);
    drop_image(counter_image);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
