/*
 * Checks the crash log from both ends: how records, exceptions and callback errors are written,
 * and what the next start reads out of the file about the run before it. The fixture points the
 * data folder's root at a folder of the test's own, so the writers need no path and the tests look
 * at the resulting text. Writing to a missing folder loses the record without an error.
 */
#include "data_folder/crash_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/user_error.h"
#include "data_folder/log_folder.h"
#include "data_folder/root.h"
#include "platform/fake/fake_platform.h"

namespace fs = std::filesystem;

namespace {

class CrashLogTest : public LogFolderTest {};

TEST_F(CrashLogTest, RecordsAreStampedAndUseCrlfThroughout) {
    data_folder::crash_log("--- เริ่มโปรแกรม 3.4.2 ---");
    // The input mixes both line endings: a bare LF gains a CR, and an existing CRLF must not gain
    // a second one.
    data_folder::crash_log("a\nb\r\nc");
    auto text = log_text();
    // Fatal, because the indexing below needs the 20 characters of the stamp, from the year to the
    // space after the seconds.
    ASSERT_GE(text.size(), 20u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[19], ' ');
    EXPECT_NE(text.find(" --- เริ่มโปรแกรม 3.4.2 ---\r\n"), std::string::npos);
    EXPECT_NE(text.find(" a\r\nb\r\nc\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);  // no bare LF anywhere
}

TEST_F(CrashLogTest, ExceptionRecordEndsWithAnEmptyLine) {
    data_folder::log_exception(std::make_exception_ptr(core::UserError("พัง")));
    // An exception without text is recorded by its type alone, without a colon and space left
    // hanging.
    data_folder::log_exception(std::make_exception_ptr(std::runtime_error("")));
    auto text = log_text();
    EXPECT_NE(text.find(" EXCEPTION core::UserError: พัง\r\n\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" EXCEPTION std::runtime_error\r\n\r\n"), std::string::npos) << text;
}

TEST_F(CrashLogTest, LogIsEmptiedOnlyWhenOverTheCap) {
    auto path = data_folder::root() / "crash-log.txt";
    // The cap itself is still allowed; one byte more empties the file.
    for (std::uintmax_t size : {std::uintmax_t{500'000}, std::uintmax_t{500'001}}) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'x'); }
        platform::fake::FakePlatform os;  // opens nothing; the emptying comes first
        data_folder::open_crash_file(os, data_folder::root());
        EXPECT_EQ(fs::file_size(path), size == 500'000 ? 500'000u : 0u) << size;
    }
}

TEST_F(CrashLogTest, AMissingFolderLosesTheRecordSilently) {
    fs::remove_all(data_folder::root());
    EXPECT_NO_THROW(data_folder::crash_log("lost"));
    platform::fake::FakePlatform os;
    // Without its folder the crash file cannot be opened, and the caller gets -1 instead of an
    // exception.
    EXPECT_EQ(data_folder::open_crash_file(os, data_folder::root()), -1);
}

TEST_F(CrashLogTest, ACallbacksPlaceComesBeforeTheErrorLine) {
    // The place's first line follows "EXCEPTION in" and its later lines are indented by two
    // spaces, which sets them apart from the error line that comes next.
    data_folder::log_exception("TclError", "bad", "invoked from\nwithin \"x\"");
    EXPECT_NE(log_text().find(" EXCEPTION in invoked from\r\n  within \"x\"\r\nTclError: bad\r\n\r\n"), std::string::npos)
        << log_text();
}

// What the next start makes of the run before it, from the log alone.
TEST_F(CrashLogTest, PreviousRunIsAbnormalWhenItCrashedOrLeftNoEndLine) {
    const std::string prev = "2026-12-20 10:00:00 --- เริ่มโปรแกรม 3.4.1 ---\r\n";
    const std::string now = "2026-12-21 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---\r\n";
    const std::string error = "2026-12-20 10:00:05 EXCEPTION in stop\r\nfeature::InputRefused: no\r\n\r\n";
    // The dump uses bare LF while the log's own records use CRLF, so the reader has to cope with
    // both in one file.
    const std::string dump =
        "Fatal error: SIGSEGV (segmentation fault)\n\nCurrent thread 0x1 (most recent call first):\n"
        "  File \"/opt/bin/SorelFishingBot\", line 0 in tick+0x10\n"
        "  File \"C:\\\\app\\\\x.dll\", line 12 in run\n\n";
    struct Case {
        std::string text;
        // An empty optional means there is nothing to tell: no earlier run, or one that ended
        // normally.
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {now, std::nullopt},
        {prev + now, "2026-12-20 10:00:00 v3.4.1 → ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่)"},
        {prev + error + now,
         "2026-12-20 10:00:00 v3.4.1 → ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่)"
         " · error 1 ครั้ง: feature::InputRefused: no"},
        {prev + "2026-12-20 10:09:00 close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)\r\n" + now, std::nullopt},
        {prev + "2026-12-20 10:09:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n" + now, std::nullopt},
        {prev + dump + now,
         "2026-12-20 10:00:00 v3.4.1 → ล่ม: Fatal error: SIGSEGV (segmentation fault) ที่ SorelFishingBot:0 tick+0x10"
         " ← x.dll:12 run"},
        // A crash counts even after a close line: the dump came later.
        {prev + "2026-12-20 10:09:00 close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)\r\n" + dump + now,
         "2026-12-20 10:00:00 v3.4.1 → ล่ม: Fatal error: SIGSEGV (segmentation fault) ที่ SorelFishingBot:0 tick+0x10"
         " ← x.dll:12 run"},
        // Only the run before the newest one counts.
        {prev + now + "2026-12-21 09:30:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n" + now, std::nullopt},
    };
    for (const Case& c : cases) {
        // Replaces the whole log, so nothing from the row before can leak into this one.
        core::write_file_atomic(data_folder::root() / "crash-log.txt", c.text);
        EXPECT_EQ(data_folder::previous_abnormal(data_folder::root()), c.want) << c.text;
    }
}

TEST(Utf8Prefix, CountsCharactersNotBytes) {
    // The expected word is three code points, the last a combining mark, and nine bytes, so a cut
    // at three bytes would leave only its first character.
    EXPECT_EQ(data_folder::utf8_prefix("ไม่มีบรรทัดจบ", 3), "ไม่");
    EXPECT_EQ(data_folder::utf8_prefix("ab", 200), "ab");
}

}  // namespace
