/*
 * Locates a gold pill in a picture by colour and shape, and compares its size with a remembered
 * one. gold_mask marks the gold pixels, find_header groups them and measures the largest group
 * that passes its shape tests, and header_ref turns that size into fractions of the crop.
 * header_present measures a later crop the same way and judges the relative difference, so a
 * reference stays usable at another resolution if the crop scales with it. Position and lettering
 * play no part in the verdict.
 */
#include "skill_summon/summon_header.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/number_text.h"
#include "core/rounding.h"

namespace skill_summon {
namespace {

// The first three channels of an 8-bit crop.
cv::Mat rgb_of(const cv::Mat& image) {
    if (image.depth() != CV_8U || image.channels() < 3) {
        throw std::invalid_argument("summon crop must be 8-bit RGB");
    }
    // A three-channel crop is returned as a header sharing the caller's pixels, so the result must
    // only be read.
    if (image.channels() == 3) return image;
    cv::Mat rgb;
    const int from_to[] = {0, 0, 1, 1, 2, 2};
    rgb.create(image.size(), CV_8UC3);
    cv::mixChannels(&image, 1, &rgb, 1, from_to, 3);
    return rgb;
}

// Needs ref to be an object, which ref_from_json checks first.
std::optional<double> ref_member(const core::Json& ref, const char* key) {
    auto it = ref.find(key);
    if (it == ref.end()) return std::nullopt;
    auto v = core::json_real(*it, false);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!v || !(*v > 0.0 && *v <= 1.0)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<SummonKind> kind_from_value(std::string_view value) {
    for (SummonKind k : KINDS) {
        if (kind_value(k) == value) return k;
    }
    return std::nullopt;
}

std::vector<std::pair<int, std::string_view>> mode_choices(SummonKind kind) {
    std::vector<std::pair<int, std::string_view>> out;
    const auto& names = modes(kind);
    for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(static_cast<int>(i), names[i]);
    return out;
}

bool valid_ref(const HeaderRef& ref) {
    return ref.w > 0.0 && ref.w <= 1.0 && ref.h > 0.0 && ref.h <= 1.0;
}

bool valid_ref(const core::Json& ref) { return ref_from_json(ref).has_value(); }

std::optional<HeaderRef> ref_from_json(const core::Json& ref) {
    if (!ref.is_object()) return std::nullopt;
    auto w = ref_member(ref, "w");
    auto h = ref_member(ref, "h");
    if (!w || !h) return std::nullopt;
    return HeaderRef{*w, *h};
}

core::Json to_json(const HeaderRef& ref) {
    core::Json j = core::Json::object();
    j["w"] = ref.w;
    j["h"] = ref.h;
    return j;
}

cv::Mat gold_mask(const cv::Mat& image) {
    // cvtColor throws on an empty picture, so this case has to leave before it.
    if (image.empty()) return cv::Mat(image.rows, image.cols, CV_8UC1, cv::Scalar(0));
    cv::Mat hsv;
    cv::cvtColor(rgb_of(image), hsv, cv::COLOR_RGB2HSV);
    // 8-bit hue is in half degrees: 32..58 degrees is H 16..29.
    cv::Mat mask;
    cv::inRange(hsv, cv::Scalar(16, 140, 190), cv::Scalar(29, 255, 255), mask);
    // inRange marks hits with 255; dividing brings them to the promised 1.
    mask /= 255;
    return mask;
}

std::optional<HeaderSize> find_header(const cv::Mat& image) {
    if (image.empty()) return std::nullopt;
    const cv::Mat mask = gold_mask(image);
    // Too few gold pixels for a pill ends the search before the costlier grouping.
    if (cv::countNonZero(mask) < 40) return std::nullopt;

    // Closing fills the dark letters inside the pill.
    cv::Mat closed;
    cv::morphologyEx(mask, closed, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(closed, labels, stats, centroids, 8, CV_32S);

    std::optional<HeaderSize> best;
    // Label 0 is the background, so the groups start at 1.
    for (int label = 1; label < count; ++label) {
        const int x = stats.at<int>(label, cv::CC_STAT_LEFT);
        const int y = stats.at<int>(label, cv::CC_STAT_TOP);
        const int w = stats.at<int>(label, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(label, cv::CC_STAT_HEIGHT);
        if (w < 12 || h < 5) continue;
        // The bounding box can also contain parts of other groups; comparing with the label keeps
        // only this one, as 0 and 1.
        cv::Mat comp = (labels(cv::Rect(x, y, w, h)) == label) / 255;

        std::vector<int> rows(static_cast<std::size_t>(h));
        int widest = 0;
        for (int r = 0; r < h; ++r) {
            rows[static_cast<std::size_t>(r)] = cv::countNonZero(comp.row(r));
            widest = std::max(widest, rows[static_cast<std::size_t>(r)]);
        }
        // Runs of wide rows; the run holding the most pixels is the pill's body, the
        // topmost on a tie, so a thin line hanging below the pill is left out.
        int top = 0, bottom = 0;
        long best_sum = -1;
        int start = -1;
        long sum = 0;
        // Runs one step past the last row so that a run touching the bottom edge is closed and
        // counted too. With row counts 20, 20, 4, 20 a row needs 10 to be wide: rows 0..1 sum to
        // 40, row 3 to 20, so top is 0 and bottom is 2, one past the body.
        for (int r = 0; r <= h; ++r) {
            const bool wide = r < h && rows[static_cast<std::size_t>(r)] >= 0.5 * widest;
            if (wide) {
                if (start < 0) { start = r; sum = 0; }
                sum += rows[static_cast<std::size_t>(r)];
            } else if (start >= 0) {
                if (sum > best_sum) { best_sum = sum; top = start; bottom = r; }
                start = -1;
            }
        }
        cv::Mat body = comp.rowRange(top, bottom).clone();
        // The width is measured again on the body alone, since the group's box may be wider
        // because of rows that were cut off.
        int first_col = -1, last_col = -1;
        for (int c = 0; c < w; ++c) {
            if (cv::countNonZero(body.col(c)) > 0) {
                if (first_col < 0) first_col = c;
                last_col = c;
            }
        }
        if (first_col < 0) continue;
        const int pw = last_col - first_col + 1;
        const int ph = bottom - top;
        // The size limits are repeated for the trimmed body, which must also be at least twice as
        // wide as high.
        if (pw < 12 || ph < 5 || pw < 2 * ph) continue;

        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(body, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        std::vector<cv::Point> points;
        for (const auto& c : contours) points.insert(points.end(), c.begin(), c.end());
        if (points.empty()) continue;
        std::vector<cv::Point> hull;
        cv::convexHull(points, hull);
        // The hull bridges notches and holes, so this measures the outline's shape, not how many
        // pixels are gold. contourArea runs through pixel centres, so even a full rectangle stays
        // below 1: 40 by 10 gives 39 * 9 / 400 = 0.88, and smaller ones score lower.
        const double fill = cv::contourArea(hull) / (static_cast<double>(pw) * ph);
        // Only a strictly larger box replaces the best, so the first group found wins a tie.
        if (fill >= MIN_FILL &&
            (!best || static_cast<long>(pw) * ph > static_cast<long>(best->pw) * best->ph)) {
            best = HeaderSize{pw, ph};
        }
    }
    return best;
}

std::optional<HeaderRef> header_ref(const cv::Mat& image) {
    const auto found = find_header(image);
    if (!found) return std::nullopt;
    // The divisors cannot be zero here, because find_header finds nothing in an empty crop.
    return HeaderRef{core::round_places(static_cast<double>(found->pw) / image.cols, 4),
                     core::round_places(static_cast<double>(found->ph) / image.rows, 4)};
}

HeaderReading header_present(const std::optional<cv::Mat>& image,
                             const std::optional<HeaderRef>& ref) {
    // valid_ref also guards the divisions by the reference's width and height below.
    if (!image || !ref || !valid_ref(*ref)) return {std::nullopt, 0.0};
    const auto found = find_header(*image);
    if (!found) return {false, 0.0};
    // Differences are relative to the reference, and the worse one counts. A width of 0.46 against
    // 0.40 deviates by 0.15, so with a matching height the header is present with score 0.85; at
    // 0.30 it is absent, yet still scores 0.70.
    const double dw = std::abs(static_cast<double>(found->pw) / image->cols - ref->w) / ref->w;
    const double dh = std::abs(static_cast<double>(found->ph) / image->rows - ref->h) / ref->h;
    const double deviation = std::max(dw, dh);
    return {deviation <= SIZE_TOLERANCE, std::max(0.0, 1.0 - deviation)};
}

}  // namespace skill_summon
