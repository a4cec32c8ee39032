#pragma once
// The program icon: finds the icon files and gives a window its icon, which top-level
// windows made later inherit. A missing or unusable icon never stops the program.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tk/widget.h"

namespace app_icon {

inline constexpr char ICON[] = "pelq.ico";        // the Windows icon file
inline constexpr char PHOTO[] = "pelq_icon.png";  // the picture icon, also the header logo

// Where the icon files are looked for, in order: the icon folder fixed when the program was
// built (the source tree's assets/), then the running executable's folder when it can be
// worked out. Built anew at every call; both may name the same folder.
std::vector<std::filesystem::path> folders();

// The first existing regular file of that name in `in` (a directory of that name does not
// count), or none. Searches again at every call.
std::optional<std::filesystem::path> find(std::string_view name,
                                          const std::vector<std::filesystem::path>& in);
std::optional<std::filesystem::path> find(std::string_view name);

// Gives `window` the icon: the .ico as the default icon of it and every later top-level,
// else the PNG as its default icon photo (kept alive for as long as the window lives).
// True when an icon was set. Never throws. GUI thread.
bool apply(const tk::Widget& window, const std::vector<std::filesystem::path>& in);
bool apply(const tk::Widget& window);

}  // namespace app_icon
