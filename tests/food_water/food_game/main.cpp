// The food/water test game: a plain X11 window that shows the food and water percentages
// falling over time; the food key (V) and the water key (G) raise them. A second small window
// stands for "another program" that the player may switch to. Every key event either window
// gets, every focus change and the values at that moment go to a JSON log that is rewritten
// every 0.2 s and once more on SIGTERM.
//
//   pelq_food_game --width 1280 --height 720 --x 300 --y 200 --food 42 --water 48 --fall 0.7
//                  --rise 30 --rail-from 24 --rail-to 30 --out log.json
// Prints "window <game id> <other id>" once both windows are mapped.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "food_water/food_game/draw.h"
#include "test_window/child.h"

namespace {

using namespace test_window::child;

constexpr int SCAN_FOOD = 47;   // V
constexpr int SCAN_WATER = 34;  // G

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720, x = 300, y = 200;
    double food0 = 42, water0 = 48, fall = 0.7, rise = 30, rail_from = -1, rail_to = -1;
    std::string out = "food-game.json";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--width") width = std::atoi(v);
        else if (k == "--height") height = std::atoi(v);
        else if (k == "--x") x = std::atoi(v);
        else if (k == "--y") y = std::atoi(v);
        else if (k == "--food") food0 = std::atof(v);
        else if (k == "--water") water0 = std::atof(v);
        else if (k == "--fall") fall = std::atof(v);
        else if (k == "--rise") rise = std::atof(v);
        else if (k == "--rail-from") rail_from = std::atof(v);
        else if (k == "--rail-to") rail_to = std::atof(v);
        else if (k == "--out") out = v;
    }
    cv::setNumThreads(0);
    test_window::child::quit_on_signals();

    Display* dpy = open_display("food game");
    if (!dpy) return 2;
    const Window game = make_window(dpy, x, y, width, height, 0x304050, 0, "food game");
    const Window other = make_window(dpy, 20, 20, 240, 160, 0x808080, 0, "another program");
    announce(dpy, {game, other});

    const food_game::Layout layout = food_game::layout(width, height);
    const cv::Mat scene = food_game::background(layout);
    cv::Mat bgra(height, width, CV_8UC4);
    XImage* image = image_over(dpy, bgra.data, width, height, bgra.step);
    GC gc = XCreateGC(dpy, game, 0, nullptr);

    const double t0 = now_s();
    double food_rises = 0, water_rises = 0;
    auto value = [&](double start, double rises, double t) {
        return std::clamp(static_cast<int>(std::floor(start - fall * t + rises)), 0, 100);
    };
    nlohmann::json events = nlohmann::json::array();
    KeyEdges<std::pair<Window, unsigned>> keys;
    double next_frame = 0, next_write = 0;
    bool full = true;

    // Every event waiting, each stamped with its own time and the values shown then.
    auto handle_events = [&] {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            const double t = now_s() - t0;
            const int food = value(food0, food_rises, t), water = value(water0, water_rises, t);
            if (e.type == KeyPress || e.type == KeyRelease) {
                const bool press = e.type == KeyPress;
                if (!keys.take({e.xkey.window, e.xkey.keycode}, press)) continue;
                const int scan = static_cast<int>(e.xkey.keycode) - 8;
                events.push_back({{"t", t}, {"window", e.xkey.window == game ? "game" : "other"}, {"scan", scan},
                                  {"down", press}, {"food", food}, {"water", water}});
                if (press && e.xkey.window == game) {
                    if (scan == SCAN_FOOD) food_rises += rise;
                    if (scan == SCAN_WATER) water_rises += rise;
                }
            } else if (e.type == FocusIn || e.type == FocusOut) {
                if (e.xfocus.window == game && e.xfocus.mode == NotifyNormal)
                    events.push_back({{"t", t}, {"window", "game"}, {"focus", e.type == FocusIn}});
            } else if (e.type == Expose && e.xexpose.window == game && e.xexpose.count == 0) {
                full = true;
            }
        }
    };

    while (!quit) {
        handle_events();
        const double t = now_s() - t0;
        const int food = value(food0, food_rises, t), water = value(water0, water_rises, t);
        if (t >= next_frame) {
            const bool rail = t >= rail_from && t < rail_to;
            const cv::Mat rgb = food_game::render(layout, scene, food, water, rail);
            cv::cvtColor(rgb, bgra, cv::COLOR_RGB2BGRA);
            if (full) {
                XPutImage(dpy, game, gc, image, 0, 0, 0, 0, width, height);
                full = false;
            } else {
                // Only what changes: the two panels and the rail strip.
                for (const cv::Rect& r : {layout.food, layout.water, layout.rail}) {
                    const cv::Rect area = cv::Rect(r.x - r.height - 12, r.y - 8, r.width + r.height + 24, r.height + 16) &
                                          cv::Rect(0, 0, width, height);
                    XPutImage(dpy, game, gc, image, area.x, area.y, area.x, area.y, area.width, area.height);
                }
            }
            XSync(dpy, False);
            next_frame = t + 0.1;
        }
        if (t >= next_write) {
            write_atomic(out, nlohmann::json{{"t", t}, {"food", food}, {"water", water}, {"events", events}}.dump());
            next_write = t + 0.2;
        }
        wait_for_events(dpy, 0.01);
    }
    // What was sent before the end still counts.
    XSync(dpy, False);
    handle_events();
    const double t = now_s() - t0;
    write_atomic(out, nlohmann::json{{"t", t},
                                     {"food", value(food0, food_rises, t)},
                                     {"water", value(water0, water_rises, t)},
                                     {"events", events}}
                          .dump());
    drop_image(image);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, other);
    XDestroyWindow(dpy, game);
    XCloseDisplay(dpy);
    return 0;
}
