// The fake's own logic that later tests lean on: held keys, refusals, window answers and grabs.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace {

using platform::Box;
using platform::Rect;
using platform::fake::Event;
using platform::fake::FakePlatform;

// The held set changes only when a send returns true, while the event log takes refused sends too.
// An Event reads as kind, scan code, down, accepted.
TEST(FakePlatform, TracksHeldKeysOnlyForAcceptedEvents) {
    FakePlatform p;
    EXPECT_TRUE(p.send_key(30, true));
    EXPECT_TRUE(p.send_key(57, true));
    EXPECT_TRUE(p.held(30));
    // Without an argument one send is refused: the key-up below fails, and the same call made
    // again succeeds.
    p.refuse_next();
    EXPECT_FALSE(p.send_key(30, false));  // refused key-up: A stays down
    EXPECT_TRUE(p.held(30));
    EXPECT_TRUE(p.send_key(30, false));
    EXPECT_EQ(p.held_keys(), (std::set<int>{57}));
    EXPECT_TRUE(p.send_left_button(true));
    EXPECT_TRUE(p.button_held());

    const std::vector<Event> want{
        {Event::Key, 30, true, true},   {Event::Key, 57, true, true},
        {Event::Key, 30, false, false}, {Event::Key, 30, false, true},
        {Event::Button, 0, true, true},
    };
    EXPECT_EQ(p.events(), want);
    // The button press is left out, so five logged events give four key events.
    EXPECT_EQ(p.key_events().size(), 4u);
}

// Every row scripts a fresh fake and then makes the same four sends, so rows differ only in their
// refusals.
TEST(FakePlatform, RefusalsByCountScanCodeAndButton) {
    struct Case {
        const char* name;
        void (*script)(FakePlatform&);
        std::vector<bool> accepted;  // for: key 30 down, key 29 down, button down, key 29 up
    };
    const Case cases[] = {
        {"none", [](FakePlatform&) {}, {true, true, true, true}},
        {"next two", [](FakePlatform& p) { p.refuse_next(2); }, {false, false, true, true}},
        {"scan 29", [](FakePlatform& p) { p.refuse_scan(29); }, {true, false, true, false}},
        {"button", [](FakePlatform& p) { p.refuse_button(); }, {true, true, false, true}},
        {"next one and scan 30, overlapping",
         [](FakePlatform& p) {
             // Both rules fall on the first send, key 30 down, and that send must still use up the
             // count. If it did not, key 29 down would be refused next.
             p.refuse_next(1);
             p.refuse_scan(30);
         },
         {false, true, true, true}},
        {"all accepted again",
         [](FakePlatform& p) {
             p.refuse_next(3);
             p.refuse_scan(29);
             p.refuse_button();
             // Clears all three kinds of refusal, including a count of which nothing has been used
             // yet.
             p.accept_all();
         },
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform p;
        c.script(p);
        // Braced initialisers run left to right, so the sends happen in the order listed, which
        // the counted refusals depend on.
        const std::vector<bool> got{p.send_key(30, true), p.send_key(29, true),
                                    p.send_left_button(true), p.send_key(29, false)};
        EXPECT_EQ(got, c.accepted);
        // Key 29 would stay down only after an accepted press and a refused release. In the "scan
        // 29" row the press is refused as well, so nothing is held.
        EXPECT_EQ(p.held(29), c.accepted[1] && !c.accepted[3]);
    }
}

TEST(FakePlatform, WindowAnswersFollowTheScript) {
    FakePlatform p;
    // add_window returns a reference to the stored window, so the dpi set here is what window_dpi
    // answers later.
    p.add_window(7, 4242, {100, 50, 1280, 720}).dpi = 144;
    p.add_window(8, p.own_pid(), {200, 100, 300, 200});
    p.set_foreground(7);
    EXPECT_EQ(p.foreground_window(), 7u);
    EXPECT_EQ(p.window_pid(7), 4242u);
    EXPECT_EQ(p.window_dpi(7), 144);
    // Window 8 spans x 200 to 499 and y 100 to 299, so this point lies inside both windows.
    EXPECT_EQ(p.window_at({250, 150}), 8u);  // the later window lies above
    EXPECT_EQ(p.window_at({150, 60}), 7u);
    EXPECT_EQ(p.window_at({0, 0}), platform::NO_WINDOW);

    p.make_overlay(8, {1, 2, 3});
    EXPECT_EQ(p.window_at({250, 150}), 7u);  // clicks pass through overlays

    // Minimising keeps the position but empties the size, so the window no longer covers any
    // point.
    p.window(7).minimised = true;
    EXPECT_EQ(p.client_rect(7), (Rect{100, 50, 0, 0}));
    EXPECT_EQ(p.window_at({150, 60}), platform::NO_WINDOW);

    // Closing the foreground window also clears the foreground, and queries about the gone id give
    // empty answers instead of throwing.
    p.close_window(7);
    EXPECT_FALSE(p.window_exists(7));
    EXPECT_EQ(p.foreground_window(), platform::NO_WINDOW);
    EXPECT_EQ(p.client_rect(7), std::nullopt);
    EXPECT_EQ(p.window_pid(7), 0u);
}

TEST(FakePlatform, GrabsCropTheDesktopWithBlackOutside) {
    FakePlatform p;
    // Four rows by six columns: with its origin at (100, 100) the desktop covers x 100 to 105 and
    // y 100 to 103.
    cv::Mat desktop(4, 6, CV_8UC3, cv::Scalar(10, 20, 30));
    desktop.at<cv::Vec3b>(0, 0) = {200, 0, 0};
    p.set_desktop(desktop, {100, 100});
    // The box's far edges are excluded, giving 102 - 99 = 3 columns and 101 - 99 = 2 rows. Row 0
    // and column 0 fall outside the desktop, so pixel (1, 1) of the shot is the desktop's (0, 0).
    const cv::Mat shot = p.grab({99, 99, 102, 101});
    ASSERT_EQ(shot.size(), cv::Size(3, 2));
    EXPECT_EQ(shot.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(shot.at<cv::Vec3b>(1, 1), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(shot.at<cv::Vec3b>(1, 2), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(p.grabs(), (std::vector<Box>{{99, 99, 102, 101}}));

    // Returns 6 columns for a box 5 wide, which grab has to reject instead of passing on.
    p.set_grabber([](const Box& b) { return cv::Mat(b.height(), b.width() + 1, CV_8UC3); });
    EXPECT_THROW(p.grab({0, 0, 5, 5}), std::logic_error);  // a test's grabber of the wrong size
}

}  // namespace
