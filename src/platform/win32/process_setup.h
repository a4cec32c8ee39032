#pragma once
// Process-wide set-up calls and the two window look calls (title bar, redraw switch). Each
// answers whether it did anything; none throws.
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform::win32 {

// shell32 SetCurrentProcessExplicitAppUserModelID, when the shell offers it.
bool set_app_user_model_id(const std::string& id);
// SetDllDirectoryW(L"").
bool drop_current_dir_from_library_path();

// The two DPI calls as the choice between them sees them: none when the system lacks the
// function, else its result (a BOOL for the newer call; the older call's HRESULT is not read).
struct DpiCalls {
    std::function<std::optional<bool>()> per_monitor_v2;  // SetProcessDpiAwarenessContext(-4)
    std::function<bool()> per_monitor;                    // shcore SetProcessDpiAwareness(2);
                                                          // false when it cannot be called
};
bool make_dpi_aware(const DpiCalls& calls);
bool make_dpi_aware();

// DwmSetWindowAttribute with attribute 20, then 19 for older Windows 10 builds; none when
// dwmapi cannot be called, else the HRESULT.
using DwmAttribute = std::function<std::optional<long>(int attribute, int value)>;
bool set_dark_title_bar(const DwmAttribute& set_attribute, bool dark);
bool set_dark_title_bar(WindowId frame, bool dark);

// WM_SETREDRAW through SendMessageW; switching on also repaints the window, its frame and every
// child (RedrawWindow with RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME). False
// for a window that is gone.
bool set_redraw(WindowId window, bool on);

}  // namespace platform::win32
