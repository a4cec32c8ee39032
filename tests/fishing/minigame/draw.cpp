/*
 * Paints the changing part of the minigame's window as an RGB picture, with the badge band above
 * and the rail strip below. A layout scaled to the client size fixes the rectangles, the game's
 * present state decides which pieces show, and each call paints them on a fresh background. Later
 * pieces cover earlier ones, so the drawing order matters.
 */
#include "fishing/minigame/draw.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "prompt_templates/templates.h"

namespace minigame {

namespace {

// Takes OpenCV's 8-bit HSV, where hue is half the angle in degrees: RAIL's 105 means 210 degrees.
cv::Scalar hsv(int h, int s, int v) {
    cv::Mat px(1, 1, CV_8UC3, cv::Scalar(h, s, v)), rgb;
    cv::cvtColor(px, rgb, cv::COLOR_HSV2RGB);
    const cv::Vec3b c = rgb.at<cv::Vec3b>(0, 0);
    return cv::Scalar(c[0], c[1], c[2]);
}

// Ties to even, as the game rounds its layout.
int round_even(double x) { return static_cast<int>(std::nearbyint(x)); }

const cv::Scalar RAIL = hsv(105, 130, 130);
const cv::Scalar BAR = hsv(82, 200, 220);
const cv::Scalar FISH = hsv(102, 210, 245);
const cv::Scalar MARKER = hsv(28, 220, 240);
const cv::Scalar GOLD = hsv(24, 200, 235);
const cv::Scalar INK(25, 20, 15);
const cv::Scalar BACKGROUND(28, 30, 36);

// Scales the template by nearest neighbour: output row r reads template row r * SIZE / side, which
// stays below SIZE. Cells other than 'X' keep the badge's gold. Writes are not clipped, so the
// whole square must lie inside the picture.
void draw_letter(cv::Mat& img, char letter, cv::Point centre, int side) {
    for (const auto& t : prompt_templates::TEMPLATES) {
        if (t.label[0] != letter) continue;
        const int x0 = centre.x - side / 2, y0 = centre.y - side / 2;
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                const int tr = r * prompt_templates::SIZE / side, tc = c * prompt_templates::SIZE / side;
                if (t.rows[tr][tc] == 'X') img.at<cv::Vec3b>(y0 + r, x0 + c) = cv::Vec3b(INK[0], INK[1], INK[2]);
            }
    }
}

}  // namespace

Layout layout(int cw, int ch, double shift) {
    Layout l;
    l.client_width = cw;
    l.client_height = ch;
    // At 1280 x 720 the size comes to 762.67 x 34.67, rounded to 763 x 35.
    l.strip = cv::Rect(round_even(cw * 388 / 1920.0), round_even(ch * 600 / 1080.0) + round_even(shift * ch),
                       round_even(cw * 1144 / 1920.0), round_even(ch * 52 / 1080.0));
    // Uses the strip height already rounded, so the band is exactly three strips tall: 35 gives
    // 105 rows of band in a region of 140.
    l.region = cv::Rect(l.strip.x, l.strip.y - 3 * l.strip.height, l.strip.width, 4 * l.strip.height);
    return l;
}

cv::Vec3b background() { return cv::Vec3b(BACKGROUND[0], BACKGROUND[1], BACKGROUND[2]); }

cv::Mat render_parts(const Layout& l, bool rail, std::optional<double> bar_x, std::optional<double> fish_x,
                     bool marker, std::optional<char> badge) {
    cv::Mat img(l.region.height, l.region.width, CV_8UC3, BACKGROUND);
    const int w = l.strip.width, h = l.strip.height, top = 3 * h;
    // Turns fractions of the strip height into picture rows: for h = 52, rows(0.2, 0.8) gives 156
    // + 10 and 156 + 42.
    auto rows = [&](double a, double b) { return std::pair{top + round_even(a * h), top + round_even(b * h)}; };
    if (rail) {
        const auto [r0, r1] = rows(0.35, 0.65);
        cv::rectangle(img, cv::Rect(round_even(0.02 * w), r0, round_even(0.96 * w), r1 - r0), RAIL, cv::FILLED);
    }
    if (marker) {
        const auto [r0, r1] = rows(0.0, 0.17);
        cv::rectangle(img, cv::Rect(round_even(0.45 * w), r0, round_even(0.1 * w), std::max(1, r1 - r0)), MARKER,
                      cv::FILLED);
    }
    if (bar_x) {
        const auto [r0, r1] = rows(0.2, 0.8);
        const int bw = round_even(BAR_WIDTH * w);
        cv::rectangle(img, cv::Rect(round_even(*bar_x * w) - bw / 2, r0, bw, r1 - r0), BAR, cv::FILLED);
    }
    if (fish_x) {
        const auto [r0, r1] = rows(0.3, 0.7);
        // Keeps the fish at least six pixels wide on small clients.
        const int fw = std::max(6, round_even(FISH_WIDTH * w));
        cv::rectangle(img, cv::Rect(round_even(*fish_x * w) - fw / 2, r0, fw, r1 - r0), FISH, cv::FILLED);
    }
    if (badge) {
        const double scale = w / 1144.0;
        const cv::Point centre(w / 2, round_even(1.5 * h));
        cv::circle(img, centre, round_even(46 * scale), GOLD, cv::FILLED, cv::LINE_8);
        draw_letter(img, *badge, centre, round_even(24 * scale));
    }
    return img;
}

cv::Mat render(const Game& game, const Layout& l) {
    if (!game.playing()) return render_parts(l, false, std::nullopt, std::nullopt, false, std::nullopt);
    return render_parts(l, true, game.bar_x(), game.fish_x(), game.checkpoint_showing(), game.badge_showing());
}

}  // namespace minigame
