#pragma once
// Dialogs with scripted answers, for tests: each question takes the next queued answer and
// is recorded. A question with no answer queued throws std::logic_error, so a test that
// did not expect it fails.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tk/dialogs.h"

namespace tk {

class FakeDialogs final : public Dialogs {
public:
    enum class Kind { YesNo, Info, Open, Save };
    struct Asked {
        Kind kind;
        std::string parent;
        std::string title;
        std::string message;  // question boxes
        FileRequest request;  // file dialogs
    };

    void answer_yes_no(bool yes) { yes_no_.push_back(yes); }
    // none = the user cancels.
    void answer_file(std::optional<std::filesystem::path> path) { files_.push_back(std::move(path)); }

    const std::vector<Asked>& asked() const { return asked_; }
    bool all_answered() const { return yes_no_.empty() && files_.empty(); }

    bool ask_yes_no(const std::string& parent, const std::string& title, const std::string& message) override;
    void show_info(const std::string& parent, const std::string& title, const std::string& message) override;
    std::optional<std::filesystem::path> open_file(const FileRequest& request) override;
    std::optional<std::filesystem::path> save_file(const FileRequest& request) override;

private:
    std::optional<std::filesystem::path> next_file(Kind kind, const FileRequest& request);
    std::deque<bool> yes_no_;
    std::deque<std::optional<std::filesystem::path>> files_;
    std::vector<Asked> asked_;
};

}  // namespace tk
