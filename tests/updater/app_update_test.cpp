// The main window's update button: everything stops, the dialog is waited for with the event
// loop running, and a successful install ends the main window for the new version.
#include <gtest/gtest.h>

#include "data_folder/crash_log.h"
#include "data_folder/end_line.h"
#include "fishing/game_input.h"
#include "food_water/food_panel.h"
#include "main_window/app_fixture.h"
#include "release_fixture.h"
#include "skill_macro/skill_panel.h"
#include "updater/update_window.h"

namespace {

// https.body holds what the updater downloads next: first the manifest envelope from serve(),
// later the archive if a test goes on to install. Call serve() before build() and the update.
class UpdateButton : public AppTest {
protected:
    void serve(const std::string& version) {
        // The archive comes first because the manifest is computed from it. The envelope is made
        // with keys, whose public key build() hands to the updater.
        archive = release_fixture::make_zip({release_fixture::file("SorelFishingBot-Online/SorelFishingBot.exe")});
        https.body = keys.envelope(core::dump(release_fixture::manifest_for(version, archive)));
    }

    main_window::App& build() {
        // The last field is the running version: serving 3.4.2 ends as up to date, 3.4.3 as an
        // update to install.
        auto setup = std::make_shared<updater::Setup>(updater::Setup{
            https, os, "https://127.0.0.1:9",
            [this](const char* name) -> std::optional<std::string> {
                // Stands in for the environment; names other than these two read as unset.
                if (std::string(name) == "LOCALAPPDATA") return dir.string();
                if (std::string(name) == "SystemRoot") return std::string("C:\\Windows");
                return std::nullopt;
            },
            "3.4.2"});
        setup->key = keys.public_key;
        options.update = setup;
        options.on_switch = [this](bool starting) {
            switches.push_back(starting);
            end_line.switching(starting);
        };
        options.root_path = "." + in->unique_name("app");
        app = std::make_unique<main_window::App>(os, *in, dialogs, clock, dir, options);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(wait_for([this] { return app->root.winfo("viewable").to_bool(); }));
        return *app;
    }

    release_fixture::KeyPair keys;
    release_fixture::MemoryHttps https;
    std::string archive;
    main_window::App::Options options;
    std::vector<bool> switches;
    data_folder::EndLine end_line;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character, so overlapping hits count too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(UpdateButton, HoldsOffFishingWhileTheDialogIsOpenAndClearsTheFlagAfter) {
    serve("3.4.2");
    main_window::App& a = build();
    bool seen_updating = false;
    // update_app() blocks until the dialog is gone, so the steps that inspect and close it are
    // queued beforehand and run from its event loop.
    tk::Timer later = in->after(50, [&] {
        seen_updating = a.updating;
        ASSERT_TRUE(a.update_dialog);
        ASSERT_TRUE(wait_for([&] { return !a.update_dialog->busy(); }));
        EXPECT_EQ(a.update_dialog->status(), updater::UP_TO_DATE);
        a.update_dialog->close();
    });
    a.update_app();
    EXPECT_TRUE(seen_updating);
    EXPECT_FALSE(a.updating);
    EXPECT_FALSE(a.update_dialog);
    EXPECT_TRUE(a.root.exists());
}

// One feature's refused key-up must not keep the others running with their keys down: every
// feature stops, the refusal goes on to the error handler, and the dialog does not open.
TEST_F(UpdateButton, ARefusedKeyUpStillStopsEveryFeature) {
    serve("3.4.2");
    main_window::App& a = build();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(a);
    // Brings all three features to running with a key down. Food and skill are set by hand, their
    // fields naming the same key that item_key() pressed.
    a.fishing->run().direction(fishing::SCAN_D);
    a.item_key(47, true);
    a.food->running = true;
    a.food->held = 47;
    a.item_key(16, true);
    a.skill->running = true;
    a.skill->key_down = 16;
    // Comes after the presses, so the first refusal met is that of a key-up.
    os.refuse_scan(47);

    EXPECT_THROW(a.update_app(), feature::InputRefused);
    EXPECT_FALSE(a.fishing->run().state().running);
    EXPECT_FALSE(a.food->state().running);
    EXPECT_FALSE(a.skill->state().running);
    // Only 47 stays down; fishing's key and 16 were released despite the refusal.
    EXPECT_EQ(os.held_keys(), (std::set<int>{47}));
    EXPECT_FALSE(a.update_dialog);
    EXPECT_FALSE(a.updating);
    os.accept_all();
}

TEST_F(UpdateButton, ASuccessfulInstallEndsTheMainWindowAfterTellingTheProgram) {
    serve("3.4.3");
    main_window::App& a = build();
    tk::Timer later = in->after(50, [&] {
        ASSERT_TRUE(wait_for([&] { return !a.update_dialog->busy(); }));
        // Swapped only when the check is over, since until then the body has to be the manifest.
        // The yes is also set before start().
        https.body = archive;
        dialogs.answer_yes_no(true);
        a.update_dialog->start();
    });
    // Opens the old version's run in the log, which the end line must close.
    data_folder::crash_log(data_folder::start_line("3.4.2"));
    a.update_app();
    EXPECT_FALSE(a.root.exists());
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_EQ(os.started().size(), 1u);
    EXPECT_FALSE(a.updating);

    // The new version starts and writes its start line; the old one's loop then ends.
    data_folder::crash_log(data_folder::start_line("3.4.3"));
    // The end line was already written at the switch, so at_exit() must not add a second one.
    // Written only here, it would follow the 3.4.3 start line and the order check below would
    // fail.
    end_line.at_exit();
    const std::string log = log_text();
    EXPECT_EQ(count(log, data_folder::END_LINE), 1u) << log;
    EXPECT_LT(log.find(data_folder::END_LINE), log.find(data_folder::start_line("3.4.3"))) << log;
    EXPECT_FALSE(data_folder::previous_abnormal(dir)) << log;
}

}  // namespace
