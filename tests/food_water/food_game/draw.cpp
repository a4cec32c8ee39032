#include "food_water/food_game/draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace food_game {
namespace {

const char* FONT = "/usr/share/fonts/truetype/tlwg/Loma-Bold.ttf";

cv::Ptr<cv::freetype::FreeType2> font() {
    static cv::Ptr<cv::freetype::FreeType2> f = [] {
        auto ft = cv::freetype::createFreeType2();
        ft->loadFontData(FONT, 0);
        return ft;
    }();
    return f;
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

Layout layout(int width, int height) {
    Layout l;
    l.width = width;
    l.height = height;
    l.text_px = std::clamp(rounded(height * 0.032), 14, 28);
    int baseline = 0;
    // Snug around a two-digit value, as a player drags it: wider boxes leave blank space that
    // the recogniser reads as a trailing blank, which lowers its score.
    const cv::Size text = font()->getTextSize("88%", l.text_px, -1, &baseline);
    const int bw = text.width + 6, bh = text.height + 8;
    const int x = rounded(width * 0.80);
    l.food = cv::Rect(x, rounded(height * 0.05), bw, bh);
    l.water = cv::Rect(x, l.food.y + bh + rounded(height * 0.03), bw, bh);
    l.rail = cv::Rect(rounded(width * 388.0 / 1920), rounded(height * 600.0 / 1080), rounded(width * 1144.0 / 1920),
                      rounded(height * 52.0 / 1080));
    return l;
}

cv::Mat background(const Layout& l) {
    cv::Mat scene(l.height, l.width, CV_8UC3);
    cv::RNG rng(20261226);
    // Grass and sky with stripes, blobs and speckles: something busy around the panels.
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const double s = std::sin(x * 0.05 + y * 0.021) * 40 + std::sin(x * 0.013 - y * 0.07) * 30;
            scene.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(90 + s + (y * 60) / l.height),
                                                  cv::saturate_cast<uchar>(120 + s * 0.7),
                                                  cv::saturate_cast<uchar>(60 + s * 0.4 + (x * 50) / l.width));
        }
    for (int i = 0; i < 160; ++i) {
        const cv::Point c(rng.uniform(0, l.width), rng.uniform(0, l.height));
        const cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        cv::circle(scene, c, rng.uniform(4, 40), colour, cv::FILLED, cv::LINE_AA);
    }
    cv::Mat noise(scene.size(), CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
    scene += noise;
    return scene;
}

cv::Mat render(const Layout& l, const cv::Mat& scene, int food, int water, bool rail) {
    cv::Mat frame = scene.clone();
    auto panel = [&](const cv::Rect& box, int value, cv::Scalar icon) {
        // A dark, slightly see-through plate as games draw under their numbers.
        const cv::Rect plate(box.x - box.height - 10, box.y - 5, box.width + box.height + 20, box.height + 10);
        cv::Mat roi = frame(plate & cv::Rect(0, 0, frame.cols, frame.rows));
        cv::Mat dark(roi.size(), roi.type(), cv::Scalar(18, 22, 30));
        cv::addWeighted(roi, 0.1, dark, 0.9, 0, roi);
        cv::circle(frame, {box.x - box.height / 2 - 4, box.y + box.height / 2}, box.height / 2 - 2, icon, cv::FILLED,
                   cv::LINE_AA);
        int baseline = 0;
        const std::string text = std::to_string(value) + "%";
        const cv::Size size = font()->getTextSize(text, l.text_px, -1, &baseline);
        font()->putText(frame, text, cv::Point(box.x + 3, box.y + 4 + size.height), l.text_px, cv::Scalar(255, 255, 255),
                        -1, cv::LINE_AA, true);
    };
    panel(l.food, food, cv::Scalar(230, 140, 40));
    panel(l.water, water, cv::Scalar(60, 150, 240));
    if (rail) {
        // The rail's cyan band across the strip, as the minigame shows it.
        const cv::Rect band(l.rail.x, l.rail.y + l.rail.height / 3, l.rail.width, l.rail.height / 3);
        frame(band).setTo(cv::Scalar(40, 200, 220));
    }
    return frame;
}

}  // namespace food_game
