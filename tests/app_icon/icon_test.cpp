/*
 * Tests the search for the icon files and their use on real Tk windows. IconFolders gives each
 * test two empty temporary folders to fill, in a known search order; IconGui adds a toplevel on
 * the shared interpreter and skips its tests when there is none. The files in the source tree's
 * assets folder serve as the good examples, short texts as the damaged ones.
 */
#include "app_icon/icon.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tk/testing.h"

namespace {

namespace fs = std::filesystem;

const fs::path ASSETS = fs::path(PELQ_SOURCE_DIR) / "assets";

class IconFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number and a clock reading together keep parallel or repeated runs out of each
        // other's folders.
        base = fs::temp_directory_path() /
               ("pelq-icon-" + std::to_string(std::random_device{}()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        first = base / "a";
        second = base / "b";
        fs::create_directories(first);
        fs::create_directories(second);
    }
    void TearDown() override {
        // With an error code a failed clean-up is ignored instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // copy_file throws if the target already exists, so a test puts each name into a folder once.
    void put(const fs::path& folder, const char* name, const fs::path& from) { fs::copy_file(from, folder / name); }
    void put_text(const fs::path& folder, const char* name, const char* text) { std::ofstream(folder / name) << text; }

    fs::path base;
    fs::path first;
    fs::path second;
};

TEST_F(IconFolders, FirstRegularFileWinsAndDirectoriesAreSkipped) {
    EXPECT_EQ(app_icon::find(app_icon::ICON, {first, second}), std::nullopt);
    // A directory bearing the icon's name comes first in the search order; the regular file in the
    // second folder has to win all the same.
    fs::create_directories(first / app_icon::ICON);
    put_text(second, app_icon::ICON, "ico");
    EXPECT_EQ(app_icon::find(app_icon::ICON, {first, second}), second / app_icon::ICON);
    put_text(first, app_icon::PHOTO, "png");
    put_text(second, app_icon::PHOTO, "png");
    EXPECT_EQ(app_icon::find(app_icon::PHOTO, {first, second}), first / app_icon::PHOTO);
    // Naming the same folder twice must not change the answer.
    EXPECT_EQ(app_icon::find(app_icon::PHOTO, {first, first}), first / app_icon::PHOTO);
}

TEST(IconSearch, RunFromTheSourceTreeFindsBothShippedFiles) {
    const auto where = app_icon::folders();
    ASSERT_FALSE(where.empty());
    // Compared in canonical form, so a source tree reached through a symbolic link needs folders()
    // to resolve it as well.
    EXPECT_EQ(where.front(), fs::canonical(ASSETS));
    EXPECT_TRUE(app_icon::find(app_icon::ICON).has_value());
    EXPECT_TRUE(app_icon::find(app_icon::PHOTO).has_value());
}

// The icon property the window manager reads, or empty when none is set.
std::string net_wm_icon(const std::string& title) {
    // The title goes into a shell command without quotes, so it must hold no spaces or shell
    // characters. pclose is the deleter and is not called when popen returns null.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("xprop -name " + title + " _NET_WM_ICON 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p.get())) out += buf;
    // xprop prints the type "CARDINAL" only when the property exists. Callers test for emptiness,
    // so the first 80 characters of a long dump are enough.
    return out.find("_NET_WM_ICON(CARDINAL)") == std::string::npos ? "" : out.substr(0, 80);
}

class IconGui : public IconFolders {
protected:
    void SetUp() override {
        IconFolders::SetUp();
        in = tk::testing::shared_interp();
        // The skip leaves in null and window unmade, which is why TearDown tests in before it
        // touches the window.
        if (!in) GTEST_SKIP() << tk::testing::skip_reason();
        window = tk::Widget::root(*in).make("toplevel", "");
    }
    void TearDown() override {
        if (in && window.exists()) window.destroy();
        IconFolders::TearDown();
    }
    tk::Interp* in = nullptr;
    tk::Widget window;
};

TEST_F(IconGui, WithoutFilesNothingIsSetAndNothingThrows) {
    EXPECT_FALSE(app_icon::apply(window, {first, second}));
    // A path that was never created must give false, not an exception, even with good files at
    // hand.
    EXPECT_FALSE(app_icon::apply(tk::Widget(*in, ".no.such.window"), {ASSETS}));
}

TEST_F(IconGui, PictureIsUsedWhereTheIconFileIsNot) {
    // Tk takes .ico files only on Windows; here, and for a damaged .ico, the PNG serves.
    put_text(first, app_icon::ICON, "not an icon");
    put(second, app_icon::PHOTO, ASSETS / app_icon::PHOTO);
    EXPECT_TRUE(app_icon::apply(window, {first, second}));

    // Later top-level windows inherit it.
    auto later = tk::Widget::root(*in).make("toplevel", "");
    ASSERT_TRUE(in->run_until([&] { return later.winfo("viewable").to_bool(); }, 10));
    // xprop is optional: without it the test still checks the result of apply() but not the
    // property.
    if (std::system("command -v xprop >/dev/null 2>&1") == 0) {
        for (const auto& w : {window, later}) {
            // The process id separates parallel runs, the widget path separates the two windows of
            // this test.
            const std::string title = "pelq-icon-test-" + std::to_string(::getpid()) + w.path();
            in->call({"wm", "title", w.path(), title});
            // The property reaches the server some time after Tk asks for it.
            EXPECT_TRUE(in->run_until([&] { return !net_wm_icon(title).empty(); }, 10)) << w.path();
        }
    }
    later.destroy();
}

TEST_F(IconGui, DamagedPictureGivesFalse) {
    // No other file is on offer, so there is nothing to fall back on.
    put_text(first, app_icon::PHOTO, "not a picture");
    EXPECT_FALSE(app_icon::apply(window, {first}));
}

// With no folder list, apply() uses its default search, so this covers the shipped files from
// lookup to window.
TEST_F(IconGui, ShippedFilesGiveTheWindowItsIcon) { EXPECT_TRUE(app_icon::apply(window)); }

}  // namespace
