/*
 * Looks up functions of shell32, user32, shcore and dwmapi at run time, so a system without one of
 * them gives a false answer or a fallback. DPI awareness and the dark title bar come as pairs of
 * overloads: one supplies the real Windows calls as function objects, the other decides the order
 * of attempts and what counts as success. The decisions can therefore run without touching
 * Windows.
 */
#include "platform/win32/process_setup.h"

#include "platform/win32/handle.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

constexpr int DWMWA_DARK_TITLE_BAR = 20;
constexpr int DWMWA_DARK_TITLE_BAR_OLD = 19;
// RDW_ERASE and RDW_FRAME work only together with RDW_INVALIDATE, so keep that flag if this set
// changes.
constexpr UINT REPAINT_ALL = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME;

}  // namespace

bool set_app_user_model_id(const std::string& id) {
    using SetIdFn = HRESULT(WINAPI*)(PCWSTR);
    const auto set_id = optional_function<SetIdFn>(system_library(L"shell32.dll"),
                                                   "SetCurrentProcessExplicitAppUserModelID");
    if (set_id == nullptr) return false;
    try {
        return SUCCEEDED(set_id(widen(id).c_str()));
    } catch (const std::invalid_argument&) {
        // widen throws for an id that is not UTF-8; it becomes a plain false because the header
        // promises that nothing here throws.
        return false;
    }
}

bool drop_current_dir_from_library_path() { return ::SetDllDirectoryW(L"") != 0; }

bool make_dpi_aware(const DpiCalls& calls) {
    // An empty std::function would throw when called, so both members are tested first and an
    // unset one counts as a call that cannot be made.
    if (calls.per_monitor_v2) {
        const std::optional<bool> done = calls.per_monitor_v2();
        // A missing function (none) and a refusal (false) both go on to the older call.
        if (done.has_value() && *done) return true;
    }
    // Only a call that cannot be made counts as failure here: an error code (for example
    // "already set") still leaves the process aware.
    return calls.per_monitor && calls.per_monitor();
}

bool make_dpi_aware() {
    DpiCalls calls;
    calls.per_monitor_v2 = []() -> std::optional<bool> {
        using SetContextFn = BOOL(WINAPI*)(HANDLE);
        const auto set_context = optional_function<SetContextFn>(
            system_library(L"user32.dll"), "SetProcessDpiAwarenessContext");
        if (set_context == nullptr) return std::nullopt;
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        return set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) != 0;
    };
    calls.per_monitor = []() {
        using SetAwarenessFn = HRESULT(WINAPI*)(int);
        const auto set_awareness =
            optional_function<SetAwarenessFn>(system_library(L"shcore.dll"), "SetProcessDpiAwareness");
        if (set_awareness == nullptr) return false;
        set_awareness(2);  // PROCESS_PER_MONITOR_DPI_AWARE
        return true;
    };
    return make_dpi_aware(calls);
}

bool set_dark_title_bar(const DwmAttribute& set_attribute, bool dark) {
    const int value = dark ? 1 : 0;
    // The newer number goes first. If 20 answers an error and 19 answers 0, the result is true; if
    // both answer errors, it is false.
    for (int attribute : {DWMWA_DARK_TITLE_BAR, DWMWA_DARK_TITLE_BAR_OLD}) {
        const std::optional<long> hr = set_attribute(attribute, value);
        // None means that the function itself is missing, so trying the other number would be
        // pointless.
        if (!hr.has_value()) return false;
        if (*hr == 0) return true;
    }
    return false;
}

bool set_dark_title_bar(WindowId frame, bool dark) {
    using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    // Looked up once, at the first call; a null result is kept too.
    static const auto set_attr =
        optional_function<SetAttributeFn>(system_library(L"dwmapi.dll"), "DwmSetWindowAttribute");
    if (set_attr == nullptr || frame == NO_WINDOW) return false;
    HWND h = hwnd_of(frame);
    return set_dark_title_bar(
        [&](int attribute, int value) -> std::optional<long> {
            // The attribute is read through a pointer along with its size, so the int is first
            // copied into a real BOOL.
            const BOOL flag = value;
            return static_cast<long>(set_attr(h, static_cast<DWORD>(attribute), &flag, sizeof flag));
        },
        dark);
}

bool set_redraw(WindowId window, bool on) {
    HWND h = hwnd_of(window);
    if (window == NO_WINDOW || !::IsWindow(h)) return false;
    ::SendMessageW(h, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Must follow the message: while redraw is off the window does not paint, and what changed in
    // the meantime needs this repaint to show.
    if (on) ::RedrawWindow(h, nullptr, nullptr, REPAINT_ALL);
    return true;
}

}  // namespace platform::win32
