// The minigame window: draws the game into a plain X11 window, takes A, D, Space, W, E, R
// from the window's own key events and keeps the score in a JSON file that it rewrites
// every 0.2 s and once more on SIGTERM.
//
//   pelq_minigame --width 1280 --height 720 --x 200 --y 150 --seed 7 --round 20 --rounds 2
//                 --shift 0.08 --out score.json
// Prints "window <id>" on its first line once the window is mapped.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "fishing/minigame/draw.h"
#include "fishing/minigame/game.h"
#include "test_window/child.h"

#include <X11/extensions/XShm.h>

namespace {

using namespace test_window::child;

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, x = 0, y = 0;
    double shift = 0.0;
    minigame::Config config;
    std::string out = "minigame-score.json";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--width") width = std::atoi(v);
        else if (k == "--height") height = std::atoi(v);
        else if (k == "--x") x = std::atoi(v);
        else if (k == "--y") y = std::atoi(v);
        else if (k == "--seed") config.seed = std::strtoull(v, nullptr, 10);
        else if (k == "--round") config.round_seconds = std::atof(v);
        else if (k == "--rounds") config.rounds = std::atoi(v);
        else if (k == "--out") out = v;
        else if (k == "--shift") shift = std::atof(v);
    }
    // One thread: OpenCV's worker pool spins between frames and would eat the CPU the
    // player needs on a small machine.
    cv::setNumThreads(0);
    test_window::child::quit_on_signals();

    Display* dpy = open_display("minigame");
    if (!dpy) return 2;
    const int screen = DefaultScreen(dpy);
    const cv::Vec3b bg = minigame::background();
    const Window win = make_window(dpy, x, y, width, height,
                                   (static_cast<unsigned long>(bg[0]) << 16) | (bg[1] << 8) | bg[2], 0, "minigame");
    announce(dpy, {win});

    const minigame::Layout layout = minigame::layout(width, height, shift);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    // Frames go through shared memory where the server offers it, so drawing 60 frames a
    // second costs the server little and leaves it free for the player's grabs.
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    cv::Mat bgra;
    if (XShmQueryExtension(dpy)) {
        image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, nullptr, &shm,
                                layout.region.width, layout.region.height);
        if (image) {
            shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                               IPC_CREAT | 0600);
            shm.shmaddr = image->data = shm.shmid >= 0 ? static_cast<char*>(shmat(shm.shmid, nullptr, 0)) : nullptr;
            shm.readOnly = False;
            if (shm.shmid < 0 || shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(dpy, &shm)) {
                if (shm.shmid >= 0) shmctl(shm.shmid, IPC_RMID, nullptr);
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            } else {
                XSync(dpy, False);
                shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides let go
                bgra = cv::Mat(image->height, image->width, CV_8UC4, image->data,
                               static_cast<std::size_t>(image->bytes_per_line));
            }
        }
    }
    const bool shared = image != nullptr;
    if (!shared) {
        bgra = cv::Mat(layout.region.height, layout.region.width, CV_8UC4);
        image = image_over(dpy, bgra.data, bgra.cols, bgra.rows, bgra.step);
    }

    minigame::Game game(config);
    const double t0 = now_s();
    double next_frame = 0, next_write = 0;
    const double frame = 1.0 / 60;
    KeyEdges<unsigned> keys;

    while (!quit) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            const double t = now_s() - t0;
            if (e.type == KeyPress || e.type == KeyRelease) {
                const bool press = e.type == KeyPress;
                if (keys.take(e.xkey.keycode, press)) game.key(static_cast<int>(e.xkey.keycode) - 8, press, t);
            } else if (e.type == Expose && e.xexpose.count == 0) {
                next_frame = 0;
            }
        }
        const double t = now_s() - t0;
        if (t >= next_frame) {
            game.advance(t);
            const cv::Mat rgb = minigame::render(game, layout);
            cv::cvtColor(rgb, bgra, cv::COLOR_RGB2BGRA);
            if (shared)
                XShmPutImage(dpy, win, gc, image, 0, 0, layout.region.x, layout.region.y, bgra.cols, bgra.rows, False);
            else
                XPutImage(dpy, win, gc, image, 0, 0, layout.region.x, layout.region.y, bgra.cols, bgra.rows);
            XSync(dpy, False);
            game.frame_shown(now_s() - t0);
            next_frame = std::max(next_frame + frame, t);
        }
        if (t >= next_write) {
            write_atomic(out, game.score_json());
            next_write = t + 0.2;
        }
        wait_for_events(dpy, std::min(std::min(next_frame, next_write) - (now_s() - t0), 0.005));
    }
    game.advance(now_s() - t0);
    write_atomic(out, game.score_json());
    if (shared) {
        XShmDetach(dpy, &shm);
        XSync(dpy, False);
        shmdt(shm.shmaddr);
    }
    drop_image(image);  // the pixels belong to bgra or to the shared segment
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
