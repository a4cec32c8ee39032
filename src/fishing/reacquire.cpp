/*
 * Searches a whole-client picture for the control bar at its expected size, then places a
 * standard-sized strip around it. Without a bar, both results stay empty.
 */
#include "fishing/reacquire.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "fishing/bar_search.h"

namespace fishing {

double expected_bar_width(int client_width) { return client_width * 0.11197916666666667; }
double expected_bar_height(int client_height) { return client_height * 0.04259259259259259; }

platform::Rect strip_on_bar(const Box& bar, int client_width, int client_height) {
    const int sw = core::round_int(client_width * 1144 / 1920.0);
    const int sh = core::round_int(client_height * 52 / 1080.0);
    const double cx = bar.x + bar.width / 2.0;
    const double cy = bar.y + bar.height / 2.0;
    // Near an edge the strip stops being centred: a bar at x 100, 215 wide, in a 1920 client gives
    // 207.5 - 572 = -364.5, held at 0. The inner max keeps the clamp's bounds in order, which
    // std::clamp requires.
    const double left = std::clamp(cx - sw / 2.0, 0.0, static_cast<double>(std::max(0, client_width - sw)));
    const double top = std::clamp(cy - sh / 2.0, 0.0, static_cast<double>(std::max(0, client_height - sh)));
    // After the clamp nothing is negative, so trunc rounds down: 535.5 becomes 535.
    return {static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)), sw, sh};
}

Reacquired reacquire(const cv::Mat& client_rgb) {
    Reacquired out;
    out.bar = locate_bar(client_rgb, expected_bar_width(client_rgb.cols),
                         expected_bar_height(client_rgb.rows));
    if (out.bar) out.strip = strip_on_bar(*out.bar, client_rgb.cols, client_rgb.rows);
    return out;
}

}  // namespace fishing
