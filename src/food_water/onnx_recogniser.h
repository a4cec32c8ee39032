#pragma once
// The real text recogniser: a PP-OCR recognition model run by ONNX Runtime on the CPU,
// recognition only (the whole picture is one line of text; no detection, no angle step).
//
// Where its files lie. The recogniser reads a small JSON configuration file that names the
// model and its key list by paths relative to the file itself, the input height, the least
// input width and the thread counts. It is looked for, first found wins, at
//   1. <folder of the running executable>/ocr/recogniser.json: the release layout, with
//      the model and key list shipped beside it;
//   2. <build folder>/ocr/recogniser.json: a development build stages the committed
//      configuration there at configure time, with links to the model and key list that
//      scripts/fetch-ocr put into the fetch cache.
// Nothing is loaded before the first reader is built; a missing or damaged file is a
// RecogniserError naming the file, raised then.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "food_water/percent.h"
#include "food_water/recogniser.h"

namespace food_water {

class RecogniserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RecogniserConfig {
    std::filesystem::path model;  // resolved against the configuration file's folder
    std::filesystem::path keys;
    int input_height = 48;
    int min_input_width = 320;  // narrower lines are padded on the right to this width
    int intra_op_threads = 1;
    int inter_op_threads = 1;
};

// Reads and checks a configuration file. Throws RecogniserError.
RecogniserConfig load_recogniser_config(const std::filesystem::path& file);

// The places looked at, in order (see above).
std::vector<std::filesystem::path> recogniser_config_candidates();

// The first candidate that exists. Throws RecogniserError listing where it looked.
std::filesystem::path find_recogniser_config();

class OnnxRecogniser final : public Recogniser {
public:
    // Loads the key list and the model. Throws RecogniserError when a file is missing or
    // does not fit (the key list must match the model's classes).
    explicit OnnxRecogniser(const RecogniserConfig& config);
    ~OnnxRecogniser() override;
    OnnxRecogniser(const OnnxRecogniser&) = delete;
    OnnxRecogniser& operator=(const OnnxRecogniser&) = delete;

    // Always one line. Throws std::invalid_argument for a picture that is not 8-bit BGR,
    // and what the runtime throws (a std::exception).
    std::vector<TextLine> recognise(const cv::Mat& bgr) override;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

// A reader over the real engine found by find_recogniser_config(); this is where the model
// is loaded. Throws RecogniserError.
PercentReader open_percent_reader();

}  // namespace food_water
