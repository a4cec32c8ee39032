#pragma once
// Real windows for the tests, each recording the messages it receives, and a message pump that
// waits on a condition.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/platform.h"

namespace pelq_test {

// Runs the message loop until `done` holds or `seconds` have passed; true when it holds.
bool pump_until(const std::function<bool()>& done, double seconds = 15.0);

// The colour the test windows paint at client pixel (x, y): every pixel differs from its
// neighbours and red differs from blue, so an offset or a swapped channel shows.
platform::Rgb pattern_at(int x, int y);

struct KeyMessage {
    UINT message;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
    int scan;
    bool extended;
};

struct ClickMessage {
    UINT message;  // WM_LBUTTONDOWN, WM_LBUTTONUP
    int x;         // client coordinates
    int y;
};

class TestWindow {
public:
    // A borderless window whose client area is exactly `screen`, painted with pattern_at.
    explicit TestWindow(const platform::Rect& screen, DWORD ex_style = 0, DWORD style = WS_POPUP | WS_VISIBLE,
                        HWND owner = nullptr);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    platform::WindowId id() const;
    // Brings it in front and waits until Windows says so.
    bool bring_to_front();
    void destroy();

    // When set, the window paints this colour instead of the pattern, with a square of `mark`
    // at MARK (client coordinates).
    std::optional<platform::Rgb> fill;
    platform::Rgb mark{200, 50, 50};
    static constexpr RECT MARK{20, 20, 40, 40};

    std::vector<KeyMessage> keys;
    std::vector<ClickMessage> clicks;
    int paints = 0;
    int erases = 0;

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

// A child window of `parent` covering (x, y, w, h) of its client area; counts its paints.
class ChildWindow {
public:
    ChildWindow(HWND parent, int x, int y, int w, int h);
    ~ChildWindow();
    HWND hwnd() const { return hwnd_; }
    int paints = 0;

private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

// Whether these tests run under Wine, which lacks a few behaviours of Windows.
bool under_wine();

// This test program's own path, for starting it again as a child.
std::string self_path();
// A fresh folder under the temporary folder whose name holds Thai letters; removed with its
// contents on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::wstring& path() const { return path_; }
    std::string utf8() const;
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

std::string read_utf8_file(const std::wstring& path);

}  // namespace pelq_test
