#pragma once
// A recogniser that answers from a script, for tests of everything above the engine. It
// keeps a copy of every picture it was handed, so a test can check what the reader fed it.
#include <deque>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

#include "food_water/recogniser.h"

namespace food_water {

class ScriptedRecogniser final : public Recogniser {
public:
    // One scripted answer: the lines to return, or an error to throw.
    using Answer = std::variant<std::vector<TextLine>, std::exception_ptr>;

    // What the script and the record are kept in; shared so a test can still look after
    // handing the recogniser to a reader that owns it.
    struct State {
        std::deque<Answer> answers;
        std::vector<cv::Mat> seen;
    };

    ScriptedRecogniser() : state_(std::make_shared<State>()) {}

    // Answers are used in order; when the script runs out, recognise() throws
    // std::logic_error so a test that asks for more passes than it scripted fails loudly.
    ScriptedRecogniser& then(std::vector<TextLine> lines);
    ScriptedRecogniser& then_line(std::string text, double score);
    ScriptedRecogniser& then_throw(std::exception_ptr error);

    std::shared_ptr<State> state() const { return state_; }

    std::vector<TextLine> recognise(const cv::Mat& bgr) override;

private:
    std::shared_ptr<State> state_;
};

}  // namespace food_water
