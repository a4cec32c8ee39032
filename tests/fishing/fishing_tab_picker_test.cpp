// The fishing tab's capture-area picker driven by real pointer and key events (XTest).
#include <algorithm>
#include <string>
#include <vector>

#include "fishing/fishing_text.h"
#include "fishing/game_input.h"
#include "fishing/tab_fixture.h"
// Xlib's macros clash with C++ names: X comes after everything else.
#include "test_window/xtest.h"

namespace {

class PickerTest : public FishingTabTest {
protected:
    void SetUp() override {
        FishingTabTest::SetUp();
        if (!in) return;
        ASSERT_TRUE(x);
    }

    tk::Widget open_picker() {
        tab->lock_roi.set(false);
        tab->select();
        tk::Widget overlay = tab->picker();
        EXPECT_TRUE(overlay);
        EXPECT_TRUE(wait_for([&] { return overlay.winfo("viewable").to_bool(); }));
        EXPECT_FALSE(top.winfo("ismapped").to_bool());
        return overlay;
    }
    // The overlay gone and the tab's window shown again.
    bool window_back() {
        return wait_for([&] { return !tab->picker() && top.winfo("viewable").to_bool(); });
    }

    test_window::XInput x;
};

TEST_F(PickerTest, WithTheStandardPositionOnItOnlySaysSo) {
    fishing::FishingTab& t = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(t);
    t.select();
    EXPECT_EQ(t.status.get(), fishing::ROI_LOCKED_TEXT);
    EXPECT_TRUE(t.run().state().running);
    t.run().stop();
    EXPECT_FALSE(t.picker());
    EXPECT_TRUE(top.winfo("ismapped").to_bool());
}

// A drag in any direction gives the same area in screen pixels, while the rectangle is drawn
// where the pointer is on the overlay (here moved off the screen's corner). A release past the
// overlay's edge gives the area up to the pointer: nothing clamps it.
TEST_F(PickerTest, ADragBecomesTheFourAreaTexts) {
    fishing::FishingTab& t = make();
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        std::vector<std::string> want;
    } drags[] = {
        {"up and left", 300, 500, 120, 440, {"120", "440", "180", "60"}},
        {"down and right", 120, 440, 300, 500, {"120", "440", "180", "60"}},
        {"past the right and bottom edges", 300, 500, 1500, 950, {"300", "500", "1200", "450"}},
        {"past the left and top edges", 300, 500, 20, 10, {"20", "10", "280", "490"}},
    };
    for (const auto& d : drags) {
        tk::Widget overlay = open_picker();
        EXPECT_EQ(t.status.get(), fishing::STOPPED_TEXT);
        in->call({"wm", "geometry", overlay.path(), "1200x800+100+50"});
        const std::string canvas = overlay.path() + ".surface";
        ASSERT_TRUE(wait_for([&] { return overlay.winfo_int("rootx") == 100 && overlay.winfo_int("rooty") == 50; }));

        x.pointer_to(d.x0, d.y0);
        x.button(true);
        ASSERT_TRUE(wait_for([&] { return !in->call({canvas, "find", "all"}).to_list().empty(); })) << d.what;
        x.pointer_to(d.x1, d.y1);
        const std::string item = in->call({canvas, "find", "all"}).to_list().at(0).str();
        // Tk keeps a rectangle's corners ordered.
        auto n = [](int v) { return std::to_string(v) + ".0"; };
        const std::string want = n(std::min(d.x0, d.x1) - 100) + " " + n(std::min(d.y0, d.y1) - 50) + " " +
                                 n(std::max(d.x0, d.x1) - 100) + " " + n(std::max(d.y0, d.y1) - 50);
        EXPECT_TRUE(wait_for([&] { return in->call({canvas, "coords", item}).str() == want; }))
            << d.what << ": " << in->call({canvas, "coords", item}).str();
        x.button(false);
        ASSERT_TRUE(window_back()) << d.what;
        EXPECT_EQ(roi(), d.want) << d.what;
    }
    EXPECT_TRUE(failures.empty());
}

// A stop whose key-up the system refuses leaves the key down in the game: no picker opens over
// it, the window stays, and its status line keeps the refusal.
TEST_F(PickerTest, AKeyThatWillNotGoUpKeepsThePickerShut) {
    fishing::FishingTab& t = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(t);
    t.run().direction(fishing::SCAN_D);
    os.refuse_scan(fishing::SCAN_D);
    t.lock_roi.set(false);
    const std::vector<std::string> before = roi();
    t.select();
    EXPECT_FALSE(t.picker());
    EXPECT_TRUE(top.winfo("ismapped").to_bool());
    EXPECT_FALSE(t.run().active());
    EXPECT_EQ(t.status.get(), std::string(fishing::ERROR_PREFIX) + fishing::KEY_REFUSED);
    EXPECT_TRUE(os.held(fishing::SCAN_D));

    // Once the key goes up, the picker opens as usual.
    os.accept_all();
    tk::Widget overlay = open_picker();
    EXPECT_FALSE(os.held(fishing::SCAN_D));
    x.close_request(*in, overlay.path());
    ASSERT_TRUE(window_back());
    EXPECT_EQ(roi(), before);
}

TEST_F(PickerTest, AClickWithoutMovementGivesAnEmptyArea) {
    make();
    open_picker();
    x.pointer_to(700, 300);
    x.button(true);
    x.button(false);
    ASSERT_TRUE(window_back());
    EXPECT_EQ(roi(), (std::vector<std::string>{"700", "300", "0", "0"}));
}

// Escape (before or during a drag), the window manager's close request and a release with no
// press seen all leave the area as it was and bring the window back.
TEST_F(PickerTest, EscapeAndTheCloseRequestCancel) {
    make();
    const std::vector<std::string> before = roi();
    enum { EscapeBefore, EscapeDuring, CloseRequest, ReleaseWithoutPress };
    for (int way : {EscapeBefore, EscapeDuring, CloseRequest, ReleaseWithoutPress}) {
        tk::Widget overlay = open_picker();
        if (way == ReleaseWithoutPress) {
            // The press began before the overlay showed.
            in->call({"event", "generate", overlay.path() + ".surface", "<ButtonRelease-1>", "-x", 40, "-y", 40});
            EXPECT_TRUE(window_back());
            EXPECT_EQ(roi(), before);
            continue;
        }
        if (way == EscapeDuring) {
            x.pointer_to(400, 400);
            x.button(true);
            x.pointer_to(600, 500);
        }
        if (way == CloseRequest) {
            x.close_request(*in, overlay.path());
        } else {
            ASSERT_TRUE(wait_for([&] { return in->call({"focus"}).str().rfind(overlay.path(), 0) == 0; }));
            x.escape();
        }
        EXPECT_TRUE(window_back()) << way;
        x.button(false);
        in->update();
        EXPECT_EQ(roi(), before) << way;
    }
    EXPECT_TRUE(failures.empty());
}

}  // namespace
