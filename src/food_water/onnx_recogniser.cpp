/*
 * Finds and loads a text recognition model, then runs it on one picture at a time. The
 * configuration is located and parsed first, the constructor loads the key list and model and
 * checks that they fit each other, and only then can recognise() be called. recognise() scales the
 * picture into a float tensor, runs the session and passes the class scores with the key list to
 * ctc_greedy_decode. Config, session, names and input buffer live in one Engine per recogniser,
 * while the runtime environment is shared by the whole process. Setup problems raise
 * RecogniserError, and open_percent_reader chains all the steps.
 */
#include "food_water/onnx_recogniser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <onnxruntime_cxx_api.h>
#include <opencv2/imgproc.hpp>

#include "core/files.h"
#include "platform/executable.h"
#include "core/json_text.h"
#include "food_water/ctc_decode.h"

namespace food_water {
namespace fs = std::filesystem;
namespace {

constexpr const char* CONFIG_NAME = "recogniser.json";

fs::path executable_folder() { return platform::executable_path().parent_path(); }

// A missing member gives the fallback, but a present one must be an integer within lo..hi: for
// 8..256, both 48.0 and 300 throw. The range is compared as long long before narrowing, so a huge
// number cannot wrap into range.
int int_field(const core::Json& doc, const char* name, int fallback, int lo, int hi,
              const fs::path& file) {
    if (!doc.contains(name)) return fallback;
    const auto& v = doc[name];
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        throw RecogniserError("text recogniser: \"" + std::string(name) + "\" in " +
                              core::path_utf8(file) + " must be a whole number from " +
                              std::to_string(lo) + " to " + std::to_string(hi));
    return v.get<int>();
}

fs::path path_field(const core::Json& doc, const char* name, const fs::path& file) {
    if (!doc.contains(name) || !doc[name].is_string() || doc[name].get<std::string>().empty())
        throw RecogniserError("text recogniser: " + core::path_utf8(file) + " names no \"" + name + "\"");
    const auto& text = doc[name].get_ref<const std::string&>();
    // Going through char8_t makes the path read the bytes as UTF-8 whatever the system's narrow
    // encoding is. An absolute path in the file replaces the folder instead of being joined to it.
    return file.parent_path() /
           fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// One key per line, and the line's position is its index, so an empty line in the middle is kept
// as an empty key; dropping it would shift all later keys.
std::vector<std::string> load_keys(const fs::path& file) {
    auto bytes = core::read_file(file);
    if (!bytes) throw RecogniserError("text recogniser: key list not found: " + core::path_utf8(file));
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < bytes->size()) {
        size_t end = bytes->find('\n', start);
        // The last line may lack a line end. If the file does end in one, start reaches the size
        // and no extra key is added.
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        // Line ends are not part of a key; a key that is a blank stays.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        keys.push_back(std::move(line));
        start = end + 1;
    }
    if (keys.empty()) throw RecogniserError("text recogniser: key list is empty: " + core::path_utf8(file));
    return keys;
}

// One environment per process, never destroyed: the read worker may still be inside a
// session when the process exits, and a session must not outlive its environment.
Ort::Env& environment() {
    static Ort::Env* env = new Ort::Env(ORT_LOGGING_LEVEL_WARNING, "pelq-ocr");
    return *env;
}

}  // namespace

RecogniserConfig load_recogniser_config(const fs::path& file) {
    auto bytes = core::read_file(file);
    if (!bytes) throw RecogniserError("text recogniser: configuration not found: " + core::path_utf8(file));
    // The false argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is reported below with the file's name.
    core::Json doc = core::Json::parse(*bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw RecogniserError("text recogniser: configuration is not a JSON object: " +
                              core::path_utf8(file));
    // Starts from the struct's defaults, which serve as the fallbacks for the optional numbers;
    // only the two paths must be present.
    RecogniserConfig config;
    config.model = path_field(doc, "model", file);
    config.keys = path_field(doc, "keys", file);
    config.input_height = int_field(doc, "input_height", config.input_height, 8, 256, file);
    config.min_input_width = int_field(doc, "min_input_width", config.min_input_width, 8, 4096, file);
    config.intra_op_threads = int_field(doc, "intra_op_threads", config.intra_op_threads, 1, 64, file);
    config.inter_op_threads = int_field(doc, "inter_op_threads", config.inter_op_threads, 1, 64, file);
    return config;
}

std::vector<fs::path> recogniser_config_candidates() {
    std::vector<fs::path> out;
    fs::path exe = executable_folder();
    // An empty executable folder adds no candidate, since the joined path would otherwise be
    // relative to the working directory.
    if (!exe.empty()) out.push_back(exe / "ocr" / CONFIG_NAME);
#ifdef PELQ_OCR_STAGE
    out.push_back(fs::path(PELQ_OCR_STAGE) / CONFIG_NAME);
#endif
    return out;
}

fs::path find_recogniser_config() {
    std::string looked;
    for (const auto& candidate : recogniser_config_candidates()) {
        // With an error code the test does not throw on a file system error, so an unreadable
        // place counts as absent and the search goes on.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
        looked += (looked.empty() ? "" : ", ") + core::path_utf8(candidate);
    }
    throw RecogniserError("text recogniser: no " + std::string(CONFIG_NAME) + " found (looked at " +
                          looked + ")");
}

// Keeps the runtime's types out of the header. The shared input buffer means two threads must not
// call recognise() on the same object at once.
struct OnnxRecogniser::Engine {
    RecogniserConfig config;
    std::vector<std::string> keys;
    Ort::Session session{nullptr};
    std::string input_name;
    std::string output_name;
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    std::vector<float> input;  // reused between calls
};

// Checks run from cheap to costly: model file present, key list, session, then the model's shape
// against the configuration. A throw at any point leaves no object behind, and engine_ frees what
// was loaded.
OnnxRecogniser::OnnxRecogniser(const RecogniserConfig& config) : engine_(std::make_unique<Engine>()) {
    Engine& e = *engine_;
    e.config = config;
    std::error_code ec;
    if (!fs::is_regular_file(config.model, ec))
        throw RecogniserError("text recogniser: model not found: " + core::path_utf8(config.model));
    e.keys = load_keys(config.keys);
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(config.intra_op_threads);
        options.SetInterOpNumThreads(config.inter_op_threads);
        options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        e.session = Ort::Session(environment(), config.model.c_str(), options);
    } catch (const Ort::Exception& error) {
        throw RecogniserError("text recogniser: cannot load " + core::path_utf8(config.model) + ": " +
                              error.what());
    }
    if (e.session.GetInputCount() != 1 || e.session.GetOutputCount() != 1)
        throw RecogniserError("text recogniser: " + core::path_utf8(config.model) +
                              " is not a one-input, one-output recognition model");
    Ort::AllocatorWithDefaultOptions allocator;
    // The returned name is freed at the end of the statement, so it is copied into a string that
    // lives as long as the session.
    e.input_name = e.session.GetInputNameAllocated(0, allocator).get();
    e.output_name = e.session.GetOutputNameAllocated(0, allocator).get();

    auto in_shape = e.session.GetInputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
    auto out_shape = e.session.GetOutputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
    // A negative dimension is one the model leaves open, so it fits any value; a fixed one must
    // match exactly.
    const bool input_fits = in_shape.size() == 4 && (in_shape[1] == 3 || in_shape[1] < 0) &&
                            (in_shape[2] == config.input_height || in_shape[2] < 0);
    // The model needs two more classes than there are keys: a list of 95 keys fits 97 classes. A
    // mismatch would pair scores with the wrong characters.
    const bool output_fits =
        out_shape.size() == 3 &&
        (out_shape[2] < 0 || out_shape[2] == static_cast<int64_t>(e.keys.size() + 2));
    if (!input_fits || !output_fits)
        throw RecogniserError("text recogniser: " + core::path_utf8(config.model) +
                              " does not fit the configuration (input height " +
                              std::to_string(config.input_height) + ", " +
                              std::to_string(e.keys.size()) + " keys)");
}

// Defined here because unique_ptr can delete Engine only where the type is complete.
OnnxRecogniser::~OnnxRecogniser() = default;

std::vector<TextLine> OnnxRecogniser::recognise(const cv::Mat& bgr) {
    if (bgr.empty() || bgr.type() != CV_8UC3)
        throw std::invalid_argument("text recogniser: the picture must be 8-bit BGR");
    Engine& e = *engine_;
    const int height = e.config.input_height;

    // Height fixed, aspect kept; lines narrower than the model's least width are padded on
    // the right, or it invents characters in the empty room.
    const double ratio = static_cast<double>(bgr.cols) / bgr.rows;
    // The tensor is as wide as the larger of the least width and the scaled line. At height 48 and
    // least width 320, a 200x50 picture has ratio 4, so the tensor is 320 wide, the picture takes
    // 192 columns and 128 are padding.
    const double max_ratio = std::max(static_cast<double>(e.config.min_input_width) / height, ratio);
    const int width = static_cast<int>(height * max_ratio);
    const double wanted = std::ceil(height * ratio);
    // width is cut down while wanted is rounded up, so wanted can be one larger. A 1000x47 picture
    // at height 48 gives 1021 and 1022; without the cap the copy below would run past its row.
    const int resized_width = wanted > width ? width : std::max(1, static_cast<int>(wanted));

    cv::Mat resized;
    cv::resize(bgr, resized, cv::Size(resized_width, height), 0, 0, cv::INTER_LINEAR);

    // CHW, each channel scaled to [-1, 1]; the padding is 0.
    const size_t plane = static_cast<size_t>(height) * width;
    // Refills the whole buffer with zeros, so pixels of an earlier, wider line cannot remain in
    // the padding.
    e.input.assign(3 * plane, 0.0f);
    for (int y = 0; y < height; ++y) {
        const auto* row = resized.ptr<cv::Vec3b>(y);
        for (int x = 0; x < resized_width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Byte 0 becomes -1 and 255 becomes 1, so the zero padding stands for a middle
                // grey.
                float v = row[x][c] / 255.0f;
                v -= 0.5f;
                v /= 0.5f;
                // Channels lie in separate planes one after another, in the picture's own blue,
                // green, red order.
                e.input[c * plane + static_cast<size_t>(y) * width + x] = v;
            }
    }
    const std::array<int64_t, 4> shape = {1, 3, height, width};
    // The tensor borrows e.input without copying it, so the buffer must not be resized or refilled
    // until Run returns.
    Ort::Value input = Ort::Value::CreateTensor<float>(e.memory, e.input.data(), e.input.size(),
                                                       shape.data(), shape.size());
    const char* in_names[] = {e.input_name.c_str()};
    const char* out_names[] = {e.output_name.c_str()};
    auto outputs = e.session.Run(Ort::RunOptions{nullptr}, in_names, &input, 1, out_names, 1);

    auto out_shape = outputs[0].GetTensorTypeAndShapeInfo().GetShape();
    // One picture went in, so the result must be 1 x steps x classes. The counts are checked
    // before the casts to size_t, where a negative value would become huge.
    if (out_shape.size() != 3 || out_shape[0] != 1 || out_shape[1] < 0 || out_shape[2] <= 0)
        throw std::runtime_error("text recogniser: unexpected output shape");
    // The scores belong to `outputs`, so they are decoded before it goes out of scope.
    const float* probs = outputs[0].GetTensorData<float>();
    return {ctc_greedy_decode(probs, static_cast<size_t>(out_shape[1]),
                              static_cast<size_t>(out_shape[2]), e.keys)};
}

PercentReader open_percent_reader() {
    return PercentReader(
        std::make_unique<OnnxRecogniser>(load_recogniser_config(find_recogniser_config())));
}

}  // namespace food_water
