// The number-area picker: a real borderless window over the game's client area, driven by
// XTest pointer and key events.
#include "panel_fixture.h"
#include "test_window/xtest.h"

namespace food_water::testing {
namespace {

// The game's client area on the test screen.
const platform::Rect SMALL{200, 100, 800, 600};

// Adds real pointer and key input to the panel fixture. The fake platform supplies the game window
// and its picture, while the picker itself is a real window that receives real events.
class PickerTest : public PanelTest {
public:
    void SetUp() override {
        PanelTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so without this test the
        // code below would run with no interpreter.
        if (!in) return;
        ASSERT_TRUE(input);
        os.window(GAME).client = SMALL;
        front(GAME);
    }
    void TearDown() override {
        // The button state belongs to the display, not to this object. A test that stops in the
        // middle of a drag would otherwise leave the button pressed for the next one.
        if (input) input.button(false);
        PanelTest::TearDown();
    }
    void pointer_to(int x, int y) {
        input.pointer_to(x, y);
        // Lets the interpreter handle pending events before the next step, so a drag is not sent
        // as one burst.
        in->update();
    }
    // Opens the picker for `kind` and waits until it shows over the game.
    tk::Widget open(Kind kind) {
        EXPECT_TRUE(wait_for([&] { return top.winfo("viewable").to_bool(); }));
        panel->pick(kind);
        const auto open = panel->pickers();
        // pick() reports a refusal through the status text, so that text is printed when no picker
        // appears.
        EXPECT_EQ(open.size(), 1u) << panel->status.get();
        if (open.empty()) return {};
        EXPECT_TRUE(wait_for([&] { return open[0].winfo("viewable").to_bool(); }));
        return open[0];
    }
    // A drag between two screen points; true when the picker closed after it.
    bool drag(platform::Point from, platform::Point to) {
        pointer_to(from.x, from.y);
        input.button(true);
        // The stop halfway gives the picker a position between press and release, as a hand-made
        // drag would.
        pointer_to((from.x + to.x) / 2, (from.y + to.y) / 2);
        pointer_to(to.x, to.y);
        input.button(false);
        // Tells only that the picker has closed, which also happens when the box is refused;
        // callers check the status or the stored area for the result.
        return wait_for([&] { return panel->pickers().empty(); });
    }

    test_window::XInput input;
};

TEST_F(PickerTest, TheWindowLiesExactlyOverTheClientAreaAndShowsItsPicture) {
    make();
    tk::Widget w = open(Kind::food);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.winfo_int("rootx"), SMALL.left);
    EXPECT_EQ(w.winfo_int("rooty"), SMALL.top);
    EXPECT_EQ(w.winfo_int("width"), SMALL.width);
    EXPECT_EQ(w.winfo_int("height"), SMALL.height);
    // With overrideredirect set the window manager neither decorates nor places the window, which
    // the exact position above relies on.
    EXPECT_EQ(in->call({"wm", "overrideredirect", w.path()}).to_int(), 1);
    // The client area is given as left, top, width and height, but a grab takes left, top, right
    // and bottom: 200 + 800 = 1000 and 100 + 600 = 700.
    EXPECT_EQ(os.grabs().back(), (platform::Box{200, 100, 1000, 700}));
    input.escape();
    ASSERT_TRUE(wait_for([&] { return panel->pickers().empty(); }));
    EXPECT_EQ(panel->status.get(), IDLE_TEXT);  // Escape leaves the status as it was
    EXPECT_TRUE(panel->rois.empty());
}

TEST_F(PickerTest, ADraggedBoxIsStoredAsFractionsAndSaved) {
    make();
    open(Kind::water);
    // From bottom-right to top-left: the same box.
    ASSERT_TRUE(drag({SMALL.left + 160, SMALL.top + 40}, {SMALL.left + 100, SMALL.top + 20}));
    const core::Area* a = panel->rois.find(Kind::water);
    ASSERT_TRUE(a) << panel->status.get();
    // Corners (160, 40) and (100, 20) give the origin (100, 20) and a size of 60 x 20, each
    // divided by the 800 x 600 client size.
    EXPECT_EQ(*a, (core::Area{100.0 / 800, 20.0 / 600, 60.0 / 800, 20.0 / 600}));
    EXPECT_EQ(panel->roi_labels[1].get(), PICKED_TEXT);
    EXPECT_EQ(panel->roi_labels[0].get(), NOT_PICKED_TEXT);
    EXPECT_EQ(panel->status.get(), SAVED_TEXT);
    // 100/800 is exactly 0.125, so this number can be searched for in the file as plain text.
    EXPECT_NE(core::read_file(dir / SETTINGS_FILE)->find("\"water\": [0.125, "), std::string::npos);

    // Past the right and bottom edges the box ends at the picture's edge.
    open(Kind::food);
    ASSERT_TRUE(drag({SMALL.left + 700, SMALL.top + 560}, {SMALL.left + 900, SMALL.top + 700}));
    a = panel->rois.find(Kind::food);
    ASSERT_TRUE(a) << panel->status.get();
    // The release point (900, 700) is cut to (800, 600), leaving 100 x 40 from the start at (700,
    // 560).
    EXPECT_EQ(*a, (core::Area{700.0 / 800, 560.0 / 600, 100.0 / 800, 40.0 / 600}));
}

TEST_F(PickerTest, BoxesOfTheWrongSizeOrOverAutoSkillAreasAreRefused) {
    struct Case {
        const char* name;
        platform::Point from, to;
        bool overlap;
        std::string status;
    };
    const int x = SMALL.left + 50, y = SMALL.top + 50;
    // Accepted sizes run from 12 to 300 wide and 8 to 100 high, ends included. Each refused drag
    // other than the click breaks just one limit, so a wrong bound shows up in its own case.
    const Case cases[] = {
        {"a click", {x, y}, {x, y}, false, PICK_SIZE_TEXT},
        {"11 wide", {x, y}, {x + 11, y + 20}, false, PICK_SIZE_TEXT},
        {"301 wide", {x, y}, {x + 301, y + 20}, false, PICK_SIZE_TEXT},
        {"7 high", {x, y}, {x + 40, y + 7}, false, PICK_SIZE_TEXT},
        {"101 high", {x, y}, {x + 40, y + 101}, false, PICK_SIZE_TEXT},
        {"12 x 8", {x, y}, {x + 12, y + 8}, false, SAVED_TEXT},
        {"300 x 100", {x, y}, {x + 300, y + 100}, false, SAVED_TEXT},
        {"over an Auto Skill area", {x, y}, {x + 40, y + 20}, true, PICK_OVERLAP_TEXT},
    };
    make();
    for (const Case& c : cases) {
        // An area saved by an earlier case would make a refused box look stored.
        panel->rois = Areas();
        // The panel asks for this through the host's overlaps_skill callback, which ignores the
        // area passed. The 40 x 20 box fits the size limits, so only the overlap can refuse it.
        skill_overlap = c.overlap;
        open(Kind::food);
        EXPECT_TRUE(drag(c.from, c.to)) << c.name;  // refused or not, the picker closes
        EXPECT_EQ(panel->status.get(), c.status) << c.name;
        EXPECT_EQ(panel->rois.find(Kind::food) != nullptr, c.status == SAVED_TEXT) << c.name;
    }
}

// The dragged box is lime and follows the pointer; the picture says nothing of it until the
// release, which ends the picker whatever it gives.
TEST_F(PickerTest, TheBoxIsJudgedOnlyOnRelease) {
    make();
    tk::Widget w = open(Kind::food);
    ASSERT_TRUE(w);
    const tk::Widget canvas(*in, w.path() + ".surface");
    auto items = [&](const char* type) {
        std::vector<tk::Obj> out;
        // Items are found by type because their ids depend on the order in which the picker draws
        // them.
        for (const tk::Obj& id : canvas.call({"find", "all"}).to_list())
            if (canvas.call({"type", id}).str() == type) out.push_back(id);
        return out;
    };
    pointer_to(SMALL.left + 50, SMALL.top + 50);
    input.button(true);
    pointer_to(SMALL.left + 55, SMALL.top + 52);  // 5 x 2: too small
    ASSERT_TRUE(wait_for([&] {
        const auto boxes = items("rectangle");
        // Canvas coordinates start at the client area's corner, so the screen point (255, 152)
        // appears as (55, 52).
        return boxes.size() == 1 && canvas.call({"coords", boxes[0]}).str() == "50.0 50.0 55.0 52.0";
    }));
    EXPECT_EQ(canvas.call({"itemcget", items("rectangle")[0], "-outline"}).str(), "lime");
    std::vector<std::string> texts;
    // Items with empty text show nothing to the user and are left out.
    for (const tk::Obj& id : items("text"))
        if (const std::string t = canvas.call({"itemcget", id, "-text"}).str(); !t.empty()) texts.push_back(t);
    EXPECT_EQ(texts, std::vector<std::string>{PICK_HINT_TEXT});
    EXPECT_EQ(panel->status.get(), IDLE_TEXT);
    input.button(false);
    ASSERT_TRUE(wait_for([&] { return panel->pickers().empty(); }));
    EXPECT_EQ(panel->status.get(), PICK_SIZE_TEXT);
}

TEST_F(PickerTest, NoPickerOpensWithoutAUsableGame) {
    struct Case {
        const char* name;
        std::function<void(PickerTest&)> setup;
        std::string status;
    };
    // Window 99 carries our own process id in the fixture, so it counts as ours and gets a
    // different message from having no window in front.
    const Case cases[] = {
        {"our own window in front", [](PickerTest& t) { t.front(99); }, "กรุณาสลับไปเกมระหว่างนับถอยหลัง"},
        {"no window in front", [](PickerTest& t) { t.front(platform::NO_WINDOW); }, "ไม่พบหน้าต่างเกม"},
        {"the game too small", [](PickerTest& t) { t.os.window(GAME).client = {0, 0, 639, 360}; },
         "หน้าต่างเกมถูกย่อหรือเล็กเกินไป"},
    };
    make();
    for (const Case& c : cases) {
        // Puts back what the previous case changed, so each one starts from a usable game and
        // differs in a single point.
        os.window(GAME).client = SMALL;
        front(GAME);
        c.setup(*this);
        panel->pick(Kind::food);
        EXPECT_TRUE(panel->pickers().empty()) << c.name;
        EXPECT_EQ(panel->status.get(), c.status) << c.name;
    }
    // While fishing runs nothing opens and nothing is said.
    front(GAME);
    fishing = true;
    // A marker text: pick() must leave it alone while fishing runs, whereas select() replaces it
    // with an explanation.
    panel->status.set("x");
    panel->pick(Kind::food);
    EXPECT_TRUE(panel->pickers().empty());
    EXPECT_EQ(panel->status.get(), "x");
    panel->select(Kind::food);
    EXPECT_EQ(panel->status.get(), PICK_WHILE_FISHING_TEXT);
}

TEST_F(PickerTest, APickerThatFailsHalfBuiltIsGoneBeforeItsMessage) {
    make();
    // A picture the toolkit cannot take: the window exists by then.
    os.set_grabber([](const platform::Box& b) { return cv::Mat(b.height(), b.width(), CV_16UC3, cv::Scalar(0)); });
    // A half-built picker left behind would raise this count of the panel window's children, even
    // if pickers() no longer listed it.
    const auto before = in->call({"winfo", "children", top.path()}).to_list().size();
    panel->pick(Kind::food);
    EXPECT_TRUE(panel->pickers().empty());
    EXPECT_FALSE(panel->status.get().empty());
    EXPECT_EQ(in->call({"winfo", "children", top.path()}).to_list().size(), before);
}

TEST_F(PickerTest, SelectStopsTheWatchAndOpensThePickerThreeSecondsLater) {
    write_both_areas();
    make();
    panel->start();
    // 0.0 means no start is pending. Without this check the one after select() would also pass if
    // the watch had never been armed.
    ASSERT_NE(panel->start_at, 0.0);
    panel->select(Kind::water);
    EXPECT_EQ(panel->start_at, 0.0);
    EXPECT_EQ(panel->status.get(), PICK_COUNTDOWN_TEXT);
    EXPECT_TRUE(panel->pickers().empty());
    // The fixture's clock is not advanced here, so the countdown must run on the interpreter's own
    // timer; wait_for allows ten seconds by default.
    ASSERT_TRUE(wait_for([&] { return !panel->pickers().empty(); }));
    input.escape();
    ASSERT_TRUE(wait_for([&] { return panel->pickers().empty(); }));
    EXPECT_EQ(panel->status.get(), PICK_COUNTDOWN_TEXT);
}

}  // namespace
}  // namespace food_water::testing
