/*
 * Sets up the state the other methods rely on, and hands process and file work to the posix
 * helpers. The constructor opens the display first, since the extension checks, atoms and keycodes
 * all need it. XTest and Shape are required and their absence throws; Composite and Damage are
 * optional and only decide how overlays are drawn.
 */
#include "platform/x11/x11_platform.h"

#include "platform/x11/impl.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "platform/posix/fault_handler.h"
#include "platform/posix/process.h"

namespace platform::x11 {

// The pool is emptied here because members are otherwise destroyed only after this body, when the
// main display is already closed. The null check covers open_display throwing in the constructor,
// when impl_ already exists.
X11Platform::Impl::~Impl() {
    grab_pool.clear();
    if (dpy != nullptr) close_display(dpy);
}

X11Platform::X11Platform(const std::string& display_name) : impl_(std::make_unique<Impl>()) {
    impl_->name = display_name;
    impl_->dpy = open_display(display_name);
    Display* d = impl_->dpy;
    // The XCB view of the same connection, owned by the Display, so it is not closed separately.
    impl_->xc = XGetXCBConnection(d);
    impl_->root = DefaultRootWindow(d);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        throw Error("the X server has no XTest extension");
    }
    if (!XShapeQueryExtension(d, &event_base, &error_base)) {
        throw Error("the X server has no Shape extension");
    }
    // Goes in as the version asked for and comes back as the server's: 0.4 passes by its minor
    // number, 1.0 by its major, 0.1 fails. Without Composite, mirror_overlay gives up and
    // place_overlay cuts the colour key out of the window itself.
    int composite_major = 0, composite_minor = 2;
    impl_->composite = XCompositeQueryExtension(d, &event_base, &error_base) &&
                       XCompositeQueryVersion(d, &composite_major, &composite_minor) &&
                       (composite_major > 0 || composite_minor >= 2);  // NameWindowPixmap
    int damage_error = 0;
    // pump() adds XDamageNotify to this base to recognise damage events; mirror_overlay takes a
    // negative value to mean there is no Damage extension.
    if (XDamageQueryExtension(d, &event_base, &damage_error)) impl_->damage_event = event_base;
    // False creates an atom the server does not know yet, so these work even before a window
    // manager has used the names.
    impl_->net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    impl_->net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    impl_->wm_state = XInternAtom(d, "WM_STATE", False);
    impl_->net_wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    impl_->net_wm_state_hidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    impl_->net_wm_state_above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    impl_->net_wm_state_skip_taskbar = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
    impl_->net_wm_state_skip_pager = XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False);
    const std::pair<VirtualKey, KeySym> keys[] = {
        {VirtualKey::F9, XK_F9},
        {VirtualKey::F10, XK_F10},
        {VirtualKey::F11, XK_F11},
        {VirtualKey::LeftCtrl, XK_Control_L},
        {VirtualKey::RightCtrl, XK_Control_R},
    };
    // A keysym that no key produces is stored as keycode 0, which keys_down skips.
    for (const auto& [vk, sym] : keys) impl_->hotkeys[vk] = XKeysymToKeycode(d, sym);
}

X11Platform::~X11Platform() = default;

// --- process set-up: nothing of it exists under X11 ----------------------------------------------

bool X11Platform::set_app_user_model_id(const std::string&) { return false; }
bool X11Platform::drop_current_dir_from_library_path() { return false; }
bool X11Platform::make_dpi_aware() { return false; }
bool X11Platform::set_dark_title_bar(WindowId, bool) { return false; }
bool X11Platform::set_redraw(WindowId, bool) { return false; }

bool X11Platform::install_fault_handler(int fd) { return posix::install_fault_handler(fd); }
int X11Platform::open_append(const std::filesystem::path& path) { return posix::open_append(path); }

ProcessResult X11Platform::run_process(const std::vector<std::string>& argv, double timeout_seconds) {
    return posix::run_process(argv, timeout_seconds);
}

ProcessResult X11Platform::run_process_in(const std::filesystem::path& folder,
                                          const std::vector<std::string>& argv, double timeout_seconds) {
    return posix::run_process(argv, timeout_seconds, folder);
}

void X11Platform::start_process(const std::filesystem::path& folder, const std::vector<std::string>& argv) {
    posix::start_process(argv, folder);
}

}  // namespace platform::x11

namespace platform {

// An Error from the constructor passes straight to the caller, so a platform that is returned has
// its display open.
std::unique_ptr<Platform> make_platform() { return std::make_unique<x11::X11Platform>(); }

}  // namespace platform
