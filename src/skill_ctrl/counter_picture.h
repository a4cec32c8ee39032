#pragma once
// Counter pictures: a crop of an on-screen counter ("6/6") becomes a small 1-bit text
// picture that is stored, restored and compared with live crops. No digit is read. Pure
// functions over RGB crops (cv::Mat CV_8UC3; a fourth channel is ignored).
//
// A text picture is a CV_8UC1 matrix holding 1 for ink and 0 elsewhere.
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "core/json_text.h"

namespace skill_ctrl {

inline constexpr double MATCH_MIN = 0.92;
inline constexpr int MAX_REF_BITS = 40000;

// The stored form: rows, columns and the pixels packed 8 a byte, row-major, first pixel in
// the most significant bit, in standard Base64.
struct CounterPicture {
    int h = 0;
    int w = 0;
    std::string bits;
    friend bool operator==(const CounterPicture&, const CounterPicture&) = default;
};

struct TextMask {
    cv::Mat mask;  // CV_8UC1, 1 for the text class
    cv::Mat grey;  // CV_32FC1, the floored mean of R, G and B
};

// The minority brightness class of the crop after Otsu's threshold; all false when the
// crop spans fewer than 25 grey levels.
TextMask text_mask(const cv::Mat& image);

// The crop's text cut tight to its ink, specks under 3 pixels dropped; none unless at least
// 5 rows and 12 ink pixels remain.
std::optional<cv::Mat> text_shape(const cv::Mat& image);

// Best intersection over union of two text pictures over one-pixel shifts; 0 when their
// sizes disagree beyond the tolerances.
double shape_similarity(const cv::Mat& a, const cv::Mat& b);

struct CounterReading {
    std::optional<bool> matches;  // none: no clear text in the crop, or no reference
    double score;                 // 0..1, 0 when unclear
};

// Compares a live crop with the remembered picture (already unpacked).
CounterReading counter_match(const cv::Mat& image, const std::optional<cv::Mat>& ref);

// Packs any text picture; checks nothing.
CounterPicture pack_shape(const cv::Mat& shape);

// Whether a picture of this size can be unpacked again (5..150 rows, 5..400 columns, at
// most MAX_REF_BITS pixels).
bool readable_size(int h, int w);

// The message a remembered picture that could never be read back is refused with.
inline constexpr const char* REF_UNREADABLE =
    "ตัวนับในกรอบแคบหรือใหญ่เกินไป จำภาพนี้ไม่ได้ (ต้องกว้าง 5–400 สูง 5–150 จุด) ลองเลือกกรอบตัวนับใหม่";

// The picture to remember for a counter: pack_shape of the shape, or core::UserError with
// REF_UNREADABLE when it could not be unpacked again (the caller keeps its old reference).
CounterPicture remember_shape(const cv::Mat& shape);

// The text picture of a stored picture, or none for anything malformed. Never throws.
std::optional<cv::Mat> unpack_shape(const CounterPicture& data);
std::optional<cv::Mat> unpack_shape(const core::Json& data);

// The stored value rebuilt field by field as {h, w, bits}, or none when unpack_shape
// refuses it.
std::optional<CounterPicture> picture_from_json(const core::Json& data);
core::Json to_json(const CounterPicture& picture);

}  // namespace skill_ctrl
