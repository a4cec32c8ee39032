/*
 * Builds the argument lists for Tk's dialog commands and turns their string answers into C++
 * values. Both file choosers go through choose(), which adds an option only when the request has a
 * value for it.
 */
#include "tk/dialogs.h"

#include <vector>

#include "tk/interp.h"

namespace tk {

bool TkDialogs::ask_yes_no(const std::string& parent, const std::string& title, const std::string& message) {
    // tk_messageBox answers with the name of the button pressed.
    return interp_
               .call({"tk_messageBox", "-type", "yesno", "-icon", "question", "-parent", parent, "-title", title,
                      "-message", message})
               .str() == "yes";
}

void TkDialogs::show_info(const std::string& parent, const std::string& title, const std::string& message) {
    interp_.call({"tk_messageBox", "-type", "ok", "-icon", "info", "-parent", parent, "-title", title, "-message",
                  message});
}

std::optional<std::filesystem::path> TkDialogs::choose(const char* command, const FileRequest& r, bool save) {
    std::vector<Obj> argv{command, "-parent", r.parent, "-title", r.title};
    if (!r.types.empty()) {
        std::vector<Obj> types;
        // Tk wants each type as a label and a list of patterns, so the one pattern is wrapped in a
        // list of its own.
        for (const auto& [label, pattern] : r.types) types.push_back(Obj::list({label, Obj::list({pattern})}));
        argv.insert(argv.end(), {"-filetypes", Obj::list(types)});
    }
    if (r.initial_dir) argv.insert(argv.end(), {"-initialdir", Obj::path(*r.initial_dir)});
    if (save) {
        if (!r.default_extension.empty()) argv.insert(argv.end(), {"-defaultextension", r.default_extension});
        if (!r.initial_file.empty()) argv.insert(argv.end(), {"-initialfile", r.initial_file});
    }
    const std::string chosen = interp_.call(argv).str();
    // Tk reports a cancelled chooser as an empty string.
    if (chosen.empty()) return std::nullopt;
    // Tcl's text is UTF-8; the u8string makes the path read it so whatever the system's narrow
    // encoding is.
    return std::filesystem::path(std::u8string(chosen.begin(), chosen.end()));
}

std::optional<std::filesystem::path> TkDialogs::open_file(const FileRequest& request) {
    return choose("tk_getOpenFile", request, false);
}

std::optional<std::filesystem::path> TkDialogs::save_file(const FileRequest& request) {
    return choose("tk_getSaveFile", request, true);
}

}  // namespace tk
