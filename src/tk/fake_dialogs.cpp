/*
 * Answers dialogs from queues filled beforehand and records each request. Yes/no answers have
 * their own queue, while open and save dialogs share one, so their answers must be queued in the
 * order the dialogs appear.
 */
#include "tk/fake_dialogs.h"

#include <stdexcept>

namespace tk {

bool FakeDialogs::ask_yes_no(const std::string& parent, const std::string& title, const std::string& message) {
    // Recorded before the queue is checked, so an unexpected question shows up in asked() too.
    asked_.push_back({Kind::YesNo, parent, title, message, {}});
    if (yes_no_.empty()) throw std::logic_error("unexpected yes/no question: " + title);
    const bool yes = yes_no_.front();
    yes_no_.pop_front();
    return yes;
}

void FakeDialogs::show_info(const std::string& parent, const std::string& title, const std::string& message) {
    asked_.push_back({Kind::Info, parent, title, message, {}});
}

std::optional<std::filesystem::path> FakeDialogs::next_file(Kind kind, const FileRequest& request) {
    asked_.push_back({kind, request.parent, request.title, {}, request});
    if (files_.empty()) throw std::logic_error("unexpected file dialog: " + request.title);
    // A queued none is a real answer, a cancel; only an empty queue is an error.
    auto path = files_.front();
    files_.pop_front();
    return path;
}

std::optional<std::filesystem::path> FakeDialogs::open_file(const FileRequest& request) {
    return next_file(Kind::Open, request);
}

std::optional<std::filesystem::path> FakeDialogs::save_file(const FileRequest& request) {
    return next_file(Kind::Save, request);
}

}  // namespace tk
