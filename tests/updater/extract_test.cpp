#include "updater/extract.h"

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "core/user_error.h"
#include "release_fixture.h"

namespace {

namespace fs = std::filesystem;
using release_fixture::file;
using release_fixture::folder;
using release_fixture::make_zip;
using release_fixture::ZipEntry;

const std::string TOP = "SorelFishingBot-Online/";

class Extract : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pelq-extract-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The message of the refusal, "" when the archive was extracted.
    std::string run(const std::vector<ZipEntry>& entries) {
        core::write_file_atomic(dir / "release.zip", make_zip(entries));
        fs::remove_all(dir / "app");
        try {
            updater::extract(dir / "release.zip", dir / "app");
            return "";
        } catch (const core::UserError& e) {
            return e.what();
        }
    }

    fs::path dir;
};

TEST_F(Extract, WritesTheTopFolderContentWithNamesNormalised) {
    ASSERT_EQ(run({file(TOP + "SorelFishingBot.exe", "program"), file("SorelFishingBot-Online\\lib\\a.dll", "dll"),
                   file(TOP + "/b.txt", "b"), file(TOP + "./c/./d.txt", "d"), folder(TOP + "empty/"),
                   file(TOP + "ไทย.txt", "thai")}),
              "");
    EXPECT_EQ(core::read_file(dir / "app/SorelFishingBot.exe"), "program");
    EXPECT_EQ(core::read_file(dir / "app/lib/a.dll"), "dll");
    EXPECT_EQ(core::read_file(dir / "app/b.txt"), "b");
    EXPECT_EQ(core::read_file(dir / "app/c/d.txt"), "d");
    EXPECT_TRUE(fs::is_directory(dir / "app/empty"));
    EXPECT_EQ(core::read_file(dir / "app" / fs::path(u8"ไทย.txt")), "thai");
}

TEST_F(Extract, RefusesUnsafeNamesAndStopsThere) {
    const std::vector<std::string> unsafe = {
        "/SorelFishingBot-Online/a", TOP + "../a", TOP + "lib/../../a", "SorelFishingBot-Online\\..\\a",
        TOP + "C:a", TOP + "a:b", "C:/SorelFishingBot-Online/a", TOP + "readme.", TOP + "readme ",
        "sorelfishingbot-online/a", "Other/a", "SorelFishingBot-Online", TOP, "a",
        std::string("SorelFishingBot-Online/\0/../x", 29),
    };
    for (const std::string& name : unsafe) {
        EXPECT_EQ(run({file(TOP + "before.txt"), file(name), file(TOP + "SorelFishingBot.exe")}), updater::UNSAFE_PATH)
            << name;
        EXPECT_TRUE(fs::exists(dir / "app/before.txt")) << name;
        EXPECT_FALSE(fs::exists(dir / "app/SorelFishingBot.exe")) << name;
        EXPECT_FALSE(fs::exists(dir / "a")) << name;
    }
    ZipEntry link = file(TOP + "link", "/etc/passwd");
    link.external = 0120777u << 16;
    EXPECT_EQ(run({link, file(TOP + "SorelFishingBot.exe")}), updater::UNSAFE_PATH);
}

TEST_F(Extract, NamesAreTakenAsStoredAndDecodedByTheirUtf8Flag) {
    auto stored = [](std::string name, bool utf8_flag, std::string extra = "") {
        ZipEntry e = file(std::move(name), "data");
        e.utf8_flag = utf8_flag;
        e.extra = std::move(extra);
        return e;
    };
    using release_fixture::unicode_path_field;
    const std::string thai = "ไทย.txt";
    struct Case {
        const char* what;
        ZipEntry entry;
        std::string refusal;  // "" when extracted
        std::u8string lands;  // below app, when extracted
        std::u8string not_at;
    };
    const std::vector<Case> cases = {
        // 0x82 is é in code page 437 and a control character in Latin-1.
        {"code page 437", stored(TOP + "caf\x82.txt", false), "", u8"café.txt", u8""},
        {"UTF-8 bytes without the flag", stored(TOP + thai, false), "", u8"α╣äα╕ùα╕ó.txt", u8"ไทย.txt"},
        {"UTF-8 with the flag", stored(TOP + thai, true), "", u8"ไทย.txt", u8""},
        {"a Unicode path field naming it otherwise",
         stored(TOP + "stored.txt", false, unicode_path_field(TOP + "stored.txt", TOP + "unicode.txt")), "",
         u8"stored.txt", u8"unicode.txt"},
        {"an unsafe stored name under a safe Unicode path field",
         stored(TOP + "../evil.txt", false, unicode_path_field(TOP + "../evil.txt", TOP + "ok.txt")),
         updater::UNSAFE_PATH, u8"", u8"ok.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({c.entry, file(TOP + "SorelFishingBot.exe")}), c.refusal) << c.what;
        if (!c.lands.empty()) {
            EXPECT_EQ(core::read_file(dir / "app" / fs::path(c.lands)), "data") << c.what;
        }
        if (!c.not_at.empty()) {
            EXPECT_FALSE(fs::exists(dir / "app" / fs::path(c.not_at))) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
}

TEST_F(Extract, RefusesTheSecondOfTwoEntriesWithOneTargetAfterWritingTheFirst) {
    struct Case {
        ZipEntry first, second;
    };
    const std::vector<Case> cases = {
        {file(TOP + "a.txt", "first"), file(TOP + "a.txt", "second")},
        {file(TOP + "Readme.txt", "first"), file(TOP + "README.TXT", "second")},
        {file(TOP + "x", "first"), folder(TOP + "x/")},
        {file(TOP + "Straße.txt", "first"), file(TOP + "STRASSE.txt", "second")},
        {file(TOP + "a/b", "first"), file(TOP + "a//b", "second")},
    };
    for (const Case& c : cases) {
        const std::string& name = c.second.name;
        EXPECT_EQ(run({file(TOP + "before.txt"), c.first, c.second, file(TOP + "SorelFishingBot.exe")}),
                  updater::DUPLICATE_NAME)
            << name;
        EXPECT_TRUE(fs::exists(dir / "app/before.txt")) << name;
        const std::string first = c.first.name.substr(TOP.size());
        EXPECT_EQ(core::read_file(dir / "app" / fs::path(std::u8string(first.begin(), first.end()))), "first") << name;
        EXPECT_FALSE(fs::exists(dir / "app/SorelFishingBot.exe")) << name;
    }
}

TEST_F(Extract, CountAndDeclaredSizesAreCheckedBeforeAnythingIsWritten) {
    std::vector<ZipEntry> many;
    for (int i = 0; i < 4999; ++i) many.push_back(file(TOP + "f" + std::to_string(i)));
    many.push_back(file(TOP + "SorelFishingBot.exe"));
    EXPECT_EQ(run(many), "");
    many.push_back(file(TOP + "one-more"));
    EXPECT_EQ(run(many), updater::TOO_LARGE);
    EXPECT_FALSE(fs::exists(dir / "app"));

    // Declared sizes adding up to one byte past 1 GiB, though the data is tiny.
    ZipEntry big = file(TOP + "big", "b");
    big.declared = 1u << 30;
    EXPECT_EQ(run({big, file(TOP + "SorelFishingBot.exe")}), updater::TOO_LARGE);
    EXPECT_FALSE(fs::exists(dir / "app"));
    // Exactly 1 GiB passes the limit; the entry then fails on its own data, not on the limit.
    big.declared = (1u << 30) - 1;
    core::write_file_atomic(dir / "release.zip", make_zip({big, file(TOP + "SorelFishingBot.exe")}));
    EXPECT_THROW(updater::extract(dir / "release.zip", dir / "app"), std::runtime_error);
    try {
        updater::extract(dir / "release.zip", dir / "app2");
    } catch (const core::UserError& e) {
        ADD_FAILURE() << e.what();
    } catch (const std::exception&) {
    }
}

TEST_F(Extract, EntryDataMustMatchWhatTheDirectorySays) {
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    ZipEntry longer = file(TOP + "data.bin", "0123456789");
    longer.declared = 3;
    ZipEntry shorter = file(TOP + "data.bin", "012");
    shorter.declared = 10;
    ZipEntry bad_crc = file(TOP + "data.bin", "0123456789");
    bad_crc.crc = 12345;
    for (const Case& c : {Case{"more data than declared", longer}, Case{"less data than declared", shorter},
                          Case{"CRC mismatch", bad_crc}}) {
        core::write_file_atomic(dir / "release.zip", make_zip({c.entry, file(TOP + "SorelFishingBot.exe")}));
        fs::remove_all(dir / "app");
        EXPECT_THROW(updater::extract(dir / "release.zip", dir / "app"), std::runtime_error) << c.what;
        EXPECT_LE(fs::exists(dir / "app/data.bin") ? fs::file_size(dir / "app/data.bin") : 0u,
                  c.entry.declared.value_or(10))
            << c.what;
        EXPECT_FALSE(fs::exists(dir / "app/SorelFishingBot.exe")) << c.what;
    }
    core::write_file_atomic(dir / "release.zip", "this is no zip file");
    EXPECT_THROW(updater::extract(dir / "release.zip", dir / "app"), std::runtime_error);
}

TEST_F(Extract, WithoutTheProgramInTheTopFolderEverythingIsWrittenThenRefused) {
    EXPECT_EQ(run({file(TOP + "a.txt"), file(TOP + "bin/SorelFishingBot.exe"), folder(TOP + "SorelFishingBot.exe/")}),
              updater::NO_PROGRAM);
    EXPECT_TRUE(fs::exists(dir / "app/a.txt"));
    EXPECT_TRUE(fs::exists(dir / "app/bin/SorelFishingBot.exe"));
}

}  // namespace
