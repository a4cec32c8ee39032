/*
 * Looks through a list of folders for the icon files and hands the first usable one to Tk. apply()
 * tries the .ico first and falls back to the PNG when the .ico is absent or Tk refuses it. A PNG
 * that was set is kept in a map under the window's path, so the picture outlives the call. Errors
 * on the way become a false result.
 */
#include "app_icon/icon.h"

#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "platform/executable.h"
#include "tk/photo.h"

namespace app_icon {
namespace {

// The pictures windows use as icons, by window path: Tk copies the pixels into the window
// manager's property, but a window may ask for its icon again.
std::map<std::string, tk::Photo>& kept_icons() {
    static std::map<std::string, tk::Photo> icons;
    return icons;
}

}  // namespace

std::vector<std::filesystem::path> folders() {
    std::vector<std::filesystem::path> out;
    // weakly_canonical() accepts a path whose last parts do not exist, so a missing build-time
    // folder still gives an entry, in which find() then finds nothing.
    out.push_back(std::filesystem::weakly_canonical(std::filesystem::absolute(PELQ_ICON_DIR)));
    const auto exe = platform::executable_path();
    if (!exe.empty()) out.push_back(exe.parent_path());
    return out;
}

std::optional<std::filesystem::path> find(std::string_view name,
                                          const std::vector<std::filesystem::path>& in) {
    for (const auto& folder : in) {
        // The bytes of `name` are taken as UTF-8, whatever the system's own narrow encoding is.
        auto candidate = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
        // With an error code, a folder that cannot be read counts as not having the file instead
        // of ending the search with an exception.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find(std::string_view name) { return find(name, folders()); }

bool apply(const tk::Widget& window, const std::vector<std::filesystem::path>& in) {
    try {
        if (const auto ico = find(ICON, in)) {
            try {
                // Windows-only option: elsewhere Tk refuses it and the picture is used.
                window.interp().call({"wm", "iconbitmap", window.path(), "-default", tk::Obj::path(*ico)});
                return true;
            } catch (const std::exception&) {
            }
        }
        if (const auto png = find(PHOTO, in)) {
            tk::Photo picture(window.interp(), {"-file", tk::Obj::path(*png)});
            window.interp().call({"wm", "iconphoto", window.path(), "-default", picture.name()});
            // Stored only after Tk has accepted the new picture. A second call for the same window
            // replaces the earlier one.
            kept_icons().insert_or_assign(window.path(), std::move(picture));
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

bool apply(const tk::Widget& window) {
    try {
        // folders() can throw before the other overload has entered its own try block, hence the
        // one here.
        return app_icon::apply(window, folders());
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace app_icon
