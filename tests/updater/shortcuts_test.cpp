/*
 * Exercises the shortcut repair from both ends: the plain tests check the quoting, the script
 * text, its encoding and the place of the marker as pure functions, while the fixture tests lay
 * out an installed version in a temporary folder and run the repair against a fake platform that
 * records command lines. A successful PowerShell run leaves a marker file in the version's folder,
 * and that marker makes a later ensure_shortcuts call return false. The fixture tests therefore
 * look at the recorded processes and the marker together.
 */
#include "updater/shortcuts.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/base64.h"
#include "core/files.h"
#include "core/utf8.h"
#include "platform/fake/fake_platform.h"

namespace {

namespace fs = std::filesystem;

// The map is captured by value, so the returned Env outlives the argument. A name missing from the
// map gives nullopt, like an unset variable, and env_with({}) is an empty environment.
updater::Env env_with(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Reads a single-quoted PowerShell literal the way PowerShell does: any of the five quote
// characters ends it unless the next character is a quote too.
std::optional<std::u32string> read_literal(std::u32string_view s, std::size_t& at) {
    // The plain apostrophe plus the range U+2018 to U+201B makes the five characters.
    auto quote = [](char32_t c) { return c == U'\'' || (c >= U'\u2018' && c <= U'\u201B'); };
    if (at >= s.size() || !quote(s[at])) return std::nullopt;
    std::u32string out;
    for (++at; at < s.size(); ++at) {
        if (quote(s[at])) {
            // A doubled quote stands for one: the first is kept and the second skipped, so o''neil
            // reads back as o'neil. Keeping s[at] itself preserves which of the five characters it
            // was.
            if (at + 1 < s.size() && quote(s[at + 1])) {
                out += s[at];
                ++at;
                continue;
            }
            // Moves past the closing quote, so the caller can compare the position with the length
            // and see whether anything follows the literal.
            ++at;
            return out;
        }
        out += s[at];
    }
    // The text ran out before a closing quote, so there is no complete literal.
    return std::nullopt;
}

TEST(Shortcuts, EveryQuoteCharacterIsDoubledSoAPathCannotLeaveItsLiteral) {
    // The second text puts U+2018 right before an apostrophe: left undoubled, the two would read
    // as one escaped quote and the value would come back changed.
    for (const std::string& text : {std::string("C:\\Users\\O'Brien\\app"), std::string("a\xe2\x80\x98'; calc; '"),
                                    std::string("\xe2\x80\x99\xe2\x80\x9a\xe2\x80\x9b"), std::string("ไทย"),
                                    std::string("")}) {
        // Decoded to code points first, because the curly quotes take three bytes each in UTF-8
        // and the reader compares single characters.
        const std::u32string lit = core::decode_utf8(updater::literal(text));
        std::size_t at = 0;
        const auto back = read_literal(lit, at);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, core::decode_utf8(text));
        EXPECT_EQ(at, lit.size()) << text;  // nothing of the value is left outside the literal
    }
}

TEST(Shortcuts, ScriptCarriesThePathsQuotedAndTheFixedSteps) {
    const fs::path exe = "/home/o'neil/SorelFishingBot/versions/3.4.3-abcdefgh/app/SorelFishingBot.exe";
    const std::string s = updater::shortcut_script(exe);
    // The apostrophe in the folder name must come out doubled in both $exe and $dir. Comparing the
    // whole beginning also fixes the order of the assignments.
    EXPECT_TRUE(s.starts_with("$ErrorActionPreference='SilentlyContinue';$exe='" + std::string("/home/o''neil/") +
                              "SorelFishingBot/versions/3.4.3-abcdefgh/app/SorelFishingBot.exe';$dir='/home/o''neil/"
                              "SorelFishingBot/versions/3.4.3-abcdefgh/app';$name='SorelFishingBot.exe';"
                              "$w=New-Object -ComObject WScript.Shell;"))
        << s;
    EXPECT_TRUE(s.ends_with("Fix ($w.CreateShortcut([IO.Path]::Combine([Environment]::GetFolderPath('Desktop'),"
                            "'Pelq Fishing.lnk')))"));
    // These pieces are searched for anywhere in the script, so the test does not fix their order.
    EXPECT_NE(s.find("Get-ChildItem -LiteralPath $p[0] -Filter *.lnk -File -Recurse:$r"), std::string::npos);
    EXPECT_NE(s.find("@([Environment]::GetFolderPath('Programs'),$true)"), std::string::npos);
    EXPECT_NE(s.find("'Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar'),$false)"), std::string::npos);

    // -EncodedCommand: UTF-16LE, no byte-order mark, standard Base64.
    const std::string enc = updater::encode_command("$a='ก'");
    // Six characters give twelve bytes: '$' becomes 24 00 and U+0E01 becomes 01 0E, low byte
    // first. The explicit length is needed because the text contains zero bytes, at the first of
    // which a plain C string would end.
    EXPECT_EQ(core::base64_decode(enc), std::string("$\0a\0=\0'\0\x01\x0e'\0", 12));
}

TEST(Shortcuts, MarkerOnlyForAnExecutableTwoLevelsBelowVersions) {
    struct Case {
        const char* exe;
        const char* marker;  // nullptr = none
    };
    // Going up from the executable, the second folder gets the marker, the third must be versions
    // and the fourth SorelFishingBot. Letter case does not matter, and the folder directly around
    // the executable may have another name, such as bin. With versions/app the levels are one too
    // few, with versions/a/b/c one too many.
    const Case cases[] = {
        {"/u/SorelFishingBot/versions/3.4.3-a/app/SorelFishingBot.exe", "/u/SorelFishingBot/versions/3.4.3-a/shortcuts.done"},
        {"/u/sorelfishingbot/VERSIONS/x/bin/sorelfishingbot.EXE", "/u/sorelfishingbot/VERSIONS/x/shortcuts.done"},
        {"/u/SorelFishingBot/versions/3.4.3-a/app/Other.exe", nullptr},
        {"/u/SorelFishingBot/versions/app/SorelFishingBot.exe", nullptr},
        {"/u/SorelFishingBot/versions/a/b/c/SorelFishingBot.exe", nullptr},
        {"/u/Elsewhere/versions/3.4.3-a/app/SorelFishingBot.exe", nullptr},
        {"/opt/pelq/SorelFishingBot.exe", nullptr},
        {"SorelFishingBot.exe", nullptr},
    };
    for (const Case& c : cases) {
        const auto m = updater::shortcut_marker(c.exe);
        if (c.marker) {
            ASSERT_TRUE(m) << c.exe;
            EXPECT_EQ(*m, fs::path(c.marker));
        } else {
            EXPECT_FALSE(m) << c.exe;
        }
    }
}

// Gives each test an installed layout with a program file and no marker yet, and an environment in
// which only SystemRoot is set.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs at the same time apart; the removal that follows
        // clears what an earlier run with the same id left.
        base = fs::temp_directory_path() / ("pelq-shortcuts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        exe = base / "SorelFishingBot/versions/3.4.3-abcdefgh/app/SorelFishingBot.exe";
        fs::create_directories(exe.parent_path());
        core::write_file_atomic(exe, "program");
        marker = base / "SorelFishingBot/versions/3.4.3-abcdefgh/shortcuts.done";
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base, exe, marker;
    platform::fake::FakePlatform os;
    updater::Env env = env_with({{"SystemRoot", "C:\\Windows"}});
};

// No result is queued and the marker is still written, so the fake's default result counts as a
// successful run.
TEST_F(Installed, ShortcutRunsPowerShellHiddenThenWritesTheMarker) {
    updater::shortcut(os, env, exe, "3.4.2");
    ASSERT_EQ(os.processes().size(), 1u);
    const auto& argv = os.processes()[0];
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(fs::path(argv[0]), fs::path("C:\\Windows") / "System32/WindowsPowerShell/v1.0/powershell.exe");
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.begin() + 4),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-EncodedCommand"}));
    EXPECT_EQ(argv[4], updater::encode_command(updater::shortcut_script(exe)));
    // The marker holds the version string given to shortcut(), here 3.4.2, and not the 3.4.3 of
    // the folder it lies in.
    EXPECT_EQ(core::read_file(marker), "3.4.2");
}

TEST_F(Installed, AFailedRunWritesNoMarker) {
    struct Case {
        const char* what;
        // Empty where no process is expected. A result is written as the time-out flag followed by
        // the exit code.
        std::optional<platform::ProcessResult> result;
        updater::Env env;
    };
    const Case cases[] = {
        {"non-zero exit", platform::ProcessResult{false, 1}, env},
        {"time-out", platform::ProcessResult{true, -1}, env},
        {"no SystemRoot", std::nullopt, env_with({})},
    };
    for (const Case& c : cases) {
        if (c.result) os.queue_process_result(*c.result);
        EXPECT_ANY_THROW(updater::shortcut(os, c.env, exe, "3.4.2")) << c.what;
        EXPECT_FALSE(fs::exists(marker)) << c.what;
    }
    EXPECT_EQ(os.processes().size(), 2u);  // nothing was run without SystemRoot
}

// shortcut() still runs PowerShell for a path that has no place for a marker, and must not throw
// over it. ensure_shortcuts() declines such a path.
TEST_F(Installed, OutsideTheInstalledLayoutShortcutRepointsButMarksNothing) {
    const fs::path loose = base / "loose/SorelFishingBot.exe";
    fs::create_directories(loose.parent_path());
    core::write_file_atomic(loose, "program");
    updater::shortcut(os, env, loose, "3.4.2");
    EXPECT_EQ(os.processes().size(), 1u);
    EXPECT_FALSE(updater::ensure_shortcuts(os, env, "3.4.2", loose));
}

TEST_F(Installed, StartUpRepairRunsOnceAVersionUntilItsMarkerExists) {
    EXPECT_TRUE(updater::ensure_shortcuts(os, env, "3.4.2", exe));
    // ensure_shortcuts() may return before the work is done, so the marker is polled for, 1000
    // times 10 ms or about ten seconds at most.
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_FALSE(updater::ensure_shortcuts(os, env, "3.4.2", exe));
    EXPECT_EQ(os.processes().size(), 1u);

    // The marker goes too, since with it in place the call would return false anyway and would say
    // nothing about the missing program.
    fs::remove(marker);
    fs::remove(exe);
    EXPECT_FALSE(updater::ensure_shortcuts(os, env, "3.4.2", exe));  // no such file
}

}  // namespace
