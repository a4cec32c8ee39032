// Foreground window, owning process, client rectangle, DPI, pointer and the window under it.
#include <gtest/gtest.h>

#include "platform/win32/handle.h"
#include "platform/win32/overlay.h"
#include "platform/win32/text.h"
#include "platform/win32/window_info.h"
#include "test_window.h"

namespace pw = platform::win32;
using platform::NO_WINDOW;
using platform::Rect;
using pelq_test::pump_until;
using pelq_test::TestWindow;

namespace {

TEST(WindowInfo, ForegroundWindowIsTheOneBroughtToFront) {
    TestWindow first{Rect{100, 100, 300, 200}};
    TestWindow second{Rect{500, 100, 300, 200}};
    // Going back to `first` shows that a window which has already been in front and lost its place
    // is reported again.
    for (TestWindow* w : {&first, &second, &first}) {
        ASSERT_TRUE(w->bring_to_front());
        EXPECT_EQ(pw::foreground_window(), w->id());
    }
}

TEST(WindowInfo, OwnWindowsTellThisProcess) {
    TestWindow window{Rect{100, 100, 300, 200}};
    EXPECT_EQ(pw::own_pid(), ::GetCurrentProcessId());
    EXPECT_EQ(pw::window_pid(window.id()), pw::own_pid());
    EXPECT_EQ(pw::window_pid(NO_WINDOW), 0u);
}

// A window of another process, started here and ended when the test is done.
class OtherProcessWindow {
public:
    // The child writes its window handle as a decimal number to file_. If none arrives within 60
    // s, `id` stays NO_WINDOW and the test has to check for that.
    OtherProcessWindow(int x, int y) {
        // The quotes hold the paths together, since the temporary folder's name contains spaces.
        // CreateProcessW may write into the command line, hence a string of its own and data().
        std::wstring line = L"\"" + pw::widen(pelq_test::self_path()) + L"\" --child-window \"" + file_ + L"\" " +
                            std::to_wstring(x) + L" " + std::to_wstring(y);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child_)) {
            throw std::runtime_error("cannot start the other process");
        }
        std::string text;
        pump_until([&] {
            text = pelq_test::read_utf8_file(file_);
            return !text.empty();
        }, 60);
        if (!text.empty()) id = std::stoull(text);
    }
    // TerminateProcess returns before the process is gone. Waiting for the end lets its files be
    // closed before dir_, destroyed after this body, deletes them.
    ~OtherProcessWindow() {
        ::TerminateProcess(child_.hProcess, 0);
        ::WaitForSingleObject(child_.hProcess, 10000);
        ::CloseHandle(child_.hProcess);
        ::CloseHandle(child_.hThread);
    }
    DWORD pid() const { return child_.dwProcessId; }
    platform::WindowId id = NO_WINDOW;

private:
    // Must stay declared before file_, whose initialiser asks it for a path.
    pelq_test::TempFolder dir_;
    std::wstring file_ = dir_.file(L"hwnd.txt");
    PROCESS_INFORMATION child_{};
};

TEST(WindowInfo, WindowOfAnotherProcessTellsThatProcess) {
    OtherProcessWindow other{700, 300};
    ASSERT_NE(other.id, NO_WINDOW) << "the other process showed no window";
    EXPECT_EQ(pw::window_pid(other.id), other.pid());
    EXPECT_NE(pw::window_pid(other.id), pw::own_pid());
    EXPECT_TRUE(pw::window_exists(other.id));
    EXPECT_EQ(pw::client_rect(other.id), (Rect{700, 300, 300, 200}));
    // The point (750, 350) lies inside the other window, which covers x 700 to 999 and y 300 to
    // 499. The check is repeated because another process decides when its window is up.
    EXPECT_TRUE(pump_until([&] { return pw::window_at({750, 350}) == other.id; }));
    EXPECT_EQ(pw::window_pid(pw::window_at({750, 350})), other.pid());
}

TEST(WindowInfo, ClientRectIsTheClientAreaOnScreen) {
    // The last case has odd numbers throughout, so rounding to even values or a shift by one pixel
    // would show.
    const Rect cases[] = {{0, 0, 640, 360}, {300, 200, 1024, 576}, {57, 91, 801, 451}};
    for (const Rect& where : cases) {
        TestWindow window{where};
        EXPECT_EQ(pw::client_rect(window.id()), where);
    }
}

TEST(WindowInfo, ClientRectOfAFramedWindowLeavesOutTheFrame) {
    TestWindow window{Rect{200, 180, 640, 400}, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE};
    // The test window sizes its frame so the client area lands exactly here.
    EXPECT_EQ(pw::client_rect(window.id()), (Rect{200, 180, 640, 400}));
    RECT outer{};
    ASSERT_TRUE(::GetWindowRect(window.hwnd(), &outer));
    // The title bar sits above the client area, so the outer top must be smaller than 180. Equal
    // values would mean a window without a frame, and the check above would prove nothing.
    EXPECT_LT(outer.top, 180);
}

TEST(WindowInfo, ClientRectFollowsAMove) {
    TestWindow window{Rect{100, 100, 640, 360}};
    // SetWindowPos takes the outer rectangle. It equals the client area here because the default
    // style is a popup without a frame.
    ASSERT_TRUE(::SetWindowPos(window.hwnd(), nullptr, 250, 140, 800, 450, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(pump_until([&] { return pw::client_rect(window.id()) == Rect{250, 140, 800, 450}; }))
        << "client rect did not follow the move";
}

TEST(WindowInfo, MinimisedWindowReportsNoArea) {
    TestWindow window{Rect{100, 100, 640, 360}, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE};
    EXPECT_FALSE(pw::window_minimised(window.id()));
    ::ShowWindow(window.hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(pump_until([&] { return pw::window_minimised(window.id()); }));
    const auto rect = pw::client_rect(window.id());
    // A minimised window still has a rectangle, of size zero; no value at all is the answer for a
    // window that is gone.
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->width, 0);
    EXPECT_EQ(rect->height, 0);
    ::ShowWindow(window.hwnd(), SW_RESTORE);
    EXPECT_TRUE(pump_until([&] { return !pw::window_minimised(window.id()); }));
}

TEST(WindowInfo, GoneWindowAnswersNone) {
    TestWindow window{Rect{100, 100, 300, 200}};
    // Taken before destroy(), which clears the handle, so the checks below ask about a window that
    // did exist.
    const platform::WindowId id = window.id();
    EXPECT_TRUE(pw::window_exists(id));
    window.destroy();
    EXPECT_FALSE(pw::window_exists(id));
    EXPECT_EQ(pw::window_pid(id), 0u);
    EXPECT_EQ(pw::client_rect(id), std::nullopt);
    EXPECT_EQ(pw::window_dpi(id), std::nullopt);
    EXPECT_FALSE(pw::window_minimised(id));
    for (auto none : {NO_WINDOW}) {
        EXPECT_FALSE(pw::window_exists(none));
        EXPECT_EQ(pw::client_rect(none), std::nullopt);
        EXPECT_EQ(pw::window_dpi(none), std::nullopt);
    }
}

TEST(WindowInfo, DpiOfAWindowIsTheSystemsWhereItCanTell) {
    TestWindow window{Rect{100, 100, 300, 200}};
    const auto dpi = pw::window_dpi(window.id());
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up at run time because older Windows releases lack the function. window_dpi must then
    // answer with no value rather than a guess.
    const auto get_dpi =
        pw::optional_function<GetDpiForWindowFn>(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    if (get_dpi == nullptr) {
        EXPECT_EQ(dpi, std::nullopt);
    } else {
        ASSERT_TRUE(dpi.has_value());
        EXPECT_EQ(*dpi, static_cast<int>(get_dpi(window.hwnd())));
        // 96 is the DPI at 100 % scaling, the lowest that Windows uses.
        EXPECT_GE(*dpi, 96);
    }
}

TEST(WindowInfo, PointerIsWhereItWasPut) {
    // Windows moves a point outside the screen back to its edge, so the screen must be larger than
    // 1234 x 567 for the last place to be reached.
    const platform::Point places[] = {{0, 0}, {640, 360}, {1234, 567}};
    for (const auto& p : places) {
        ASSERT_TRUE(::SetCursorPos(p.x, p.y));
        EXPECT_TRUE(pump_until([&] { return pw::pointer() == p; })) << p.x << "," << p.y;
    }
}

TEST(WindowInfo, WindowAtPointIsTheTopLevelWindowThere) {
    TestWindow window{Rect{200, 200, 400, 300}};
    pelq_test::ChildWindow child{window.hwnd(), 50, 50, 100, 100};
    // (210, 210) is over the window but outside the child, which begins at (250, 250) on the
    // screen. Waiting here makes sure the window is up before the child is tried.
    ASSERT_TRUE(pump_until([&] { return pw::window_at({210, 210}) == window.id(); }));
    // Over the child control the answer is still the top-level window.
    EXPECT_EQ(pw::window_at({200 + 60, 200 + 60}), window.id());
}

TEST(WindowInfo, WindowAtPointPassesOverAClickThroughOverlay) {
    TestWindow game{Rect{200, 200, 400, 300}};
    // Created without WS_VISIBLE, so it is first seen after make_overlay and place_overlay have
    // run; the wait below confirms that it is on the screen.
    TestWindow overlay{Rect{250, 250, 100, 100}, 0, WS_POPUP};
    pw::make_overlay(overlay.id(), platform::Rgb{1, 2, 3});
    pw::place_overlay(overlay.id(), Rect{250, 250, 100, 100});
    ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(overlay.hwnd()); }));
    // (300, 300) lies inside both windows. Only an overlay that lets the pointer through leaves
    // the game as the answer.
    EXPECT_TRUE(pump_until([&] { return pw::window_at({300, 300}) == game.id(); }))
        << "the overlay took the point";
}

TEST(WindowInfo, ToplevelOfToolkitWindowIsItsFrame) {
    TestWindow frame{Rect{200, 200, 400, 300}};
    pelq_test::ChildWindow inner{frame.hwnd(), 0, 0, 400, 300};
    // Two levels below the frame, so a lookup that climbs a single parent would stop at `inner`.
    pelq_test::ChildWindow nested{inner.hwnd(), 10, 10, 50, 50};
    // An owned popup (a toolkit's override-redirect window) is its own top-level window, not
    // its owner.
    TestWindow owned{Rect{700, 200, 200, 100}, 0, WS_POPUP | WS_VISIBLE, frame.hwnd()};
    // The last case tells parents from owners: following the owner as well would give `frame` for
    // the popup.
    struct Case {
        HWND given;
        HWND top;
    } cases[] = {{inner.hwnd(), frame.hwnd()},
                 {nested.hwnd(), frame.hwnd()},
                 {frame.hwnd(), frame.hwnd()},
                 {owned.hwnd(), owned.hwnd()}};
    for (const Case& c : cases) {
        EXPECT_EQ(pw::toplevel_of(pw::id_of(c.given)), pw::id_of(c.top));
    }
    EXPECT_EQ(pw::toplevel_of(0), NO_WINDOW);
}

}  // namespace
