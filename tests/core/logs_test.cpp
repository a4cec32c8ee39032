/*
 * Covers the two append-only logs, stamped text lines and JSON lines, together with the bounded
 * read of a file's start. Both logs look at the file's size before writing and empty it once it is
 * past the cap, so a file may end up over its cap by its last line. Logging failures are
 * swallowed, while a failed read throws with its system error.
 */
#include "core/logs.h"

#include "core/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pelq-logs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Stamps are in local time, so the zone is fixed to make the expected text the same on
        // every machine. tzset must follow, as it is what takes up the new TZ.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(LogsTest, StampedLineHasLocalTimePrefixAndCrlf) {
    EXPECT_EQ(core::stamped_line("เริ่ม", 0.9), "1970-01-01 00:00:00 เริ่ม\r\n");
    // Fractions are cut off, not rounded: rounding 86399.999 would give midnight of the next day.
    EXPECT_EQ(core::local_stamp(86399.999), "1970-01-01 23:59:59 ");
}

TEST_F(LogsTest, AppendStampedEmptiesTheFileOnlyOncePastItsCap) {
    auto path = dir_ / "skill-events.log";
    core::append_stamped(path, "a", 0, 30);      // 23 bytes
    // A line is 23 bytes: 20 for the stamp, one for the letter and two for CRLF.
    core::append_stamped(path, "b", 0, 30);      // 46 bytes: at 23 it was not past the cap
    EXPECT_EQ(fs::file_size(path), 46u);
    core::append_stamped(path, "c", 0, 30);      // past the cap: emptied, then written
    EXPECT_EQ(*core::read_file(path), "1970-01-01 00:00:00 c\r\n");
}

TEST_F(LogsTest, JsonlLogWritesCompactLinesAndEmptiesPastItsCap) {
    auto path = dir_ / "input_events.jsonl";
    core::JsonlLog log(path, 40);
    core::Json rec = {{"t", 1.5}, {"scan", 30}, {"down", true}};
    log.write(rec);
    EXPECT_EQ(*core::read_file(path), "{\"t\": 1.5, \"scan\": 30, \"down\": true}\n");
    log.write(rec);  // 38 bytes is not past 40
    log.write(rec);  // 76 bytes is
    EXPECT_EQ(*core::read_file(path), "{\"t\": 1.5, \"scan\": 30, \"down\": true}\n");
}

TEST_F(LogsTest, WriteFailuresAreSwallowed) {
    // The parent folder does not exist, so the file cannot be opened; the caller must not notice.
    core::JsonlLog log(dir_ / "missing-folder" / "x.jsonl", 100);
    EXPECT_NO_THROW(log.write(core::Json{{"a", 1}}));
    EXPECT_NO_THROW(core::append_stamped(dir_ / "missing-folder" / "y.log", "x", 0));
}

TEST_F(LogsTest, HeadReadStopsAtItsLimitAndNamesWhyItFailed) {
    auto path = dir_ / "big.json";
    std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
    EXPECT_EQ(core::read_file_head(path, 10), std::string(10, 'x'));
    EXPECT_EQ(core::read_file_head(path, 5000), std::string(1000, 'x'));
    // A small file under a large limit costs its own size, not the limit's.
    EXPECT_LT(core::read_file_head(path, 4 * 1024 * 1024).capacity(), 64u * 1024);

    // Larger files, read in pieces: every byte in its place, up to the limit.
    std::string pattern;
    // The term i * 7 alone repeats every 26 bytes. Adding i / 251 shifts the pattern every 251
    // bytes, so a piece that is swapped, repeated or skipped shows up.
    for (int i = 0; i < 200000; ++i) pattern += static_cast<char>('a' + (i * 7 + i / 251) % 26);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << pattern;
    // The limits stop inside the file, exactly at its end and far beyond it. substr clamps in the
    // same way, so it gives the expected text for each.
    for (const std::size_t limit : {std::size_t{65536}, std::size_t{65537}, std::size_t{150001}, std::size_t{200000},
                                    std::size_t{4 * 1024 * 1024}}) {
        EXPECT_EQ(core::read_file_head(path, limit), pattern.substr(0, limit)) << limit;
    }

    try {
        core::read_file_head(dir_ / "missing.json", 10);
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // A folder may open for reading and fail only at the read itself, and that must surface as an
    // exception too.
    EXPECT_THROW(core::read_file_head(dir_, 10), std::system_error);
}

}  // namespace
