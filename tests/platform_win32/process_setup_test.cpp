// Process set-up calls, the dark title bar and the redraw switch.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable.h"

#include <shobjidl.h>

#include <vector>

#include "platform/win32/process_setup.h"
#include "test_window.h"

namespace pw = platform::win32;
using platform::Rect;
using pelq_test::pump_until;
using pelq_test::TestWindow;

namespace {

// Calls the set-up functions and, where Windows lets it, reads the effect back from the system.
// Where the outcome depends on what the system offers, callbacks play each possible answer and a
// separate test makes the real call. The app id, the DLL directory and the DPI awareness belong to
// the whole process and are not put back, so they stay in force for the tests that run afterwards.
// The window tests work on windows of their own.
TEST(ProcessSetup, AppUserModelIdIsSetAsGiven) {
    ASSERT_TRUE(pw::set_app_user_model_id("Pelq.Pelq Fishing Online"));
    PWSTR id = nullptr;
    if (SUCCEEDED(::GetCurrentProcessExplicitAppUserModelID(&id)) && id != nullptr) {
        EXPECT_STREQ(id, L"Pelq.Pelq Fishing Online");
        ::CoTaskMemFree(id);
    }
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this has no wide form to hand to Windows.
    EXPECT_FALSE(pw::set_app_user_model_id("\xff\xfe not text"));
}

TEST(ProcessSetup, CurrentDirectoryLeavesTheLibraryPath) {
    // Sets a directory first, so that finding none afterwards must be the work of the call under
    // test.
    ASSERT_TRUE(::SetDllDirectoryW(L"C:\\windows"));
    ASSERT_TRUE(pw::drop_current_dir_from_library_path());
    // GetDllDirectoryW returns 0 on failure as well as for an empty directory, so the buffer
    // starts with text that only a successful call replaces.
    wchar_t dir[MAX_PATH] = L"unchanged";
    const DWORD n = ::GetDllDirectoryW(MAX_PATH, dir);
    EXPECT_EQ(n, 0u);
    EXPECT_STREQ(dir, L"");
}

TEST(ProcessSetup, DpiAwarenessOnThisSystem) { EXPECT_TRUE(pw::make_dpi_aware()); }

// A refusal and a missing newer call both lead to the older one, whose answer is then final. Only
// a newer call that works leaves the older one uncalled.
TEST(ProcessSetup, DpiAwarenessFallsBackToTheOlderCall) {
    struct Case {
        const char* name;
        std::optional<bool> newer;  // none: the system lacks it
        bool older_callable;
        bool aware;
        bool older_called;
    } cases[] = {
        {"newer call works", true, true, true, false},
        {"newer call refuses", false, true, true, true},
        {"newer call missing", std::nullopt, true, true, true},
        {"newer refuses, older missing", false, false, false, true},
        {"neither there", std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        bool older_called = false;
        pw::DpiCalls calls;
        calls.per_monitor_v2 = [&] { return c.newer; };
        calls.per_monitor = [&] {
            older_called = true;
            return c.older_callable;
        };
        EXPECT_EQ(pw::make_dpi_aware(calls), c.aware) << c.name;
        EXPECT_EQ(older_called, c.older_called) << c.name;
    }
}

// A refusal of 20 leads on to 19, but no answer at all ends the attempt, since without the library
// 19 could not be set either.
TEST(ProcessSetup, DarkTitleBarTriesTheOldAttributeOnlyAfterARefusal) {
    // The value does not fit a 32-bit signed long, so the cast turns it into the negative number
    // that marks a failed HRESULT.
    constexpr long refused = static_cast<long>(0x80070057);  // E_INVALIDARG
    struct Case {
        const char* name;
        std::vector<std::optional<long>> answers;  // for attribute 20, then 19
        bool done;
        std::vector<int> asked;
    } cases[] = {
        {"20 works", {0L}, true, {20}},
        {"20 refused, 19 works", {refused, 0L}, true, {20, 19}},
        {"both refused", {refused, refused}, false, {20, 19}},
        {"no dwmapi", {std::nullopt}, false, {20}},
    };
    for (bool dark : {true, false}) {
        for (const Case& c : cases) {
            std::vector<int> asked;
            std::vector<int> values;
            const bool done = pw::set_dark_title_bar(
                [&](int attribute, int value) -> std::optional<long> {
                    asked.push_back(attribute);
                    values.push_back(value);
                    // The attribute was just added, so the first call reads answer 0 and the
                    // second answer 1. One call too many makes at() throw and fails the test.
                    return c.answers.at(asked.size() - 1);
                },
                dark);
            EXPECT_EQ(done, c.done) << c.name;
            EXPECT_EQ(asked, c.asked) << c.name;
            for (int v : values) EXPECT_EQ(v, dark ? 1 : 0) << c.name;
        }
    }
}

TEST(ProcessSetup, DarkTitleBarOnARealFrame) {
    TestWindow frame{Rect{100, 100, 400, 300}, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE};
    EXPECT_TRUE(pw::set_dark_title_bar(frame.id(), true));
    EXPECT_TRUE(pw::set_dark_title_bar(frame.id(), false));
    EXPECT_FALSE(pw::set_dark_title_bar(platform::NO_WINDOW, true));
}

TEST(ProcessSetup, RedrawSwitchStopsPaintingThenRepaintsEverything) {
    TestWindow window{Rect{100, 100, 400, 300}};
    pelq_test::ChildWindow child{window.hwnd(), 20, 20, 100, 100};
    // The first paints must be over, or a late one could pass for the repaint checked below.
    ASSERT_TRUE(pump_until([&] { return window.paints > 0 && child.paints > 0; }));

    ASSERT_TRUE(pw::set_redraw(window.id(), false));
    // Painting off: Windows keeps the window on screen but drops its visible flag.
    EXPECT_EQ(::GetWindowLongPtrW(window.hwnd(), GWL_STYLE) & WS_VISIBLE, 0);

    // Counted while painting is off, so any rise afterwards comes from switching it on again. The
    // background has its own count because a repaint need not erase it.
    const int paints = window.paints, child_paints = child.paints, erases = window.erases;
    ASSERT_TRUE(pw::set_redraw(window.id(), true));
    EXPECT_NE(::GetWindowLongPtrW(window.hwnd(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(pump_until([&] {
        return window.paints > paints && child.paints > child_paints && window.erases > erases;
    })) << "window, child and background were not all repainted";
}

TEST(ProcessSetup, RedrawSwitchOnAGoneWindowDoesNothing) {
    TestWindow window{Rect{100, 100, 50, 50}};
    const platform::WindowId id = window.id();
    window.destroy();
    EXPECT_FALSE(pw::set_redraw(id, false));
    EXPECT_FALSE(pw::set_redraw(id, true));
    EXPECT_FALSE(pw::set_redraw(platform::NO_WINDOW, true));
}

}  // namespace

TEST(ExecutablePath, NamesTheRunningProgram) {
    const auto exe = platform::executable_path();
    // Only the file name is fixed, as the folder depends on where the tests were built; renaming
    // the test program breaks this check.
    EXPECT_EQ(exe.filename(), std::filesystem::path(L"platform_win32_tests.exe")) << exe.string();
    EXPECT_TRUE(exe.is_absolute());
}
