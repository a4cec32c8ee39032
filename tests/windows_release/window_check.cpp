// Checks the Windows program's main window under Wine, read from the X server Wine draws on:
// the window is drawn (not blank) and shows every tab text as Wine drew it when the pictures
// in the reference folder were cut (tab*.png, Thai letters checked by eye). The same Tk, fonts
// and Wine draw the same pixels, so a tab text scores near 1; a text drawn as boxes for
// missing glyphs, another text, or none scores far below.
// Usage: window_check <window id> <reference folder> <output folder>
//        window_check --cut <picture> <x> <y> <width> <height> <out.png>
//          (a new reference: the ink of one tab text, from a checked screenshot)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace fs = std::filesystem;

namespace {

constexpr double TEXT_MATCH = 0.9;

cv::Mat grab(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    cv::Mat out(attributes.height, attributes.width, CV_8UC3);
    for (int y = 0; y < out.rows; ++y) {
        for (int x = 0; x < out.cols; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.at<cv::Vec3b>(y, x) = {static_cast<uchar>(p & 0xff), static_cast<uchar>((p >> 8) & 0xff),
                                       static_cast<uchar>((p >> 16) & 0xff)};
        }
    }
    XDestroyImage(image);
    return out;
}

// Drawn: many colours, and no single colour covering nearly everything.
bool drawn(const cv::Mat& picture, std::string& why) {
    std::vector<int> counts(1 << 15, 0);
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
            ++counts[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
        }
    }
    int colours = 0;
    int most = 0;
    for (int c : counts) {
        colours += c > 0;
        most = std::max(most, c);
    }
    const double share = static_cast<double>(most) / static_cast<double>(picture.total());
    why = std::to_string(colours) + " colours, the commonest on " + std::to_string(static_cast<int>(share * 100)) +
          "% of the window";
    return colours >= 32 && share < 0.9;
}

double best_match(const cv::Mat& in, const cv::Mat& pattern) {
    if (pattern.empty() || pattern.cols > in.cols || pattern.rows > in.rows) return 0;
    cv::Mat scores;
    cv::matchTemplate(in, pattern, scores, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::minMaxLoc(scores, nullptr, &best);
    return best;
}

// The box that the text's ink fills, with a pixel of ground around it: ink is what stands
// out from the region's commonest grey.
int cut(const char* picture_file, const cv::Rect& region, const char* out_file) {
    cv::Mat grey = cv::imread(picture_file, cv::IMREAD_GRAYSCALE);
    if (grey.empty()) return 2;
    const cv::Mat part = grey(region & cv::Rect(0, 0, grey.cols, grey.rows));
    std::vector<int> counts(256, 0);
    for (int y = 0; y < part.rows; ++y)
        for (int x = 0; x < part.cols; ++x) ++counts[part.at<uchar>(y, x)];
    const int ground = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    cv::Mat ink = cv::Mat::zeros(part.size(), CV_8U);
    for (int y = 0; y < part.rows; ++y)
        for (int x = 0; x < part.cols; ++x) ink.at<uchar>(y, x) = std::abs(part.at<uchar>(y, x) - ground) > 60 ? 255 : 0;
    cv::Rect box = cv::boundingRect(ink);
    if (box.empty()) return 1;
    box = (box - cv::Point(1, 1) + cv::Size(2, 2)) & cv::Rect(0, 0, part.cols, part.rows);
    return cv::imwrite(out_file, part(box)) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::string(argv[1]) == "--cut")
        return cut(argv[2], {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])}, argv[7]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_check <window id> <reference folder> <output folder>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_check: no X display\n");
        return 2;
    }
    const cv::Mat program = grab(display, std::strtoul(argv[1], nullptr, 0));
    XCloseDisplay(display);
    if (program.empty()) {
        std::fprintf(stderr, "window_check: the window cannot be read\n");
        return 2;
    }
    cv::imwrite(std::string(argv[3]) + "/program-window.png", program);

    std::string why;
    bool ok = drawn(program, why);
    std::printf("window_check: %s: %s\n", ok ? "drawn" : "BLANK", why.c_str());

    cv::Mat grey;
    cv::cvtColor(program, grey, cv::COLOR_BGR2GRAY);
    std::vector<fs::path> references;
    for (const auto& entry : fs::directory_iterator(argv[2])) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tab", 0) == 0 && entry.path().extension() == ".png") references.push_back(entry.path());
    }
    std::sort(references.begin(), references.end());
    if (references.empty()) {
        std::printf("window_check: no tab text in %s\n", argv[2]);
        ok = false;
    }
    for (const fs::path& file : references) {
        const double score = best_match(grey, cv::imread(file.string(), cv::IMREAD_GRAYSCALE));
        const bool found = score >= TEXT_MATCH;
        ok = ok && found;
        std::printf("window_check: %s %s (match %.2f)\n", file.stem().c_str(), found ? "found" : "NOT FOUND", score);
    }
    return ok ? 0 : 1;
}
