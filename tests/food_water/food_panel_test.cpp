// The food/water tab over the in-memory platform: construction and settings, run control, and
// the tick's road from a read to an item use and its check.
#include "panel_fixture.h"

#include "food_water/consumption.h"

namespace food_water::testing {
namespace {

using platform::fake::Event;

TEST_F(PanelTest, BuiltWithDefaultsAndNoModelLoaded) {
    FoodPanel& p = make();
    EXPECT_EQ(p.keys[0].get(), "V");
    EXPECT_EQ(p.keys[1].get(), "G");
    EXPECT_EQ(p.limits[0].get(), "10");
    EXPECT_EQ(p.limits[1].get(), "10");
    EXPECT_EQ(p.cooldown.get(), "30");
    EXPECT_TRUE(p.preview.get());
    EXPECT_EQ(p.roi_labels[0].get(), NOT_PICKED_TEXT);
    EXPECT_EQ(p.readings[1].get(), NOT_READ_TEXT);
    EXPECT_EQ(p.status.get(), IDLE_TEXT);
    EXPECT_TRUE(p.rois.empty());
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(p.blocks_fishing());
    // The packer holds the page: body first, then the live box.
    const auto children = in->call({"pack", "slaves", top.path()}).to_list();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].str(), p.body.path());
    EXPECT_EQ(children[1].str(), p.live.path());
    // The model is loaded by the worker's first job, not at construction.
    EXPECT_TRUE(wait_for([&] { return !p.hotkeys.empty(); }));
    EXPECT_EQ(opens, 0);
}

TEST_F(PanelTest, LoadsTheSettingsFileButNeverTheReadOnlyBoxOrTheStatus) {
    write_settings(R"({"rois": {"water": [0.3, 0.1, 0.05, 0.03], "food": [0.1, 0.1, 0.05, 0.03]}, )"
                   R"("keys": {"food": "Q", "water": "5"}, "limits": {"food": 150, "water": 33}, "cooldown": 60})");
    FoodPanel& p = make();
    EXPECT_EQ(p.keys[0].get(), "Q");
    EXPECT_EQ(p.keys[1].get(), "5");
    EXPECT_EQ(p.limits[0].get(), "150");  // unchecked until start or save
    EXPECT_EQ(p.cooldown.get(), "60");
    EXPECT_EQ(p.roi_labels[0].get(), PICKED_TEXT);
    EXPECT_EQ(p.roi_labels[1].get(), PICKED_TEXT);
    EXPECT_TRUE(p.rois.both());
    EXPECT_TRUE(p.preview.get());
    EXPECT_EQ(p.status.get(), IDLE_TEXT);
    p.start();
    EXPECT_EQ(p.status.get(), RANGE_TEXT);
    EXPECT_EQ(p.start_at, 0.0);
}

TEST_F(PanelTest, ADamagedFileSaysWhyAndIsLeftForTheUser) {
    const std::string damaged = R"({"rois": {"food": [0.1, 0.1, 0.05, 0.03]}, "keys": {"food": "Q"}})";
    write_settings(damaged);
    FoodPanel& p = make();
    EXPECT_EQ(p.keys[0].get(), "Q");  // what came before the damage
    EXPECT_EQ(p.limits[0].get(), "10");
    EXPECT_NE(p.status.get().find("ไฟล์ตั้งค่าอาหาร/น้ำเสีย"), std::string::npos) << p.status.get();
    EXPECT_EQ(core::read_file(dir / SETTINGS_FILE), damaged);
}

TEST_F(PanelTest, SaveWritesOnlyAValidForm) {
    FoodPanel& p = make();
    p.rois.set(Kind::food, FOOD_AREA);
    p.limits[0].set(" 42 ");
    p.save();
    EXPECT_EQ(p.status.get(), SAVED_TEXT);
    EXPECT_EQ(core::read_file(dir / SETTINGS_FILE),
              R"({"rois": {"food": [0.1, 0.1, 0.05, 0.03]}, "keys": {"food": "V", "water": "G"}, )"
              R"("limits": {"food": 42, "water": 10}, "cooldown": 30})");

    p.keys[1].set("V");
    p.save();
    EXPECT_EQ(p.status.get(), KEYS_TEXT);
    EXPECT_NE(core::read_file(dir / SETTINGS_FILE)->find("\"water\": \"G\""), std::string::npos);

    // A folder in the file's place: the system's own words, nothing else changes.
    p.keys[1].set("G");
    std::filesystem::remove(dir / SETTINGS_FILE);
    std::filesystem::create_directories(dir / SETTINGS_FILE / "x");
    p.save();
    EXPECT_FALSE(p.status.get().empty());
    EXPECT_NE(p.status.get(), SAVED_TEXT);
    EXPECT_TRUE(p.rois.find(Kind::food));
}

TEST_F(PanelTest, StartIsRefusedWithTheFormsReason) {
    struct Case {
        const char* name;
        std::function<void(FoodPanel&)> setup;
        std::string status;
    };
    const Case cases[] = {
        {"only the food area", [](FoodPanel& p) { p.rois.set(Kind::food, FOOD_AREA); }, NEED_AREAS_TEXT},
        {"no area", [](FoodPanel&) {}, NEED_AREAS_TEXT},
        {"a limit of 0",
         [](FoodPanel& p) {
             p.rois.set(Kind::food, FOOD_AREA);
             p.rois.set(Kind::water, WATER_AREA);
             p.limits[1].set("0");
         },
         RANGE_TEXT},
        {"the same key twice",
         [](FoodPanel& p) {
             p.rois.set(Kind::food, FOOD_AREA);
             p.rois.set(Kind::water, WATER_AREA);
             p.keys[1].set("V");
         },
         KEYS_TEXT},
    };
    for (const Case& c : cases) {
        FoodPanel& p = make();
        c.setup(p);
        const int generation = p.generation;
        p.start();
        EXPECT_EQ(p.status.get(), c.status) << c.name;
        EXPECT_EQ(p.start_at, 0.0) << c.name;
        EXPECT_EQ(p.generation, generation) << c.name;
        panel.reset();
        top.destroy();
    }
}

TEST_F(PanelTest, F11TogglesOnceAPressAndTheCountdownEndsOnTheGame) {
    write_both_areas();
    FoodPanel& p = make();
    os.set_key(platform::VirtualKey::F11, true);
    ASSERT_TRUE(wait_for([&] { return p.start_at != 0; }));
    EXPECT_EQ(p.status.get(), COUNTDOWN_TEXT);
    // Held over many ticks: still one press.
    const int generation = p.generation;
    for (int i = 0; i < 5; ++i) p.tick();
    EXPECT_EQ(p.generation, generation);
    EXPECT_NE(p.start_at, 0.0);
    os.set_key(platform::VirtualKey::F11, false);
    ASSERT_TRUE(wait_for([&] { return !p.hotkeys[122]; }));

    // A second press during the countdown stops it.
    os.set_key(platform::VirtualKey::F11, true);
    ASSERT_TRUE(wait_for([&] { return p.start_at == 0; }));
    EXPECT_EQ(p.status.get(), STOPPED_TEXT);
    os.set_key(platform::VirtualKey::F11, false);
    ASSERT_TRUE(wait_for([&] { return !p.hotkeys[122]; }));

    // The countdown ends over a window of ours: refused, not running.
    p.start();
    front(99);
    clock.advance(3.0);
    ASSERT_TRUE(wait_for([&] { return p.start_at == 0; }));
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.status.get(), std::string(FAILURE_PREFIX) + "กรุณาสลับไปเกมระหว่างนับถอยหลัง");

    // Over the game: running, and the first read is handed over at once.
    p.start();
    front(GAME);
    clock.advance(3.0);
    ASSERT_TRUE(wait_for([&] { return p.running && p.inflight; }));
    EXPECT_EQ(p.target, GAME);
}

TEST_F(PanelTest, TheReadOnlyBoxStopsTheFeatureEachTimeItChanges) {
    write_both_areas();
    FoodPanel& p = make();
    const std::string box = p.body.path() + ".setup.preview";
    // Running with the item key down: unticked, the run stops and the key is let go.
    run_game();
    p.held = 47;
    const int generation = p.generation;
    in->call({box, "invoke"});
    EXPECT_FALSE(p.preview.get());
    EXPECT_FALSE(p.running);
    EXPECT_GT(p.generation, generation);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(keys(), (std::vector<Event>{{Event::Key, 47, false, true}}));
    EXPECT_EQ(p.status.get(), STOPPED_TEXT);

    // Counting down: ticked again, the countdown is over and its end starts nothing.
    p.start();
    ASSERT_NE(p.start_at, 0.0);
    in->call({box, "invoke"});
    EXPECT_TRUE(p.preview.get());
    EXPECT_EQ(p.start_at, 0.0);
    EXPECT_EQ(p.status.get(), STOPPED_TEXT);
    clock.advance(3.0);
    p.tick();
    EXPECT_FALSE(p.running);
    EXPECT_TRUE(failures.empty());
}

TEST_F(PanelTest, ReadsAreShownAndOnlyLowReadingsThatAgreeUseTheItem) {
    write_both_areas();
    FoodPanel& p = make();
    p.preview.set(false);
    paint(60, 255);
    run_game();
    drain();
    EXPECT_EQ(p.readings[0].get(), "อาหาร: 60% · 60% (0.99) / 60% (0.99)");
    EXPECT_EQ(p.readings[1].get(), "น้ำ: อ่านไม่ชัด ·  (0.00) /  (0.00)");
    EXPECT_EQ(p.status.get(), MSG_WATCHING);
    EXPECT_FALSE(p.photo_labels[0].cget("-image").empty());
    EXPECT_EQ(opens, 1);

    for (int i = 0; i < 2; ++i) read_values(40, 80);
    EXPECT_TRUE(keys().empty());
    read_values(40, 80);  // the third low reading
    EXPECT_EQ(p.status.get(), "ใช้อาหาร ปุ่ม V · รอตรวจผล");
    EXPECT_EQ(keys(), (std::vector<Event>{{Event::Key, 47, true, true}}));
    EXPECT_EQ(p.held, 47);
    clock.advance(0.1);  // let go at the first tick 0.1 s later
    ASSERT_TRUE(wait_for([&] { return !p.held; }));
    EXPECT_EQ(keys().back(), (Event{Event::Key, 47, false, true}));
    EXPECT_TRUE(p.blocks_fishing());  // for 15 s after the use
    EXPECT_TRUE(p.control.pending);

    // The rise confirms the use.
    read_values(44, 80);
    EXPECT_EQ(p.status.get(), MSG_ROSE);
    EXPECT_FALSE(p.control.pending);
    clock.advance(15.0);
    EXPECT_FALSE(p.blocks_fishing());
}

TEST_F(PanelTest, NoRiseWithinFifteenSecondsStopsTheRun) {
    write_both_areas();
    FoodPanel& p = make();
    p.preview.set(false);
    paint(40, 80);
    run_game();
    for (int i = 0; i < 2; ++i) read_values(40, 80);
    ASSERT_TRUE(p.control.pending);
    read_values(41, 80);
    EXPECT_EQ(p.status.get(), MSG_AWAIT_RISE);

    // Stopped and started again within the block: fishing still waits, the pause still counts.
    const double block = p.control.block_until, pause = p.control.cooldown;
    p.stop();
    EXPECT_TRUE(p.blocks_fishing());
    p.start();
    EXPECT_EQ(p.control.block_until, block);
    EXPECT_EQ(p.control.cooldown, pause);
    EXPECT_FALSE(p.control.pending);

    // A run whose use never shows a rise stops.
    clock.advance(3.0);
    ASSERT_TRUE(wait_for([&] { return p.running; }));
    for (int i = 0; i < 3; ++i) read_values(40, 80);
    clock.advance(20.0);  // the pause between uses is over
    read_values(40, 80);
    read_values(40, 80);
    read_values(40, 80);
    ASSERT_TRUE(p.control.pending) << p.status.get();
    clock.advance(15.0);
    ASSERT_TRUE(wait_for([&] { return !p.running; })) << p.status.get();
    EXPECT_EQ(p.status.get(), MSG_STOP);
}

TEST_F(PanelTest, NothingIsPressedWhileSomethingElseHoldsTheGame) {
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> hold;
        std::string status;
    };
    const Case cases[] = {
        {"read-only", [](PanelTest& t) { t.panel->preview.set(true); }, std::string(READ_ONLY_PREFIX) + MSG_DUE},
        {"fishing", [](PanelTest& t) { t.fishing = true; }, MSG_BLOCKED},
        {"the update window", [](PanelTest& t) { t.updating = true; }, MSG_BLOCKED},
        {"the rail shows", [](PanelTest& t) { t.rail = true; }, MSG_BLOCKED},
    };
    for (const Case& c : cases) {
        write_both_areas();
        make();
        panel->preview.set(false);
        fishing = updating = false;
        rail = false;
        os.clear_events();
        paint(30, 80);
        c.hold(*this);
        run_game();
        for (int i = 0; i < 3; ++i) read_values(30, 80);
        EXPECT_TRUE(keys().empty()) << c.name;
        EXPECT_EQ(panel->status.get(), c.status) << c.name;
        EXPECT_FALSE(panel->control.pending) << c.name;
        panel.reset();
        top.destroy();
    }
}

TEST_F(PanelTest, PausesWhileTheGameIsNotInFrontAndResumesWithARead) {
    write_both_areas();
    FoodPanel& p = make();
    paint(60, 60);
    run_game();
    drain();
    const int generation = p.generation;
    front(OTHER);
    ASSERT_TRUE(wait_for([&] { return p.paused_at.has_value(); }));
    EXPECT_EQ(p.status.get(), PAUSED_TEXT);
    EXPECT_EQ(p.generation, generation + 1);
    // Every paused tick keeps the pause text and lets no read go out.
    clock.advance(2.0);
    for (int i = 0; i < 3; ++i) p.tick();
    EXPECT_EQ(p.status.get(), PAUSED_TEXT);
    EXPECT_EQ(p.generation, generation + 1);
    EXPECT_FALSE(p.inflight);

    front(GAME);
    ASSERT_TRUE(wait_for([&] { return !p.paused_at; }));
    EXPECT_EQ(p.status.get(), RESUMED_TEXT);
    EXPECT_TRUE(p.inflight);  // handed over in the same tick

    // Minimised counts as away too.
    os.window(GAME).minimised = true;
    ASSERT_TRUE(wait_for([&] { return p.paused_at.has_value(); }));
    os.window(GAME).minimised = false;
    ASSERT_TRUE(wait_for([&] { return !p.paused_at; }));

    // The game closed: stopped with its own text.
    os.close_window(GAME);
    ASSERT_TRUE(wait_for([&] { return !p.running; }));
    EXPECT_EQ(p.status.get(), GAME_CLOSED_TEXT);
}

TEST_F(PanelTest, APausedRunLetsGoOfItsKeyAtOnceAndMovesTheCheckDeadline) {
    write_both_areas();
    FoodPanel& p = make();
    p.held = 47;
    p.release_at = clock.monotonic() + 100;
    p.control.pending = Consumption::Pending{Kind::food, 30, 500.0};
    p.running = true;
    p.target = GAME;
    front(GAME);
    p.pause(1000.0);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(keys(), (std::vector<Event>{{Event::Key, 47, false, true}}));
    p.pause(1002.0);  // a later tick of the same pause changes nothing more
    EXPECT_EQ(*p.paused_at, 1000.0);
    p.resume(1010.0);
    EXPECT_EQ(p.control.pending->deadline, 510.0);
    EXPECT_EQ(p.next_read, 0.0);
    const std::string text = p.status.get();
    p.resume(1020.0);  // not paused: nothing at all
    EXPECT_EQ(p.status.get(), text);
    EXPECT_EQ(p.control.pending->deadline, 510.0);
}

TEST_F(PanelTest, StaleAndLateResultsAreNotActedOn) {
    write_both_areas();
    FoodPanel& p = make();
    p.preview.set(false);
    paint(30, 30);
    hold_reads();
    run_game();
    ASSERT_TRUE(wait_for([&] { return read_held(); }));
    // A read that began more than 2.5 s before its result is handled.
    clock.advance(2.6);
    open_gate();
    ASSERT_TRUE(wait_for([&] { return p.status.get() == LATE_TEXT; })) << p.status.get();
    EXPECT_EQ(p.readings[0].get(), NOT_READ_TEXT);
    EXPECT_TRUE(p.control.history.food.empty());

    // A read that was in flight when the run stopped: dropped, yet the next read may go.
    hold_reads();
    clock.advance(1.0);
    ASSERT_TRUE(wait_for([&] { return p.inflight && read_held(); }));
    p.stop();
    open_gate();
    ASSERT_TRUE(wait_for([&] { return !p.inflight; }));
    EXPECT_EQ(p.status.get(), STOPPED_TEXT);
    EXPECT_TRUE(keys().empty());
}

TEST_F(PanelTest, FailuresStopTheRunWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> before;
        std::string status;
    };
    const Case cases[] = {
        {"the recogniser cannot load", [](PanelTest& t) { t.fail_open = true; },
         std::string(FAILURE_PREFIX) + "recogniser files missing"},
        {"a grab fails",
         [](PanelTest& t) { t.os.set_grabber([](const platform::Box&) -> cv::Mat { throw std::runtime_error("no grab"); }); },
         std::string(FAILURE_PREFIX) + "no grab"},
        {"the game shrank so a box is too small",
         [](PanelTest& t) { t.os.window(GAME).client = {0, 0, 7000, 3600}; },
         std::string(FAILURE_PREFIX) + AREA_CHANGED_TEXT},
    };
    for (const Case& c : cases) {
        write_both_areas();
        make();
        os.set_grabber(nullptr);
        os.window(GAME).client = CLIENT;
        fail_open = false;
        opens = 0;
        c.before(*this);
        panel->start();
        front(GAME);
        clock.advance(3.0);
        ASSERT_TRUE(wait_for([&] { return panel->status.get() == c.status; })) << c.name << ": " << panel->status.get();
        EXPECT_FALSE(panel->running) << c.name;
        EXPECT_TRUE(wait_for([&] { return !panel->inflight; })) << c.name;
        panel.reset();
        top.destroy();
    }
    // The reader is tried again at the next start.
    write_both_areas();
    make();
    os.window(GAME).client = CLIENT;
    fail_open = true;
    opens = 0;
    run_game();
    ASSERT_TRUE(wait_for([&] { return !panel->running; }));
    fail_open = false;
    panel->start();
    clock.advance(3.0);
    ASSERT_TRUE(wait_for([&] { return panel->readings[0].get() != NOT_READ_TEXT; })) << panel->status.get();
    EXPECT_EQ(opens, 2);
}

TEST_F(PanelTest, ARefusedKeyStopsTheRunAndEveryKeyIsLetGoOnceAccepted) {
    write_both_areas();
    FoodPanel& p = make();
    p.preview.set(false);
    paint(30, 80);
    // The key-down refused: stopped with the sender's message; the key-up still follows.
    os.refuse_next(1);
    run_game();
    for (int i = 0; i < 2; ++i) read_values(30, 80);
    ASSERT_TRUE(wait_for([&] { return !p.running; }));
    EXPECT_EQ(p.status.get(), std::string(FAILURE_PREFIX) + "Windows ปฏิเสธการกดไอเท็ม");
    EXPECT_FALSE(p.held);
    EXPECT_TRUE(os.held_keys().empty());

    // The key-up refused for a while: held, fishing blocked, tried again every tick.
    os.clear_events();
    p.start();
    clock.advance(3.0);
    ASSERT_TRUE(wait_for([&] { return p.running; }));
    os.refuse_scan(47);
    p.held = 47;
    p.release_at = 0;
    ASSERT_TRUE(wait_for([&] { return keys().size() >= 3; }));
    EXPECT_TRUE(p.held);
    EXPECT_TRUE(p.blocks_fishing());
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.status.get(), std::string(FAILURE_PREFIX) + "Windows ปฏิเสธการกดไอเท็ม");
    os.accept_all();
    ASSERT_TRUE(wait_for([&] { return !p.held; }));
    EXPECT_FALSE(keys().back().down);
    EXPECT_TRUE(keys().back().accepted);
}

// Every way a run is stopped, with the item key down and its key-up refused: the stop is done
// in full and says so, the key stays marked as held, and it goes up once the system takes it
// (the tick tries again; after close, the release at exit).
TEST_F(PanelTest, AStopWhoseKeyUpIsRefusedStopsInFullAndKeepsTheKeyForTheRetry) {
    const std::string refused = std::string(FAILURE_PREFIX) + "Windows ปฏิเสธการกดไอเท็ม";
    auto invoke = [](const std::string& widget) {
        return [widget](PanelTest& t) { t.in->call({t.panel->body.path() + widget, "invoke"}); };
    };
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> stop;
        bool closed = false;
    };
    const Case cases[] = {
        {"stop()", [](PanelTest& t) { t.panel->stop(); }},
        {"the stop button", invoke(".setup.buttons.stop")},
        {"the start button", invoke(".setup.buttons.start")},
        {"the read-only box", invoke(".setup.preview")},
        {"F11",
         [](PanelTest& t) {
             t.os.set_key(platform::VirtualKey::F11, true);
             ASSERT_TRUE(t.wait_for([&] { return !t.panel->running; }));
             t.os.set_key(platform::VirtualKey::F11, false);
         }},
        {"the game window closed",
         [](PanelTest& t) {
             t.os.close_window(GAME);
             ASSERT_TRUE(t.wait_for([&] { return !t.panel->running; }));
         }},
        {"a number-area pick", [](PanelTest& t) { t.panel->select(Kind::food); }},
        {"close()", [](PanelTest& t) { t.panel->close(); }, true},
    };
    for (const Case& c : cases) {
        write_both_areas();
        FoodPanel& p = make();
        os.window(GAME).exists = true;
        os.accept_all();
        failures.clear();
        run_game();
        // The item key went down a moment ago; its hold is not over yet.
        ASSERT_TRUE(os.send_key(47, true));
        p.held = 47;
        p.release_at = clock.monotonic() + 0.1;
        p.control.pending = Consumption::Pending{Kind::food, 30, clock.monotonic() + 15};
        os.clear_events();
        os.refuse_scan(47);
        const int generation = p.generation;

        EXPECT_NO_THROW(c.stop(*this)) << c.name;
        EXPECT_TRUE(failures.empty()) << c.name << ": " << (failures.empty() ? "" : failures[0]);
        EXPECT_FALSE(p.running) << c.name;
        EXPECT_EQ(p.start_at, 0.0) << c.name;
        EXPECT_GT(p.generation, generation) << c.name;
        EXPECT_FALSE(p.control.pending) << c.name;
        EXPECT_EQ(p.status.get(), refused) << c.name;
        EXPECT_EQ(p.held, 47) << c.name;
        EXPECT_TRUE(os.held(47)) << c.name;
        EXPECT_TRUE(p.blocks_fishing()) << c.name;
        EXPECT_EQ(p.closed, c.closed) << c.name;
        ASSERT_FALSE(keys().empty()) << c.name;
        EXPECT_EQ(keys().back(), (Event{Event::Key, 47, false, false})) << c.name;

        if (c.closed) {
            // No tick any more: the release at exit raises the refusal until the system takes it.
            EXPECT_THROW(p.release_all(), core::UserError) << c.name;
            EXPECT_EQ(p.held, 47) << c.name;
            os.accept_all();
            EXPECT_NO_THROW(p.release_all()) << c.name;
            EXPECT_FALSE(p.held) << c.name;
        } else {
            os.accept_all();
            clock.advance(0.1);
            EXPECT_TRUE(wait_for([&] { return !p.held; })) << c.name;
        }
        EXPECT_FALSE(os.held(47)) << c.name;
        EXPECT_EQ(keys().back(), (Event{Event::Key, 47, false, true})) << c.name;
        EXPECT_TRUE(failures.empty()) << c.name;
        panel.reset();
        top.destroy();
    }
}

TEST_F(PanelTest, CloseStopsForGoodAndEndsTheTick) {
    write_both_areas();
    FoodPanel& p = make();
    run_game();
    p.close();
    EXPECT_TRUE(p.closed);
    EXPECT_FALSE(p.running);
    EXPECT_EQ(p.status.get(), STOPPED_TEXT);
    p.close();
    // A tick that was armed does nothing any more: F11 goes unheard.
    os.set_key(platform::VirtualKey::F11, true);
    p.tick();
    EXPECT_EQ(p.start_at, 0.0);
    os.set_key(platform::VirtualKey::F11, false);
}

}  // namespace
}  // namespace food_water::testing
