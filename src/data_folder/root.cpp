#include "data_folder/root.h"

#include <optional>
#include <string>

#include "core/files.h"

namespace data_folder {
namespace {

std::filesystem::path& root_slot() {
    static std::filesystem::path r;
    return r;
}

}  // namespace

std::filesystem::path resolve_root(const platform::Env& env) {
    auto set = [&](const char* name) -> std::optional<std::string> {
        auto v = env(name);
        if (v && !v->empty()) return v;
        return std::nullopt;
    };
    // The values are UTF-8 text.
    std::filesystem::path base;
    if (auto v = set("LOCALAPPDATA")) {
        base = core::utf8_path(*v);
    } else if (auto x = set("XDG_DATA_HOME")) {
        base = core::utf8_path(*x);
    } else if (auto h = set("HOME")) {
        base = core::utf8_path(*h) / ".local" / "share";
    } else if (auto p = set("USERPROFILE")) {
        base = core::utf8_path(*p);
    } else {
        base = ".";
    }
    return base / PROGRAM_FOLDER;
}

void init_root(const std::filesystem::path& r) {
    std::filesystem::create_directories(r);
    root_slot() = r;
}

const std::filesystem::path& root() { return root_slot(); }

}  // namespace data_folder
