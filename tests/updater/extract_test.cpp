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
    std::string run(const std::vector<ZipEntry>& entries) { return run_archive(make_zip(entries)); }
    std::string run_archive(const std::string& bytes) {
        core::write_file_atomic(dir / "release.zip", bytes);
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

TEST_F(Extract, NamesAreTakenAsStoredInTheArchivesOwnDirectoryAndDecodedByTheirUtf8Flag) {
    auto stored = [](std::string name, bool utf8_flag, std::string extra = "") {
        ZipEntry e = file(std::move(name), "data");
        e.utf8_flag = utf8_flag;
        e.extra = std::move(extra);
        return e;
    };
    // An archive of one entry and the program.
    auto with_program = [](const ZipEntry& e) { return make_zip({e, file(TOP + "SorelFishingBot.exe")}); };
    using release_fixture::end_record;
    using release_fixture::unicode_path_field;
    using release_fixture::with_comment;
    const std::string thai = "ไทย.txt";

    // A release that stores a zip keeps that zip's end record, "PK\5\6" and all, among its own
    // bytes: a one-file zip of 121 bytes.
    const std::string data_zip = make_zip({file("payload.bin", "x")});
    ZipEntry program = file(TOP + "SorelFishingBot.exe", "program");
    program.deflate = true;
    // Big enough that only the last entries lie in the last 64 KiB, where the end record is sought.
    std::string big(200000, '\0');
    std::uint32_t seed = 7;
    for (char& c : big) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    ZipEntry big_program = file(TOP + "SorelFishingBot.exe", big);
    big_program.deflate = true;
    const std::string stored_zip_last = make_zip({big_program, file(TOP + "lib/data.zip", data_zip)});
    ASSERT_GT(stored_zip_last.size(), 2 * 65536u);
    // An end record in a comment, or in bytes after the end record (libzip reads past them),
    // lies nearer the end than the real one. These come with a directory of their own
    // right before them that parses in full and agrees with the archive's entries in count,
    // CRCs and sizes. A reader that takes the last end record lists that directory, so one
    // that takes another name than libzip's, or that libzip's names fit as well but that
    // names an entry otherwise (a flag, a name byte, a Unicode path field), makes the archive
    // one that readers read two ways, and it is refused. A true copy names every entry alike
    // and changes nothing.
    const std::vector<ZipEntry> real = {file(TOP + "lib/data.zip", data_zip), stored(TOP + thai, true), program};
    std::vector<ZipEntry> unflagged = real, renamed = real, odd_path_field = real, honoured_path_field = real;
    unflagged[1].utf8_flag = false;
    renamed[1].name = TOP + "fake-name.txt";  // as long as ไทย.txt in UTF-8, so the offsets agree
    // Fields of one length: the first carries the CRC of another name, so readers pass it by;
    // the second's CRC is right, so a reader that honours such fields names the entry by it.
    odd_path_field[1].extra = unicode_path_field(TOP + "another name", TOP + "unicode.txt");
    honoured_path_field[1].extra = unicode_path_field(TOP + thai, TOP + "unicode.txt");
    const std::string real_zip = make_zip(real);
    // A directory of `entries` with its end record, to stand right after the zip `base`.
    auto forged = [&](const std::string& base, const std::vector<ZipEntry>& entries) {
        const std::string directory = release_fixture::central_directory(make_zip(entries));
        return directory + end_record(3, static_cast<std::uint32_t>(directory.size()),
                                      static_cast<std::uint32_t>(base.size()));
    };
    ASSERT_EQ(make_zip(renamed).size(), real_zip.size());
    ASSERT_EQ(make_zip(unflagged).size(), real_zip.size());
    const std::string odd_path_zip = make_zip(odd_path_field);
    // Bytes between the directory and its end record, which libzip passes by: the directory it
    // reads still agrees, so a forged one cannot be the only one that does.
    const std::string gapped = real_zip.substr(0, real_zip.size() - 22) + "gap" + real_zip.substr(real_zip.size() - 22);
    ASSERT_EQ(make_zip(honoured_path_field).size(), odd_path_zip.size());
    // Last, an end record in the comment after a ZIP64 locator whose record would run past the
    // end of the file.
    const std::string locator_past_end = release_fixture::zip64_locator(real_zip.size() + 20 + 22 - 10);
    const std::string damaged = "cannot read the update archive: its central directory is damaged";
    // The local files of `outer`, then a whole archive of `inner` (its local files, directory
    // and end record, offsets counted from the start of the file), then the directory and end
    // record of `outer`. libzip reads the directory whose local files span more; a reader that
    // takes the last end record reads that of `outer`.
    auto nested = [](const std::vector<ZipEntry>& outer, const std::vector<ZipEntry>& inner) {
        auto u32 = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
        std::vector<ZipEntry> both = outer;
        both.insert(both.end(), inner.begin(), inner.end());
        const std::string zip = make_zip(both), directory = release_fixture::central_directory(zip);
        const std::size_t outer_length = release_fixture::central_directory(make_zip(outer)).size();
        const std::string locals = zip.substr(0, zip.size() - 22 - directory.size());
        const std::string inner_directory = directory.substr(outer_length);
        const std::string head =
            locals + inner_directory + end_record(u32(inner.size()), u32(inner_directory.size()), u32(locals.size()));
        return head + directory.substr(0, outer_length) +
               end_record(u32(outer.size()), u32(outer_length), u32(head.size()));
    };
    const std::vector<ZipEntry> outer = {file(TOP + "SorelFishingBot.exe", "program"), file(TOP + "readme.txt")};
    const std::vector<ZipEntry> inner_more = {file(TOP + "SorelFishingBot.exe", std::string(1000, 'i'))};
    const std::vector<ZipEntry> inner_less = {file(TOP + "SorelFishingBot.exe", "other")};
    // As many copies of the end record as a comment holds, each naming the directory libzip read.
    const std::string end_copy = real_zip.substr(real_zip.size() - 22);
    std::string copies;
    while (copies.size() + end_copy.size() <= 0xFFFF) copies += end_copy;

    struct Case {
        const char* what;
        std::string archive;
        std::string refusal;  // "" when extracted
        std::u8string lands;  // below app, when extracted
        std::u8string not_at;
        std::string content = "data";  // of lands
    };
    const std::vector<Case> cases = {
        // 0x82 is é in code page 437 and a control character in Latin-1.
        {"code page 437", with_program(stored(TOP + "caf\x82.txt", false)), "", u8"café.txt", u8""},
        {"UTF-8 bytes without the flag", with_program(stored(TOP + thai, false)), "", u8"α╣äα╕ùα╕ó.txt",
         u8"ไทย.txt"},
        {"UTF-8 with the flag", with_program(stored(TOP + thai, true)), "", u8"ไทย.txt", u8""},
        {"a Unicode path field naming it otherwise",
         with_program(stored(TOP + "stored.txt", false, unicode_path_field(TOP + "stored.txt", TOP + "unicode.txt"))),
         "", u8"stored.txt", u8"unicode.txt"},
        {"an unsafe stored name under a safe Unicode path field",
         with_program(stored(TOP + "../evil.txt", false, unicode_path_field(TOP + "../evil.txt", TOP + "ok.txt"))),
         updater::UNSAFE_PATH, u8"", u8"ok.txt"},
        {"a stored zip last, after a program of 200000 bytes deflated",
         stored_zip_last, "", u8"lib/data.zip", u8"", data_zip},
        {"a stored zip last in a small archive, after the program deflated",
         make_zip({program, file(TOP + "lib/data.zip", data_zip)}), "", u8"lib/data.zip", u8"", data_zip},
        {"a stored empty zip last", make_zip({program, file(TOP + "lib/empty.zip", make_zip({}))}), "",
         u8"lib/empty.zip", u8"", make_zip({})},
        {"ZIP64 end records and a stored zip", make_zip(real, true), "", u8"ไทย.txt", u8""},
        {"a comment with an end record over a directory that clears one UTF-8 flag",
         with_comment(real_zip, forged(real_zip, unflagged)), damaged, u8"", u8"α╣äα╕ùα╕ó.txt"},
        {"bytes after the end record with an end record over a directory of other names",
         real_zip + forged(real_zip, renamed), damaged, u8"", u8"ไทย.txt"},
        {"bytes after the end record with an end record over a copy that sets one UTF-8 flag",
         make_zip(unflagged) + forged(real_zip, real), damaged, u8"", u8"ไทย.txt"},
        {"bytes after the end record with an end record over a copy with another Unicode path field",
         odd_path_zip + forged(odd_path_zip, honoured_path_field), damaged, u8"", u8"unicode.txt"},
        {"bytes after the end record with an end record over a true copy of the directory",
         real_zip + forged(real_zip, real), "", u8"ไทย.txt", u8""},
        {"a gap before the end record", gapped, "", u8"ไทย.txt", u8""},
        {"a gap before the end record and a comment with an end record over a directory that clears one UTF-8 flag",
         with_comment(gapped, forged(gapped, unflagged)), damaged, u8"", u8"α╣äα╕ùα╕ó.txt"},
        {"a comment with an end record after a ZIP64 locator past the end of the file",
         with_comment(real_zip, locator_past_end + end_record(3, 0, 0)), "", u8"ไทย.txt", u8""},
        {"a comment of thousands of copies of the end record", with_comment(real_zip, copies), "", u8"ไทย.txt", u8""},
        {"a whole second archive among the local files, spanning more of them",
         nested(outer, inner_more), damaged, u8"", u8"SorelFishingBot.exe"},
        {"a whole second archive among the local files, spanning fewer of them",
         nested(outer, inner_less), damaged, u8"", u8"SorelFishingBot.exe"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            got = run_archive(c.archive);
        } catch (const std::exception& e) {
            got = e.what();  // a damaged archive's, say: a failure of this row alone
        }
        EXPECT_EQ(got, c.refusal) << c.what;
        if (!c.lands.empty()) {
            EXPECT_EQ(core::read_file(dir / "app" / fs::path(c.lands)), c.content) << c.what;
        }
        if (!c.not_at.empty()) {
            EXPECT_FALSE(fs::exists(dir / "app" / fs::path(c.not_at))) << c.what;
        }
    }
    EXPECT_EQ(data_zip.size(), 121u);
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

TEST_F(Extract, AnEntryNeverWritesThroughWhatAlreadyStandsAtItsTarget) {
    const fs::path outside = dir / "outside.txt";
    struct Case {
        const char* what;
        std::string outside;  // what outside.txt holds before, "" for no file
        void (*plant)(const fs::path& target, const fs::path& outside);
    };
    const std::vector<Case> cases = {
        {"a file", "", [](const fs::path& t, const fs::path&) { core::write_file_atomic(t, "old"); }},
        {"a link to a file outside", "outside", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }},
        {"a link to nothing outside", "", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }},
    };
    core::write_file_atomic(dir / "release.zip", make_zip({file(TOP + "before.txt"), file(TOP + "a.txt", "new"),
                                                           file(TOP + "SorelFishingBot.exe")}));
    for (const Case& c : cases) {
        fs::remove_all(dir / "app");
        fs::remove(outside);
        if (!c.outside.empty()) core::write_file_atomic(outside, c.outside);
        fs::create_directories(dir / "app");
        c.plant(dir / "app/a.txt", outside);
        const fs::file_status planted = fs::symlink_status(dir / "app/a.txt");
        try {
            updater::extract(dir / "release.zip", dir / "app");
            ADD_FAILURE() << c.what << ": extracted";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::errc::file_exists) << c.what;
        }
        EXPECT_TRUE(fs::exists(dir / "app/before.txt")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "app/SorelFishingBot.exe")) << c.what;
        EXPECT_EQ(fs::symlink_status(dir / "app/a.txt").type(), planted.type()) << c.what;
        if (planted.type() == fs::file_type::regular) {
            EXPECT_EQ(core::read_file(dir / "app/a.txt"), "old") << c.what;
        }
        EXPECT_EQ(core::read_file(outside), c.outside.empty() ? std::nullopt : std::optional(c.outside)) << c.what;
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
    EXPECT_EQ(run({}), updater::NO_PROGRAM);
}

}  // namespace
