#pragma once
// The modal questions and file choosers the program asks, behind one interface so the
// tabs can be tested with scripted answers (tk/fake_dialogs.h).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tk {

class Interp;

struct FileRequest {
    std::string parent = ".";  // the window that owns the dialog
    std::string title;
    // (label, pattern) in the order shown, e.g. {"ทุกไฟล์", "*.*"}.
    std::vector<std::pair<std::string, std::string>> types;
    std::string default_extension;  // ".json"; save dialog only
    std::string initial_file;       // save dialog only
    std::optional<std::filesystem::path> initial_dir;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The yes/no question box; true for yes.
    virtual bool ask_yes_no(const std::string& parent, const std::string& title, const std::string& message) = 0;
    // The information box with one OK button.
    virtual void show_info(const std::string& parent, const std::string& title, const std::string& message) = 0;
    // The chosen file, or none when the user cancels.
    virtual std::optional<std::filesystem::path> open_file(const FileRequest& request) = 0;
    virtual std::optional<std::filesystem::path> save_file(const FileRequest& request) = 0;
};

// Tk's own boxes: tk_messageBox, tk_getOpenFile, tk_getSaveFile. Each runs a nested event
// loop until answered, so timers keep running meanwhile.
class TkDialogs final : public Dialogs {
public:
    explicit TkDialogs(Interp& interp) : interp_(interp) {}
    bool ask_yes_no(const std::string& parent, const std::string& title, const std::string& message) override;
    void show_info(const std::string& parent, const std::string& title, const std::string& message) override;
    std::optional<std::filesystem::path> open_file(const FileRequest& request) override;
    std::optional<std::filesystem::path> save_file(const FileRequest& request) override;

private:
    std::optional<std::filesystem::path> choose(const char* command, const FileRequest& request, bool save);
    Interp& interp_;
};

}  // namespace tk
