#pragma once
// The text recogniser behind the percentage reader: one picture in, the lines of text it
// saw out. The real engine (onnx_recogniser.h) reads the whole picture as one line and so
// always answers exactly one line; other answers are possible from fakes, and the reader
// treats them as "no text".
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace food_water {

struct TextLine {
    std::string text;  // UTF-8, white space included as recognised
    double score = 0;  // 0..1; 0 when nothing was recognised
};

class Recogniser {
public:
    virtual ~Recogniser() = default;
    // bgr: 8-bit, 3 channels, blue-green-red. Throws on a picture it cannot take or when
    // the engine fails. Used by one thread at a time.
    virtual std::vector<TextLine> recognise(const cv::Mat& bgr) = 0;
};

}  // namespace food_water
