/*
 * Turns a crop of an on-screen counter into a small 1-bit picture of its text, then stores,
 * restores and compares such pictures. A crop passes through grey_of, text_mask and text_shape,
 * which leaves ink cut to its bounding box. That shape either goes through remember_shape into the
 * Base64 form, or is scored by counter_match against a reference that unpack_shape restored
 * earlier. readable_size is the gate shared by saving and loading, so a picture accepted by
 * remember_shape also passes the size check when read back. The functions share no state.
 */
#include "skill_ctrl/counter_picture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/base64.h"
#include "core/number_text.h"
#include "core/user_error.h"

namespace skill_ctrl {
namespace {

// Floored mean of the first three channels, as 8-bit values.
cv::Mat grey_of(const cv::Mat& image) {
    // The loops below read bytes and touch px[2], so another depth or fewer than three channels
    // would misread pixels or run past the row.
    if (image.depth() != CV_8U || image.channels() < 3) {
        throw std::invalid_argument("counter crop must be 8-bit RGB");
    }
    const int ch = image.channels();
    cv::Mat grey(image.rows, image.cols, CV_8UC1);
    for (int r = 0; r < image.rows; ++r) {
        const unsigned char* src = image.ptr<unsigned char>(r);
        unsigned char* dst = grey.ptr<unsigned char>(r);
        for (int c = 0; c < image.cols; ++c) {
            const unsigned char* px = src + static_cast<std::ptrdiff_t>(c) * ch;
            // The sum is done in int, so 3 * 255 = 765 does not wrap before the division; (10, 20,
            // 25) gives 55 / 3 = 18.
            dst[c] = static_cast<unsigned char>((px[0] + px[1] + px[2]) / 3);
        }
    }
    return grey;
}

std::optional<int> size_member(const core::Json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end()) return std::nullopt;
    auto v = core::json_whole(*it, false);
    // Any value outside the readable sizes is refused below; bound it here before the cast.
    if (!v || *v < 0 || *v > 1e6) return std::nullopt;
    return static_cast<int>(*v);
}

// Rounds up to whole bytes: 5 x 5 pixels need 25 bits, and (25 + 7) / 8 = 4 bytes.
std::size_t packed_bytes(int h, int w) {
    return (static_cast<std::size_t>(h) * static_cast<std::size_t>(w) + 7) / 8;
}

std::optional<cv::Mat> unpack_bits(int h, int w, const std::string& bits) {
    // The size check comes first because it keeps negative or huge dimensions out of packed_bytes
    // and the matrix allocation.
    if (!readable_size(h, w)) return std::nullopt;
    auto bytes = core::base64_decode(bits);
    // An exact length match keeps every index i / 8 below inside the decoded bytes.
    if (!bytes || bytes->size() != packed_bytes(h, w)) return std::nullopt;
    cv::Mat shape(h, w, CV_8UC1);
    std::size_t i = 0;
    for (int r = 0; r < h; ++r) {
        unsigned char* row = shape.ptr<unsigned char>(r);
        for (int c = 0; c < w; ++c, ++i) {
            const auto byte = static_cast<unsigned char>((*bytes)[i / 8]);
            // i runs on across row ends, so rows are not padded to a byte. Pixel 10 is in byte 1
            // at 10 % 8 = 2, hence a shift of 5. This must mirror the bit order in pack_shape.
            row[c] = (byte >> (7 - i % 8)) & 1;
        }
    }
    return shape;
}

}  // namespace

TextMask text_mask(const cv::Mat& image) {
    if (image.empty()) {
        return {cv::Mat(image.rows, image.cols, CV_8UC1), cv::Mat(image.rows, image.cols, CV_32FC1)};
    }
    const cv::Mat grey = grey_of(image);
    TextMask out;
    grey.convertTo(out.grey, CV_32F);
    double lo = 0, hi = 0;
    cv::minMaxLoc(grey, &lo, &hi);
    // Otsu's method would split even faint noise into two classes, so a low-contrast crop gets an
    // all-zero mask, which text_shape reports as no text. A span of exactly 25 still goes on.
    if (hi - lo < 25) {  // a flat crop shows no text
        out.mask = cv::Mat::zeros(grey.size(), CV_8UC1);
        return out;
    }
    cv::Mat unused;
    // Only the returned threshold is used; the picture the call writes is discarded and the
    // comparison below builds the mask.
    const double t = cv::threshold(grey, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat bright = grey > t;  // 0/255
    const long total = static_cast<long>(grey.total());
    const long n_bright = cv::countNonZero(bright);
    // Text is the minority class, light on dark or dark on light; a tie keeps the bright half.
    if (2 * n_bright > total) cv::bitwise_not(bright, bright);
    out.mask = bright / 255;
    return out;
}

// Labels the ink by 8-connectivity, so strokes touching only at a corner count as one part, then
// keeps the parts that are large enough and crops to their common bounds.
std::optional<cv::Mat> text_shape(const cv::Mat& image) {
    const cv::Mat mask = text_mask(image).mask;
    if (mask.empty() || cv::countNonZero(mask) == 0) return std::nullopt;
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<unsigned char> keep(static_cast<std::size_t>(count), 0);
    bool any = false;
    // Label 0 is the background; starting at 1 leaves keep[0] at 0, so background pixels stay 0 in
    // the copy below.
    for (int label = 1; label < count; ++label) {
        if (stats.at<int>(label, cv::CC_STAT_AREA) >= 3) {
            keep[static_cast<std::size_t>(label)] = 1;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    cv::Mat kept(mask.size(), CV_8UC1);
    // The bounds start inside out, so the first ink pixel sets all four. The return above
    // guarantees at least one such pixel.
    int top = mask.rows, bottom = -1, left = mask.cols, right = -1;
    int ink = 0;
    for (int r = 0; r < mask.rows; ++r) {
        const int* lab = labels.ptr<int>(r);
        unsigned char* dst = kept.ptr<unsigned char>(r);
        for (int c = 0; c < mask.cols; ++c) {
            const unsigned char v = keep[static_cast<std::size_t>(lab[c])];
            dst[c] = v;
            if (v) {
                ++ink;
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
        }
    }
    const int rows = bottom - top + 1;
    // Width is not limited here: a bar 1 pixel wide and 12 high passes, and remember_shape later
    // refuses it as too narrow.
    if (rows < 5 || ink < 12) return std::nullopt;
    // The clone gives the result its own tightly sized buffer instead of a view into the full-size
    // picture.
    return kept(cv::Rect(left, top, right - left + 1, rows)).clone();
}

double shape_similarity(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty()) return 0.0;
    const int ha = a.rows, wa = a.cols, hb = b.rows, wb = b.cols;
    if (std::abs(ha - hb) > 2) return 0.0;
    const int wider = std::max(wa, wb);
    // The width tolerance grows with the text: 60 columns allow int(7.2) = 7 of difference, while
    // 10 columns fall back to the minimum of 2.
    const int tol = std::max(2, static_cast<int>(0.12 * static_cast<double>(wider)));
    if (std::abs(wa - wb) > tol) return 0.0;
    const long na = cv::countNonZero(a), nb = cv::countNonZero(b);
    double best = 0.0;
    // a sits at (1, 1) of a canvas one pixel larger on every side, b at (1 + dy, 1 + dx):
    // b's pixel (r, c) meets a's pixel (r + dy, c + dx).
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            long inter = 0;
            for (int r = 0; r < hb; ++r) {
                const int ra = r + dy;
                if (ra < 0 || ra >= ha) continue;
                const unsigned char* pb = b.ptr<unsigned char>(r);
                const unsigned char* pa = a.ptr<unsigned char>(ra);
                // Clips the columns so that c + dx stays inside a: a shift of -1 starts at c = 1,
                // and a shift of +1 stops at wa - 1 at the latest.
                const int c0 = std::max(0, -dx), c1 = std::min(wb, wa - dx);
                for (int c = c0; c < c1; ++c) inter += (pb[c] != 0) & (pa[c + dx] != 0);
            }
            // The union counts the full ink of both pictures, so ink shifted outside the other one
            // still lowers the score. With 48 ink pixels each and 46 shared, it is 46 / 50 = 0.92,
            // which just reaches MATCH_MIN. Two pictures without ink have a union of 0 and keep
            // the score 0.
            const long uni = na + nb - inter;
            if (uni != 0) best = std::max(best, static_cast<double>(inter) / static_cast<double>(uni));
        }
    }
    return best;
}

CounterReading counter_match(const cv::Mat& image, const std::optional<cv::Mat>& ref) {
    const auto live = text_shape(image);
    // An unclear crop or an absent reference yields no verdict instead of false;
    // CtrlPlanner::observe_counter re-arms a slot on false but not on none.
    if (!live || !ref) return {std::nullopt, 0.0};
    const double score = shape_similarity(*ref, *live);
    return {score >= MATCH_MIN, score};
}

CounterPicture pack_shape(const cv::Mat& shape) {
    const int h = shape.rows, w = shape.cols;
    // Starting from zero bytes means only ink has to be written, and the unused low bits of the
    // last byte stay 0.
    std::string bytes(packed_bytes(h, w), '\0');
    std::size_t i = 0;
    for (int r = 0; r < h; ++r) {
        const unsigned char* row = shape.ptr<unsigned char>(r);
        for (int c = 0; c < w; ++c, ++i) {
            if (row[c]) bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
        }
    }
    return CounterPicture{h, w, core::base64_encode(bytes)};
}

bool readable_size(int h, int w) {
    // The product is tested last, when the earlier limits already hold it to 150 * 400 = 60000, so
    // it cannot overflow. The pixel cap still matters: 100 x 400 passes and 150 x 400 does not.
    return h >= 5 && h <= 150 && w >= 5 && w <= 400 && h * w <= MAX_REF_BITS;
}

CounterPicture remember_shape(const cv::Mat& shape) {
    // Refuses at saving time, because unpack_shape would turn down the same size on every later
    // load.
    if (!readable_size(shape.rows, shape.cols)) throw core::UserError(REF_UNREADABLE);
    return pack_shape(shape);
}

std::optional<cv::Mat> unpack_shape(const CounterPicture& data) {
    return unpack_bits(data.h, data.w, data.bits);
}

std::optional<cv::Mat> unpack_shape(const core::Json& data) {
    auto picture = picture_from_json(data);
    if (!picture) return std::nullopt;
    return unpack_shape(*picture);
}

std::optional<CounterPicture> picture_from_json(const core::Json& data) {
    if (!data.is_object()) return std::nullopt;
    const auto h = size_member(data, "h");
    const auto w = size_member(data, "w");
    if (!h || !w || !readable_size(*h, *w)) return std::nullopt;
    auto it = data.find("bits");
    if (it == data.end() || !it->is_string()) return std::nullopt;
    const auto& bits = it->get_ref<const std::string&>();
    // Decoded only to prove that the length fits h and w; the text is kept as stored, and
    // unpack_shape decodes it again when the pixels are needed.
    auto bytes = core::base64_decode(bits);
    if (!bytes || bytes->size() != packed_bytes(*h, *w)) return std::nullopt;
    return CounterPicture{*h, *w, bits};
}

core::Json to_json(const CounterPicture& picture) {
    core::Json j = core::Json::object();
    j["h"] = picture.h;
    j["w"] = picture.w;
    j["bits"] = picture.bits;
    return j;
}

}  // namespace skill_ctrl
