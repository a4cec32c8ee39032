/*
 * Plays back queued answers in order, one for each recognise() call, and records the pictures it
 * was given.
 */
#include "food_water/scripted_recogniser.h"

#include <stdexcept>
#include <utility>

namespace food_water {

ScriptedRecogniser& ScriptedRecogniser::then(std::vector<TextLine> lines) {
    state_->answers.emplace_back(std::move(lines));
    return *this;
}

ScriptedRecogniser& ScriptedRecogniser::then_line(std::string text, double score) {
    return then({TextLine{std::move(text), score}});
}

ScriptedRecogniser& ScriptedRecogniser::then_throw(std::exception_ptr error) {
    state_->answers.emplace_back(std::move(error));
    return *this;
}

std::vector<TextLine> ScriptedRecogniser::recognise(const cv::Mat& bgr) {
    // Cloned because a plain cv::Mat copy shares its pixels with the caller. Recorded first, so a
    // call that finds no answer left is seen too.
    state_->seen.push_back(bgr.clone());
    if (state_->answers.empty()) throw std::logic_error("scripted recogniser: no answer left");
    Answer next = std::move(state_->answers.front());
    // Popped before a scripted error is thrown, so the next call moves on to the following answer.
    state_->answers.pop_front();
    if (auto* error = std::get_if<std::exception_ptr>(&next)) std::rethrow_exception(*error);
    return std::get<std::vector<TextLine>>(std::move(next));
}

}  // namespace food_water
