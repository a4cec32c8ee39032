// Grabs of boxes of the virtual desktop: a drawn pattern comes back pixel for pixel, in RGB
// order, and whatever lies on no monitor is black.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "call_count.h"
#include "platform/win32/capture.h"
#include "test_window.h"

namespace pw = platform::win32;
using platform::Box;
using platform::Rect;
using platform::Rgb;
using pelq_test::pattern_at;
using pelq_test::pump_until;
using pelq_test::TestWindow;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

Picture grab(const Box& box) {
    Picture p;
    p.width = box.width();
    p.height = box.height();
    p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0x55);
    pw::grab_into(box, p.rgb.data(), static_cast<std::size_t>(p.width) * 3);
    return p;
}

// The first pixel of `picture` (taken of `box`) that differs from what it should be, as text;
// empty when all match. Inside `window` the pattern, outside every monitor black; the rest of
// the screen is not looked at.
std::string first_mismatch(const Picture& picture, const Box& box, const Rect& window) {
    const std::vector<Rect> screens = pw::monitors();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int sx = box.x0 + x, sy = box.y0 + y;
            const Rgb got = picture.at(x, y);
            std::optional<Rgb> want;
            if (sx >= window.left && sx < window.left + window.width && sy >= window.top &&
                sy < window.top + window.height) {
                want = pattern_at(sx - window.left, sy - window.top);
            } else {
                bool on_screen = false;
                for (const Rect& m : screens) {
                    on_screen |= sx >= m.left && sx < m.left + m.width && sy >= m.top && sy < m.top + m.height;
                }
                if (!on_screen) want = Rgb{0, 0, 0};
            }
            if (want && !(got == *want)) {
                return "at screen " + std::to_string(sx) + "," + std::to_string(sy) + " got " +
                       std::to_string(got.r) + "/" + std::to_string(got.g) + "/" + std::to_string(got.b) +
                       " want " + std::to_string(want->r) + "/" + std::to_string(want->g) + "/" +
                       std::to_string(want->b);
            }
        }
    }
    return {};
}

// Grabs until the drawn window is on screen as expected (the display may lag behind the paint).
std::string settled_mismatch(const Box& box, const Rect& window) {
    std::string mismatch;
    pump_until([&] {
        mismatch = first_mismatch(grab(box), box, window);
        return mismatch.empty();
    });
    return mismatch;
}

Rect desktop() {
    return Rect{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

TEST(Capture, MonitorsCoverTheVirtualDesktop) {
    const std::vector<Rect> screens = pw::monitors();
    ASSERT_FALSE(screens.empty());
    const Rect all = desktop();
    for (const Rect& m : screens) {
        EXPECT_GE(m.left, all.left);
        EXPECT_GE(m.top, all.top);
        EXPECT_LE(m.left + m.width, all.left + all.width);
        EXPECT_LE(m.top + m.height, all.top + all.height);
    }
}

TEST(Capture, BoxReturnsTheDrawnPatternPixelForPixel) {
    const Rect where{333, 222, 240, 130};
    TestWindow window{where, WS_EX_TOPMOST};
    ASSERT_TRUE(pump_until([&] { return window.paints > 0; }));
    struct Case {
        const char* name;
        Box box;
    } cases[] = {
        {"the window exactly", {333, 222, 573, 352}},
        {"inside it, odd size", {340, 230, 341, 231}},
        {"a strip across its middle", {333, 280, 573, 300}},
        {"around it", {300, 200, 600, 370}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settled_mismatch(c.box, where), "") << c.name;
    }
}

TEST(Capture, PartsOffEveryMonitorAreBlack) {
    const Rect all = desktop();
    const Rect corner{all.left, all.top, 200, 120};
    const Rect far_corner{all.left + all.width - 200, all.top + all.height - 120, 200, 120};
    TestWindow near_window{corner, WS_EX_TOPMOST};
    TestWindow far_window{far_corner, WS_EX_TOPMOST};
    ASSERT_TRUE(pump_until([&] { return near_window.paints > 0 && far_window.paints > 0; }));
    EXPECT_EQ(settled_mismatch(Box{all.left - 40, all.top - 30, all.left + 150, all.top + 100}, corner), "");
    EXPECT_EQ(settled_mismatch(Box{far_corner.left + 50, far_corner.top + 20, all.left + all.width + 60,
                                   all.top + all.height + 45},
                               far_corner),
              "");
    // Wholly off the desktop: all black, no error.
    const Picture away = grab(Box{all.left - 500, all.top - 400, all.left - 400, all.top - 350});
    EXPECT_EQ(first_mismatch(away, Box{all.left - 500, all.top - 400, all.left - 400, all.top - 350}, Rect{}), "");
}

TEST(Capture, ABoxOfTheSameSizeShowsNothingOfTheGrabBefore) {
    // Grabs of one size reuse their bitmap: what lies off every monitor must still come back
    // black after a grab that filled it with the pattern.
    const Rect all = desktop();
    const Rect corner{all.left, all.top, 100, 60};
    TestWindow window{corner, WS_EX_TOPMOST};
    ASSERT_TRUE(pump_until([&] { return window.paints > 0; }));
    const Box on{all.left, all.top, all.left + 100, all.top + 60};
    ASSERT_EQ(settled_mismatch(on, corner), "");
    const Box partly_off{all.left - 50, all.top - 30, all.left + 50, all.top + 30};
    EXPECT_EQ(first_mismatch(grab(partly_off), partly_off, corner), "");
    const Box away{all.left - 500, all.top - 400, all.left - 400, all.top - 340};
    EXPECT_EQ(first_mismatch(grab(away), away, Rect{}), "");
    EXPECT_EQ(first_mismatch(grab(on), on, corner), "");
}

TEST(Capture, EmptyBoxWritesNothingAndInvertedBoxIsRefused) {
    std::uint8_t untouched = 0x77;
    pw::grab_into(Box{10, 10, 10, 50}, &untouched, 3);
    pw::grab_into(Box{10, 10, 50, 10}, &untouched, 3);
    EXPECT_EQ(untouched, 0x77);
    EXPECT_THROW(pw::grab_into(Box{10, 10, 9, 50}, &untouched, 3), std::invalid_argument);
    EXPECT_THROW(pw::grab_into(Box{10, 10, 50, 9}, &untouched, 3), std::invalid_argument);
}

// A topmost window painted with the pattern, shown once a grab of `box` sees it whole.
class CaptureOfAWindow : public testing::Test {
protected:
    void show(const Rect& at, const Box& seen_by) {
        where = at;
        box = seen_by;
        window.emplace(where, WS_EX_TOPMOST);
        ASSERT_TRUE(pump_until([&] { return window->paints > 0; }));
        ASSERT_EQ(settled_mismatch(box, where), "");
    }
    Rect where;
    Box box;
    std::optional<TestWindow> window;
};

TEST_F(CaptureOfAWindow, RowsLandAtTheCallersStride) {
    ASSERT_NO_FATAL_FAILURE(show(Rect{400, 300, 64, 32}, Box{400, 300, 464, 332}));
    const std::size_t stride = 64 * 3 + 17;
    std::vector<std::uint8_t> buffer(stride * 32, 0xEE);
    pw::grab_into(box, buffer.data(), stride);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = &buffer[stride * y + 3 * x];
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), pattern_at(x, y)) << x << "," << y;
        }
        // The padding at the end of each row is left alone.
        for (std::size_t i = 64 * 3; i < stride; ++i) ASSERT_EQ(buffer[stride * y + i], 0xEE);
    }
}

TEST_F(CaptureOfAWindow, GrabsFromSeveralThreadsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(show(Rect{500, 400, 120, 80}, Box{500, 400, 620, 480}));
    // Without a watch each grab has its own screen device; with one, grabs on other threads
    // than the watch's still do.
    for (const bool watched : {false, true}) {
        std::optional<pw::DisplayWatch> watch;
        if (watched) {
            ASSERT_TRUE(watch.emplace().active());
        }
        std::vector<std::string> results(4);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] {
                for (int round = 0; round < 20 && results[i].empty(); ++round) {
                    results[i] = first_mismatch(grab(box), box, where);
                }
            });
        }
        for (auto& t : threads) t.join();
        for (const auto& r : results) EXPECT_EQ(r, "") << "watched " << watched;
    }
}

// What the system is asked per grab: the monitors (EnumDisplayMonitors) and a screen device
// (GetDC, ReleaseDC).
struct Asked {
    int monitors, devices, releases;
    bool operator==(const Asked&) const = default;
};
void PrintTo(const Asked& a, std::ostream* os) {
    *os << "monitors " << a.monitors << " devices " << a.devices << " releases " << a.releases;
}
Asked asked(const pelq_test::CallCount& count) {
    const auto c = count.counts();
    return Asked{c.at("EnumDisplayMonitors"), c.at("GetDC"), c.at("ReleaseDC")};
}

TEST_F(CaptureOfAWindow, AWatchedGrabAsksAgainOnlyAfterADisplayChange) {
    ASSERT_NO_FATAL_FAILURE(show(Rect{420, 260, 160, 90}, Box{400, 250, 600, 360}));
    pelq_test::CallCount count;
    // What `n` grabs asked between them; each must still show the window.
    auto grabs = [&](int n) {
        Asked sum{0, 0, 0};
        for (int i = 0; i < n; ++i) {
            count.reset();
            const Picture p = grab(box);
            const Asked a = asked(count);
            sum = Asked{sum.monitors + a.monitors, sum.devices + a.devices, sum.releases + a.releases};
            EXPECT_EQ(first_mismatch(p, box, where), "") << "grab " << i;
        }
        return sum;
    };
    std::optional<pw::DisplayWatch> watch{std::in_place};
    ASSERT_TRUE(watch->active());
    EXPECT_EQ(grabs(1), (Asked{1, 1, 0})) << "the first watched grab";
    EXPECT_EQ(grabs(5), (Asked{0, 0, 0})) << "grabs while nothing changed";

    // As Windows announces a change of the displays to every top-level window.
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32,
                          MAKELPARAM(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)),
                          SMTO_ABORTIFHUNG, 5000, nullptr);
    EXPECT_EQ(grabs(1), (Asked{1, 1, 1})) << "the first grab after the change";
    EXPECT_EQ(grabs(1), (Asked{0, 0, 0})) << "the grab after that";

    // With the watch ended nothing tells of a change: the kept device is let go, and every grab
    // asks again.
    count.reset();
    watch.reset();
    EXPECT_EQ(asked(count), (Asked{0, 0, 1})) << "the end of the watch";
    EXPECT_EQ(grabs(3), (Asked{3, 3, 3})) << "grabs after the watch";
}

TEST(Capture, AWatchOutlivesACloseRequest) {
    pw::DisplayWatch watch;
    ASSERT_TRUE(watch.active());
    // As a task manager's end request posts to every top-level window of the process.
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM out) {
            wchar_t name[64] = {};
            ::GetClassNameW(h, name, 64);
            if (std::wstring(name) == L"PelqDisplayWatch") *reinterpret_cast<HWND*>(out) = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found, nullptr);
    ::PostMessageW(found, WM_CLOSE, 0, 0);
    pump_until([] { return false; }, 0.3);
    EXPECT_TRUE(::IsWindow(found));
}

}  // namespace
