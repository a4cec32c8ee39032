/*
 * Runs the release self-test against a main window built by the fixture, and tests the font lookup
 * and the text picture on their own. The environment is passed in as a function, so a case can
 * have a Windows folder or none without touching the process. The failure cases put the window
 * into a state that must not pass and expect SmokeFailure; where that state would also decide the
 * next expectation, it is undone first.
 */
#include "release_smoke/check.h"

#include <gtest/gtest.h>

#include "main_window/app_fixture.h"
#include "skill_ctrl/ctrl_setting.h"
#include "skill_macro/skill_panel.h"

namespace {

// The map is captured by value, so the returned function can outlive the argument. A name not in
// the map gives no value, which differs from an empty one.
release_smoke::Env env_with(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(PercentFont, TheWindowsFontWhereThereIsAWindowsFolderElseItsMetricTwin) {
    EXPECT_EQ(release_smoke::percent_font(env_with({{"SystemRoot", "C:\\Windows"}})),
              std::filesystem::path("C:\\Windows") / "Fonts" / "arialbd.ttf");
    EXPECT_EQ(release_smoke::percent_font(env_with({})).filename(), "LiberationSans-Bold.ttf");
}

TEST(PercentFont, ThePictureIsCroppedCloseAroundTheText) {
    const cv::Mat p = release_smoke::percent_picture(release_smoke::percent_font(env_with({})));
    // Stops here on an empty picture; the loop below would otherwise go on to read row -1.
    ASSERT_FALSE(p.empty());
    EXPECT_LT(p.rows, 40);
    EXPECT_LT(p.cols, 95);
    // One background row above and below the ink.
    const cv::Vec3b bg(0x40, 0x3a, 0x30);
    for (int x = 0; x < p.cols; ++x) {
        EXPECT_EQ(p.at<cv::Vec3b>(0, x), bg);
        EXPECT_EQ(p.at<cv::Vec3b>(p.rows - 1, x), bg);
    }
}

using SelfTest = AppTest;

TEST_F(SelfTest, AFreshMainWindowPasses) {
    main_window::App& a = make();
    EXPECT_NO_THROW(release_smoke::check(a, env_with({{"TEMP", dir.string()}})));
    EXPECT_NO_THROW(release_smoke::check(a, env_with({})));  // the summary of "." then
}

TEST_F(SelfTest, AReleaseMissingAnIconFileFailsFirstWithItsMessage) {
    main_window::App& a = make();
    const std::filesystem::path release = dir / "release";
    // Clears the folder first, so a file shipped for one case can't satisfy the next.
    auto ship = [&](const std::vector<const char*>& files) {
        std::filesystem::remove_all(release);
        std::filesystem::create_directories(release);
        for (const char* f : files) core::write_file_atomic(release / f, "icon");
    };
    struct Case {
        const char* what;
        std::vector<const char*> shipped;
    };
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(a);  // a later step fails too: the icons come first
    for (const Case& c : {Case{"no icon", {}}, Case{"no picture icon", {"pelq.ico"}},
                          Case{"no Windows icon", {"pelq_icon.png"}}}) {
        ship(c.shipped);
        try {
            release_smoke::check(a, env_with({}), {release});
            // Reached when check returns normally, which the catch alone would not notice.
            ADD_FAILURE() << c.what;
        } catch (const release_smoke::SmokeFailure& e) {
            EXPECT_STREQ(e.what(), release_smoke::ICONS_MISSING) << c.what;
        }
    }
    a.fishing->run().stop();
    ship({"pelq.ico", "pelq_icon.png"});
    EXPECT_NO_THROW(release_smoke::check(a, env_with({}), {release}));
}

TEST_F(SelfTest, FailsWhileFishingRunsOrWithoutTheFont) {
    main_window::App& a = make();
    os.add_window(7, 4242, {0, 0, 1920, 1080});
    fish_on(a);
    EXPECT_THROW(release_smoke::check(a, env_with({})), release_smoke::SmokeFailure);
    // With fishing still on, the next throw could not be put down to the missing font.
    a.fishing->run().stop();
    // A Windows folder without the font.
    EXPECT_THROW(release_smoke::check(a, env_with({{"SystemRoot", dir.string()}})), release_smoke::SmokeFailure);
}

TEST_F(SelfTest, AUsersOwnLeftCtrlSettingForQPassesButALabelAtOddsWithItFails) {
    main_window::App& a = make();
    ASSERT_TRUE(a.skill);
    const skill_core::Slot q = skill_core::Slot::Q;
    a.skill->ctrl_mode[q].set(skill_ctrl::ctrl_text(skill_ctrl::CtrlMode::After));
    a.skill->refresh_ctrl_text(q);
    // If the label already had this text, setting it below would create no mismatch and the last
    // expectation would prove nothing.
    ASSERT_NE(a.skill->ctrl_label[q].get(), "ไม่ใช้");
    EXPECT_NO_THROW(release_smoke::check(a, env_with({})));

    a.skill->ctrl_label[q].set("ไม่ใช้");
    EXPECT_THROW(release_smoke::check(a, env_with({})), release_smoke::SmokeFailure);
}

TEST_F(SelfTest, FailsWhileAutoSkillRunsOrIsNotReadOnly) {
    main_window::App& a = make();
    a.skill->preview.set(false);
    EXPECT_THROW(release_smoke::check(a, env_with({})), release_smoke::SmokeFailure);
    // Read-only again, so the next throw comes from the running flag.
    a.skill->preview.set(true);
    a.skill->running = true;
    EXPECT_THROW(release_smoke::check(a, env_with({})), release_smoke::SmokeFailure);
    a.skill->running = false;
}

}  // namespace
