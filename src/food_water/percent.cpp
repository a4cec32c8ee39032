/*
 * Reads a percentage from a picture by asking the recogniser twice, at two enlargements, and
 * accepting the number only when both passes agree. Each pass scales the picture, converts it to
 * BGR, and sends the recognised text and its score to parse_percent, which takes only a strict
 * form of 0% to 100%. The raw texts and scores of both passes are returned whether or not a value
 * was accepted.
 */
#include "food_water/percent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/utf8.h"

namespace food_water {
namespace {

// White space as Unicode defines it for text (bidi classes WS, B, S and category Zs).
bool is_space(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return true;
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Code points of well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
std::optional<std::vector<char32_t>> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t c, min;
        if (b < 0x80) { out.push_back(b); ++i; continue; }
        if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
        else return std::nullopt;
        // Stops a sequence cut off by the end of the text before its missing bytes are read.
        if (i + extra >= s.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            // Each following byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
            c = (c << 6) | (t & 0x3F);
        }
        // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below the 0x80 a
        // two-byte sequence must reach.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

std::string two_decimals(double score) {
    char buf[512];  // room for any double in fixed form
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, score, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

// White space is dropped first, so "5 7 %" reads as 57. The percent sign is required and leading
// zeros are refused: "0%" gives 0, but "07%" and "100" give nothing.
std::optional<int> parse_percent(std::string_view text, double confidence) {
    auto decoded = decode_utf8(text);
    if (!decoded) return std::nullopt;
    std::vector<char32_t> s;
    for (char32_t c : *decoded)
        if (!is_space(c)) s.push_back(c);

    std::optional<int> value;
    if (s == std::vector<char32_t>{U'1', U'0', U'0', U'%'}) {
        value = 100;
    } else if (s.size() == 2 && s[1] == U'%' && core::digit_value(s[0]) >= 0) {
        value = core::digit_value(s[0]);
    } else if (s.size() == 3 && s[2] == U'%' && s[0] >= U'1' && s[0] <= U'9' &&
               core::digit_value(s[1]) >= 0) {
        value = static_cast<int>(s[0] - U'0') * 10 + core::digit_value(s[1]);
    }
    // Written as a negation so that a NaN confidence is refused too.
    if (!value || !(confidence >= MIN_CONFIDENCE)) return std::nullopt;
    return value;
}

PercentReader::PercentReader(std::unique_ptr<Recogniser> ocr) : ocr_(std::move(ocr)) {
    if (!ocr_) throw std::invalid_argument("percent reader needs a recogniser");
}

Reading PercentReader::read(const cv::Mat& picture) {
    const int channels = picture.channels();
    if (picture.empty() || picture.depth() != CV_8U ||
        (channels != 1 && channels != 3 && channels != 4))
        throw std::invalid_argument("percent reader: the picture must be 8-bit grey, RGB or RGBA");

    // Stays empty for a pass whose text is no percentage or whose score is too low.
    std::optional<int> answers[2];
    std::string raw;
    const int scales[2] = {3, 4};
    for (int pass = 0; pass < 2; ++pass) {
        const int scale = scales[pass];
        cv::Mat big, bgr;
        cv::resize(picture, big, cv::Size(picture.cols * scale, picture.rows * scale), 0, 0,
                   cv::INTER_CUBIC);
        // The source is taken as RGB or RGBA, but the recogniser expects BGR; without the swap red
        // and blue would be exchanged.
        const int code = channels == 3 ? cv::COLOR_RGB2BGR
                       : channels == 4 ? cv::COLOR_RGBA2BGR
                                       : cv::COLOR_GRAY2BGR;
        cv::cvtColor(big, bgr, code);

        std::vector<TextLine> lines = ocr_->recognise(bgr);
        TextLine line;
        // No line or several lines leave the default TextLine in place, so the pass does not pick
        // one of several.
        if (lines.size() == 1) line = std::move(lines.front());

        if (pass > 0) raw += " / ";
        raw += line.text + " (" + two_decimals(line.score) + ")";
        answers[pass] = parse_percent(line.text, line.score);
    }
    Reading reading;
    // The first test is needed because two empty optionals compare equal. 57 and 57 give 57, while
    // 57 and 51, or 57 and nothing, give no value.
    if (answers[0] && answers[0] == answers[1]) reading.value = answers[0];
    reading.raw = std::move(raw);
    return reading;
}

}  // namespace food_water
