/*
 * Draws check-button tick boxes from palette colours and turns them into Tk photos. draw_box
 * paints a box pixel by pixel at four times the final size, with no smoothing of its own, then
 * lanczos_resize shrinks it and so produces the soft edges. The resize runs across the rows and
 * then down the columns, with weights that filter_taps works out once per axis. tick_box_pictures
 * picks the colours for each state, and check_images hands the results to Tk. The functions share
 * no state; a malformed palette colour surfaces as std::invalid_argument from rgba.
 */
#include "app_theme/tick_box.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace app_theme {
namespace {

// Gives -1 for a character that is no hex digit; rgba relies on that to reject the text.
int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

struct Point {
    double x;
    double y;
};

// Inside a rounded rectangle whose bounds are pixel indices, both inclusive.
bool in_round_rect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The nearest point of the rectangle shrunk by r on each side: along the straight edges the
    // distance to it stays within r, so only the corners get cut round. Both sides must be at
    // least 2r long, because std::clamp needs its bounds in order.
    const double cx = std::clamp(x, x0 + r, x1 - r);
    const double cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Inside a straight stroke of the given width with flat ends.
bool in_stroke(const Point& p, const Point& a, const Point& b, double width) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Position of the foot of the perpendicular from p, as a fraction of the way from a to b;
    // values outside 0 to 1 lie beyond the flat ends. The points a and b must differ, or this
    // divides by zero.
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    if (t < 0.0 || t > 1.0) return false;
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey <= width * width / 4.0;
}

double lanczos3(double x) {
    x = std::abs(x);
    // The formula is 0/0 at the centre, where its limit is 1.
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights of one output position along one axis.
struct Taps {
    // w[k] belongs to source pixel first + k.
    int first;
    std::vector<double> w;
};

std::vector<Taps> filter_taps(int in, int out) {
    const double scale = static_cast<double>(in) / out;
    // Shrinking widens the kernel so that every source pixel contributes; enlarging keeps it at
    // its natural width. From 64 to 16 pixels the scale is 4 and the support 12, so output 5 is
    // centred on 22 and reads pixels 10 to 33.
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    std::vector<Taps> taps(out);
    for (int i = 0; i < out; ++i) {
        const double centre = (i + 0.5) * scale;
        // The window is cut off at the picture's borders, with hi exclusive: output 0 of that
        // example is centred on 2 and reads 0 to 13 instead of -10 to 13.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(in, static_cast<int>(std::ceil(centre + support)));
        Taps t{lo, {}};
        double sum = 0.0;
        for (int j = lo; j < hi; ++j) {
            const double w = lanczos3((j + 0.5 - centre) / stretch);
            t.w.push_back(w);
            sum += w;
        }
        // Dividing by the sum keeps flat areas at their own value, also where the window was cut
        // off at a border.
        if (sum != 0.0)
            for (double& w : t.w) w /= sum;
        taps[i] = std::move(t);
    }
    return taps;
}

}  // namespace

cv::Vec4b rgba(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') throw std::invalid_argument("not a #rrggbb colour: " + std::string(hex));
    cv::Vec4b out{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(hex[1 + 2 * i]), lo = hex_digit(hex[2 + 2 * i]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("not a #rrggbb colour: " + std::string(hex));
        // Two digits make one channel: "1a" gives 1 * 16 + 10 = 26.
        out[i] = static_cast<uchar>(hi * 16 + lo);
    }
    return out;
}

cv::Mat lanczos_resize(const cv::Mat& src, int width, int height) {
    CV_Assert(src.type() == CV_8UC4 && width > 0 && height > 0);
    // Premultiplied, floating point, one pass per axis.
    cv::Mat pm(src.rows, src.cols, CV_64FC4);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x) {
            // Colour is weighted by alpha while alpha itself stays on the 0 to 255 scale; the
            // division at the end has to undo exactly this.
            const cv::Vec4b p = src.at<cv::Vec4b>(y, x);
            const double a = p[3] / 255.0;
            pm.at<cv::Vec4d>(y, x) = {p[0] * a, p[1] * a, p[2] * a, static_cast<double>(p[3])};
        }
    const auto hx = filter_taps(src.cols, width);
    cv::Mat across(src.rows, width, CV_64FC4);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < width; ++x) {
            cv::Vec4d acc{0, 0, 0, 0};
            for (std::size_t k = 0; k < hx[x].w.size(); ++k)
                acc += pm.at<cv::Vec4d>(y, hx[x].first + static_cast<int>(k)) * hx[x].w[k];
            across.at<cv::Vec4d>(y, x) = acc;
        }
    const auto hy = filter_taps(src.rows, height);
    cv::Mat out(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            cv::Vec4d acc{0, 0, 0, 0};
            for (std::size_t k = 0; k < hy[y].w.size(); ++k)
                acc += across.at<cv::Vec4d>(hy[y].first + static_cast<int>(k), x) * hy[y].w[k];
            // The kernel has negative lobes, so sums can fall below 0 or rise above 255.
            const double a = std::clamp(acc[3], 0.0, 255.0);
            cv::Vec4b p{0, 0, 0, 0};
            // Alpha that would round to 0 leaves the pixel fully transparent and avoids dividing
            // by almost nothing. Otherwise the colour is restored: 200 at alpha 51 was stored as
            // 40, and 40 * 255 / 51 is 200 again.
            if (a >= 0.5) {
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = cv::saturate_cast<uchar>(acc[ch] * 255.0 / a);
                p[3] = cv::saturate_cast<uchar>(a);
            }
            out.at<cv::Vec4b>(y, x) = p;
        }
    return out;
}

cv::Mat draw_box(std::string_view fill, std::string_view edge, std::optional<std::string_view> tick,
                 int size, int gap) {
    const int big = size * 4;
    const cv::Vec4b fill_px = rgba(fill), edge_px = rgba(edge);
    const std::optional<cv::Vec4b> tick_px = tick ? std::optional(rgba(*tick)) : std::nullopt;

    // The outline lies inside the bounds: an outer rounded box in the edge colour with the
    // fill inset by the outline's width.
    const double lo = 4, hi = big - 5, radius = 14, outline = 6;
    // The check mark runs from a down to its corner m and up to b, as fractions of the enlarged
    // side.
    const Point a{0.27 * big, 0.52 * big}, m{0.43 * big, 0.68 * big}, b{0.74 * big, 0.34 * big};
    const double stroke = 9;

    cv::Mat image(big, big, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x) {
            const Point p{static_cast<double>(x), static_cast<double>(y)};
            auto& px = image.at<cv::Vec4b>(y, x);
            // Skipping here also clips the check mark to the box and leaves the corners
            // transparent.
            if (!in_round_rect(p.x, p.y, lo, lo, hi, hi, radius)) continue;
            px = in_round_rect(p.x, p.y, lo + outline, lo + outline, hi - outline, hi - outline,
                               radius - outline)
                     ? fill_px
                     : edge_px;
            if (tick_px) {
                const double jx = p.x - m.x, jy = p.y - m.y;
                const bool joint = jx * jx + jy * jy <= stroke * stroke / 4.0;  // the rounded join
                if (joint || in_stroke(p, a, m, stroke) || in_stroke(p, m, b, stroke)) px = *tick_px;
            }
        }

    cv::Mat small(size, size + gap, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // The target region already has the size and type of the scaled picture, so copyTo writes into
    // small itself rather than allocating a new matrix.
    lanczos_resize(image, size, size).copyTo(small(cv::Rect(0, 0, size, size)));
    return small;
}

std::array<cv::Mat, 6> tick_box_pictures(const Palette& c, int size, int gap) {
    // The position in this array is the TickPicture value, so the rows and the enum must change
    // together.
    return {
        draw_box(c.paper, c.rule_strong, std::nullopt, size, gap),
        draw_box(c.violet, c.violet, c.on_violet, size, gap),
        draw_box(c.paper2, c.ink3, std::nullopt, size, gap),
        draw_box(c.violet_hover, c.violet_hover, c.on_violet, size, gap),
        draw_box(c.paper2, c.rule, std::nullopt, size, gap),
        draw_box(c.disabled, c.disabled, c.paper, size, gap),
    };
}

std::vector<tk::Photo> check_images(tk::Interp& in, const Palette& c, int size, int gap) {
    std::vector<tk::Photo> out;
    for (const cv::Mat& picture : tick_box_pictures(c, size, gap)) out.emplace_back(in, picture);
    return out;
}

}  // namespace app_theme
