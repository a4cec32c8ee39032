#pragma once
// Reading one of the game's on-screen percentages. A reader that cannot tell answers none,
// never a guess: a value counts only when the text is exactly a percentage, the recogniser
// is sure of it, and two enlargements of the picture agree.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "food_water/recogniser.h"

namespace food_water {

// The lowest recogniser score that a percentage is taken at.
inline constexpr double MIN_CONFIDENCE = 0.97;

// The percentage in a recognised text, or none. White space anywhere is ignored (the
// Unicode notion: blanks, tabs, line breaks, no-break and ideographic spaces); what is left
// must be exactly "100%", or one digit and "%", or an ASCII 1-9 followed by a digit and
// "%". The last digit may be any Unicode decimal digit (Thai "๕%" is 5), "05%" and "101%"
// are refused. A confidence below MIN_CONFIDENCE, or NaN, gives none. Never throws; text
// that is not valid UTF-8 gives none.
std::optional<int> parse_percent(std::string_view text, double confidence);

// What a read saw: the value, and the raw text of both passes for display, e.g.
// "54% (0.99) / 54% (0.98)"; a pass that recognised nothing shows as " (0.00)".
struct Reading {
    std::optional<int> value;
    std::string raw;
};

// Owns one recogniser for its whole life; read() keeps no memory between calls. Used by one
// thread only. The real engine is built by open_percent_reader() (onnx_recogniser.h).
class PercentReader {
public:
    explicit PercentReader(std::unique_ptr<Recogniser> ocr);

    // picture: 8-bit RGB (as the screen grab gives it), RGBA (alpha dropped) or grey, of any
    // size. Reads it enlarged x3 then x4 (bicubic, nothing else done to it); the value is the
    // first pass's percentage when the second pass gives the same one. A pass whose engine
    // answer is not exactly one line counts as empty text with score 0. Throws
    // std::invalid_argument for an empty picture or another pixel format, and whatever the
    // recogniser throws.
    Reading read(const cv::Mat& picture);

private:
    std::unique_ptr<Recogniser> ocr_;
};

}  // namespace food_water
