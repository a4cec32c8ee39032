/*
 * Puts real windows on the screen and lets tests observe them through plain members. Each window
 * object hands its own address to CreateWindowExW; the window procedure stores it with the window
 * on WM_NCCREATE and from then on records messages into the object. Posted messages arrive only
 * while the creating thread pumps, so tests wait through pump_until, which alternates between
 * dispatching and checking a condition. The destructors detach the object before the window goes.
 * The rest serves tests with child processes: the program's own path, a temporary folder and a
 * reader for the files that children write.
 */
#include "test_window.h"

#include <chrono>
#include <stdexcept>

#include "platform/win32/handle.h"
#include "platform/win32/text.h"

namespace pelq_test {

using platform::win32::narrow;

// The queue is emptied before each look at the condition, so `done` sees the effect of all
// messages handled so far. It is checked before the deadline, so it runs at least once even with
// zero seconds.
bool pump_until(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Wakes for the next message, or after a short while to look at the condition again.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

platform::Rgb pattern_at(int x, int y) {
    // The casts wrap modulo 256. Pixel (10, 20) gives red 50, green 140 and blue 240; at x = 300
    // blue is 250 - 300 = -50, which becomes 206.
    return platform::Rgb{static_cast<std::uint8_t>(x * 3 + y), static_cast<std::uint8_t>(y * 5 + 40),
                         static_cast<std::uint8_t>(250 - x)};
}

namespace {

void paint_pattern(HWND h) {
    PAINTSTRUCT ps;
    // BeginPaint clears the update region. Without it Windows would send WM_PAINT again and again,
    // so it also runs when there is nothing to draw.
    HDC dc = ::BeginPaint(h, &ps);
    RECT r{};
    ::GetClientRect(h, &r);
    const int w = r.right, hgt = r.bottom;
    if (w > 0 && hgt > 0) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * hgt);
        for (int y = 0; y < hgt; ++y) {
            for (int x = 0; x < w; ++x) {
                const platform::Rgb c = pattern_at(x, y);
                // A 32-bit BI_RGB pixel holds blue in the lowest byte, then green, then red, the
                // reverse of the order that the RGB macro uses.
                pixels[static_cast<std::size_t>(y) * w + x] =
                    (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row 0 of `pixels` is the top row of the
        // window. With a positive one the pattern would stand on its head.
        info.bmiHeader.biHeight = -hgt;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        ::SetDIBitsToDevice(dc, 0, 0, w, hgt, 0, 0, 0, hgt, pixels.data(), &info, DIB_RGB_COLORS);
    }
    ::EndPaint(h, &ps);
}

void paint_fill(HWND h, platform::Rgb fill, platform::Rgb mark) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(h, &ps);
    RECT r{};
    ::GetClientRect(h, &r);
    HBRUSH background = ::CreateSolidBrush(RGB(fill.r, fill.g, fill.b));
    ::FillRect(dc, &r, background);
    ::DeleteObject(background);
    // Drawn after the background, which would otherwise cover it. Right and bottom of a RECT are
    // exclusive, so MARK fills pixels 20 to 39 both ways.
    HBRUSH square = ::CreateSolidBrush(RGB(mark.r, mark.g, mark.b));
    ::FillRect(dc, &TestWindow::MARK, square);
    ::DeleteObject(square);
    ::EndPaint(h, &ps);
}

}  // namespace

LRESULT CALLBACK TestWindow::procedure(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Null until WM_NCCREATE has stored the pointer and again once destroy() has cleared it.
    // Messages outside that span go to DefWindowProcW and leave no record.
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    // No return here: DefWindowProcW must still answer WM_NCCREATE, or the creation of the window
    // would fail.
    if (m == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (self != nullptr) {
        switch (m) {
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP:
                // Bits 16 to 23 of lParam hold the scan code and bit 24 the extended flag:
                // 0x011D0001, the right Ctrl key, gives scan 29 and extended true. Returning 0
                // also keeps DefWindowProcW from acting on system keys such as Alt+F4.
                self->keys.push_back(KeyMessage{m, static_cast<int>((l >> 16) & 0xff), ((l >> 24) & 1) != 0});
                return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
                // The casts to short keep the sign, so a point left of or above the client area
                // stays negative: 0xFFFF becomes -1.
                self->clicks.push_back(ClickMessage{m, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
                return 0;
            case WM_ERASEBKGND:
                ++self->erases;
                // Nonzero tells Windows that the background is done, so WM_PAINT alone decides the
                // pixels.
                return 1;
            case WM_PAINT:
                ++self->paints;
                if (self->fill) {
                    paint_fill(h, *self->fill, self->mark);
                } else {
                    paint_pattern(h);
                }
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(h, m, w, l);
}

TestWindow::TestWindow(const platform::Rect& screen, DWORD ex_style, DWORD style, HWND owner) {
    // The class is registered once per process, by the first window made; later windows reuse the
    // atom.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestWindow::procedure;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"PelqTestWindow";
        return ::RegisterClassW(&wc);
    }();
    // Grows the wanted client area by the frame that the style brings. A plain popup has none, so
    // its outer rectangle stays equal to `screen`.
    RECT outer{screen.left, screen.top, screen.left + screen.width, screen.top + screen.height};
    ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
    // `this` travels as the creation parameter. Messages sent during this call already reach the
    // members, which is possible because their initialisers ran before the constructor's body.
    hwnd_ = ::CreateWindowExW(ex_style, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)), L"ทดสอบ",
                              style, outer.left, outer.top, outer.right - outer.left,
                              outer.bottom - outer.top, owner, nullptr, ::GetModuleHandleW(nullptr), this);
    // UpdateWindow then sends WM_PAINT straight to the procedure, so a visible window is painted
    // before the constructor returns. `fill` is still unset at that time, so the first picture is
    // the pattern.
    if (hwnd_ == nullptr) throw std::runtime_error("CreateWindowExW failed");
    ::UpdateWindow(hwnd_);
}

TestWindow::~TestWindow() { destroy(); }

void TestWindow::destroy() {
    // The stored pointer is cleared first so that messages sent during destruction no longer touch
    // the object. The null handle makes a second call harmless, as when the destructor follows an
    // explicit destroy().
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
}

platform::WindowId TestWindow::id() const { return platform::win32::id_of(hwnd_); }

bool TestWindow::bring_to_front() {
    // Windows may refuse or delay the change, so each round asks again and only
    // GetForegroundWindow counts as success. The default limit of pump_until applies.
    return pump_until([&] {
        if (::GetForegroundWindow() == hwnd_) return true;
        ::SetForegroundWindow(hwnd_);
        return false;
    });
}

LRESULT CALLBACK ChildWindow::procedure(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<ChildWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    if (m == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Nothing is drawn: BeginPaint and EndPaint only clear the update region, so one invalidation
    // counts as one paint.
    if (self != nullptr && m == WM_PAINT) {
        ++self->paints;
        PAINTSTRUCT ps;
        ::BeginPaint(h, &ps);
        ::EndPaint(h, &ps);
        return 0;
    }
    return ::DefWindowProcW(h, m, w, l);
}

ChildWindow::ChildWindow(HWND parent, int x, int y, int w, int h) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ChildWindow::procedure;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PelqTestChild";
        return ::RegisterClassW(&wc);
    }();
    hwnd_ = ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)), L"", WS_CHILD | WS_VISIBLE,
                              x, y, w, h, parent, nullptr, ::GetModuleHandleW(nullptr), this);
    if (hwnd_ == nullptr) throw std::runtime_error("CreateWindowExW (child) failed");
}

ChildWindow::~ChildWindow() {
    // Destroying a parent destroys its children too, so the handle may already be dead if the
    // parent went first.
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

bool under_wine() {
    // Wine's ntdll.dll exports this function and that of Windows does not. The module is loaded in
    // every process, so no LoadLibrary is needed.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string self_path() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return narrow(std::wstring(path, n));
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    const DWORD n = ::GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    // The process id keeps test programs running at once apart, the serial number the folders
    // within one, as in "4242-1" and "4242-2".
    path_ = std::wstring(base, n) + L"pelq ทดสอบ " + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    // CreateDirectoryW also fails for a folder that exists, so a constructed TempFolder starts out
    // empty.
    if (!::CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") ::DeleteFileW(file(name).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path_.c_str());
}

std::string TempFolder::utf8() const { return narrow(path_); }

std::string read_utf8_file(const std::wstring& path) {
    // Sharing read, write and delete lets a test look at the file while a child still has it open
    // for writing.
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file reads like an empty one. Callers that poll for a child's output rely on this
    // and simply try again.
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (::ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    ::CloseHandle(f);
    return bytes;
}

}  // namespace pelq_test
