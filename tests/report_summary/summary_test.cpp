// The log summary and the abnormal-run line, from crash logs and event logs written here.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "report_summary/summary.h"

namespace {

namespace rs = report_summary;

// Counts code points, not bytes: a Thai letter takes three bytes in UTF-8, so size() would
// overstate the length that is compared with the limit.
std::size_t chars(const std::string& s) { return core::decode_utf8(s).size(); }

// Gives each test a folder named after itself under the temp directory. SetUp removes what an
// aborted run may have left there, since an old log would change the results.
class Folder : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("pelq-summary-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Binary mode keeps the line endings as given on every platform. Opening truncates, so a
    // second write of the same name replaces the log, and the temporary stream closes at the end
    // of the statement, before anything reads the file.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::filesystem::path dir_;
};

std::string start(const std::string& stamp, const std::string& version = "1.0.0") {
    return stamp + " --- เริ่มโปรแกรม " + version + " ---\r\n";
}

// Text before the first start is dropped. An unstamped start line and a stamped line that merely
// mentions an older run stay ordinary lines of the open session, so the six inputs give two
// sessions, the first with three lines.
TEST(Sessions, StartLinesOnlyWhenStampedAndTheVersionIsCleaned) {
    const std::vector<std::string> lines = {
        "before any start",
        "2024-03-01 09:00:00 --- เริ่มโปรแกรม 3.4.2 ---",
        "one",
        "--- เริ่มโปรแกรม 9.9.9 --- without a stamp",
        "2024-03-01 09:05:00 เสนอส่งบันทึก: 2024-03-01 08:00:00 v3.4.1 → ล่ม: x",
        "2024-03-01 10:00:00 --- เริ่มโปรแกรม 3.4.3 ---",
    };
    const auto s = rs::parse_sessions(lines);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].start, "2024-03-01 09:00:00 v3.4.2");
    EXPECT_EQ(s[0].lines, (std::vector<std::string>{lines[2], lines[3], lines[4]}));
    EXPECT_EQ(s[1].start, "2024-03-01 10:00:00 v3.4.3");
    EXPECT_TRUE(s[1].lines.empty());
}

// Where a dump marks a current thread, the frames of other threads are ignored. Each frame is cut
// to file name, line and function, whichever slash the path uses; an indented line that is no
// frame is skipped, and a fifth frame is dropped.
TEST(Frames, TheCrashedThreadsFramesShortenedToFileAndLine) {
    const std::vector<std::string> dump = {
        "Fatal error: signal 11",
        "Thread 0x01 (most recent call first):",
        "  File \"C:\\Users\\Somchai\\other.py\", line 1 in other",
        "",
        "Current thread 0x02 (most recent call first):",
        "  File \"C:\\Users\\Somchai\\app\\a.cpp\", line 10 in inner",
        "  not a frame, indented",
        "  File \"/home/somchai/b.cpp\", line 20 in middle",
        "  File \"c.cpp\", line 30 in outer",
        "  File \"d.cpp\", line 40 in main",
        "  File \"e.cpp\", line 50 in start",
    };
    EXPECT_EQ(rs::crash_frames(dump),
              (std::vector<std::string>{"a.cpp:10 inner", "b.cpp:20 middle", "c.cpp:30 outer", "d.cpp:40 main"}));
    // Without a current thread the Stack heading opens the frames instead, and the first
    // unindented line closes them, so y.cpp is left out.
    EXPECT_EQ(rs::crash_frames({"Stack (most recent call first):", "  File \"x.cpp\", line 1 in f",
                                "unindented ends", "  File \"y.cpp\", line 2 in g"}),
              (std::vector<std::string>{"x.cpp:1 f"}));
    EXPECT_TRUE(rs::crash_frames({"  File \"x.cpp\", line 1 in f"}).empty());
    EXPECT_EQ(rs::short_frame("File \"a\", line x in f"), std::nullopt);
}

// A block opens at a stamped EXCEPTION line. The first yields its last text line; the second has
// just its opening line, so the message after the stamp is used, cut from 200 to 160. The third
// runs on past a blank line to the end, so the thread heading is its result and the fatal line
// starts no block of its own.
TEST(Exceptions, LastNonBlankLineOfEachBlockCutTo160) {
    const std::string long_message(200, 'm');
    const std::vector<std::string> lines = {
        "2024-03-01 09:00:01 EXCEPTION Traceback:",
        "  in tick",
        "ValueError: bad value",
        "   ",
        "2024-03-01 09:00:02 EXCEPTION " + long_message,
        "2024-03-01 09:00:03 EXCEPTION first",
        "Windows fatal exception: access violation",
        "",
        "Current thread 0x1 (most recent call first):",
    };
    EXPECT_EQ(rs::exceptions(lines), (std::vector<std::string>{"ValueError: bad value", std::string(160, 'm'),
                                                                "Current thread 0x1 (most recent call first):"}));
}

// A crash outranks the other endings: its first case also has a mainloop end line and is_last set,
// and still reads as crashed. When no end is found, is_last turns the missing end into a run still
// open. Errors follow the outcome as a count and the last message only.
TEST(Describe, OutcomeTextsForEachKindOfEnd) {
    struct Case {
        std::vector<std::string> lines;
        bool is_last;
        std::string want;
    };
    const std::string noend = "ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่)";
    const std::vector<Case> cases = {
        {{}, false, noend},
        {{}, true, "รอบนี้ (ยังเปิดอยู่)"},
        {{"2024-03-01 09:10:00 close() ถูกเรียก (กดปุ่มปิดหน้าต่าง/ระบบสั่งปิด)", "2024-03-01 09:10:00 --- mainloop จบ (ปิดโปรแกรม) ---"},
         false, "ปิดปกติ (กดปิดหน้าต่าง/ระบบสั่งปิด)"},
        {{"2024-03-01 09:10:00 --- mainloop จบ (ปิดโปรแกรม) ---"}, false, "ปิดปกติ (mainloop จบ)"},
        {{"Windows fatal exception: access violation", "", "Current thread 0x1:", "  File \"a\\b.cpp\", line 3 in f",
          "2024-03-01 09:10:00 --- mainloop จบ (ปิดโปรแกรม) ---"},
         true, "ล่ม: Windows fatal exception: access violation ที่ b.cpp:3 f"},
        {{"  Fatal error: abort  "}, false, noend},  // indented: no dump's first line
        {{"Fatal error: abort"}, false, "ล่ม: Fatal error: abort"},
        {{"2024-03-01 09:00:01 EXCEPTION x", "E1", "2024-03-01 09:00:02 EXCEPTION y", "E2"}, true,
         "รอบนี้ (ยังเปิดอยู่) · error 2 ครั้ง: E2"},
    };
    for (const Case& c : cases) {
        const rs::Session s{"2024-03-01 09:00:00 v1.0.0", c.lines};
        EXPECT_EQ(rs::describe(s, c.is_last), "2024-03-01 09:00:00 v1.0.0 → " + c.want) << c.want;
    }
}

// The newest run is taken as the one now open, so the run before it is examined and a result needs
// at least two starts.
TEST_F(Folder, PreviousAbnormalLooksAtTheRunBeforeTheNewest) {
    EXPECT_EQ(rs::previous_abnormal(dir_), std::nullopt);  // no file
    write("crash-log.txt", start("2024-03-01 09:00:00"));
    EXPECT_EQ(rs::previous_abnormal(dir_), std::nullopt);  // only this run
    write("crash-log.txt", start("2024-03-01 09:00:00") + "2024-03-01 09:10:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n" +
                               start("2024-03-01 10:00:00"));
    EXPECT_EQ(rs::previous_abnormal(dir_), std::nullopt);
    // The older run now has an error and no end line, and both show up in the returned text.
    write("crash-log.txt", start("2024-03-01 09:00:00") + "2024-03-01 09:00:05 EXCEPTION Traceback\r\nbad value\r\n" +
                               start("2024-03-01 10:00:00"));
    EXPECT_EQ(rs::previous_abnormal(dir_),
              "2024-03-01 09:00:00 v1.0.0 → ไม่มีบรรทัดจบ (ถูกปิดจากภายนอก เช่น Task Manager/ไฟดับ หรือยังเปิดอยู่) · "
              "error 1 ครั้ง: bad value");
}

TEST_F(Folder, SummaryOfAnEmptyFolderStillHasItsHeading) {
    const std::string s = rs::build_summary(dir_, "0.0.0", 1.7e9);
    EXPECT_EQ(s.rfind("[บันทึกการทำงานอัตโนมัติ] v0.0.0 · ", 0), 0u) << s;
    EXPECT_NE(s.find(" || ไม่มี crash-log.txt || ไม่มี skill-events.log"), std::string::npos) << s;
    // Blank lines alone count the same as no event log.
    write("skill-events.log", "\r\n   \r\n");
    EXPECT_NE(rs::build_summary(dir_, "0.0.0", 1.7e9).find("|| ไม่มี skill-events.log"), std::string::npos);
}

TEST_F(Folder, SummaryDescribesTheFourNewestRunsNewestFirst) {
    std::string log = "noise before the first run\r\n";
    for (int h = 1; h <= 6; ++h) {
        log += start("2024-03-01 0" + std::to_string(h) + ":00:00");
        // Hour 6 gets no end line, which makes it the run still open. Four runs are described, 6
        // back to 3, so hour 2 must be absent.
        if (h != 6) log += "2024-03-01 0" + std::to_string(h) + ":30:00 --- mainloop จบ (ปิดโปรแกรม) ---\r\n";
    }
    write("crash-log.txt", log);
    const std::string s = rs::build_summary(dir_, "3.4.2", 1.7e9);
    EXPECT_NE(s.find(" || การเปิด-ปิดโปรแกรม (ล่าสุด 4 รอบ): 2024-03-01 06:00:00 v1.0.0 → รอบนี้ (ยังเปิดอยู่) | "
                     "2024-03-01 05:00:00 v1.0.0 → ปิดปกติ (mainloop จบ) | 2024-03-01 04:00:00"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.find("03:00:00"), s.find("03:00:00 v1.0.0"));
    EXPECT_EQ(s.find("02:00:00"), std::string::npos);
    EXPECT_EQ(s.find("noise"), std::string::npos);
}

// Sixteen numbered lines and two long ones make 18 once the blank is skipped; the newest 14 are
// kept, so numbering starts at 4. The cut to 110 characters comes after the date is removed:
// "09:01:00 " takes 9, which leaves room for 101 of the y's.
TEST_F(Folder, EventLinesLoseTheirDateAndAreCut) {
    std::string events;
    for (int i = 0; i < 16; ++i) events += "2024-03-01 09:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " กด Q " + std::to_string(i) + "\n";
    events += "\n" + std::string(150, 'x') + "\n";
    events += "2024-03-01 09:01:00 " + std::string(150, 'y') + "\n";
    write("skill-events.log", events);
    const auto got = rs::skill_events(dir_ / "skill-events.log");
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got[0], "09:00:04 กด Q 4");
    EXPECT_EQ(got[12], std::string(110, 'x'));
    EXPECT_EQ(got[13], "09:01:00 " + std::string(101, 'y'));
}

TEST_F(Folder, ALongSummaryDropsOldEventsFirstAndNeverPassesTheLimit) {
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    std::string log;
    // Versions of 500 characters make the four runs take over 2000 characters, leaving too little
    // room for all 14 events.
    for (int h = 0; h < 4; ++h) log += start("2024-03-01 0" + std::to_string(h) + ":00:00", std::string(500, 'v'));
    write("crash-log.txt", log);
    std::string events;
    for (int i = 10; i < 24; ++i) events += "2024-03-01 09:00:00 L" + std::to_string(i) + repeat("ก", 100) + "\n";
    write("skill-events.log", events);
    const std::string s = rs::build_summary(dir_, "3.4.2", 1.7e9);
    EXPECT_LE(chars(s), rs::LIMIT);
    EXPECT_NE(s.find("09:00:00 L23"), std::string::npos) << "the newest line stays";
    EXPECT_EQ(s.find("09:00:00 L10"), std::string::npos) << "the oldest went first";
    EXPECT_NE(s.find("เหตุการณ์สกิลล่าสุด: "), std::string::npos);

    // Sessions alone past the limit: every event goes, then the text is cut.
    std::string huge;
    // With versions of 1200 characters even the heading of the events goes, and the cut lands
    // exactly on the limit.
    for (int h = 0; h < 4; ++h) {
        huge += start("2024-03-01 0" + std::to_string(h) + ":00:00", std::string(1200, 'v'));
    }
    write("crash-log.txt", huge);
    const std::string cut = rs::build_summary(dir_, "3.4.2", 1.7e9);
    EXPECT_EQ(chars(cut), rs::LIMIT);
    EXPECT_EQ(cut.find("เหตุการณ์สกิลล่าสุด"), std::string::npos);
}

TEST_F(Folder, InvalidBytesAndAFolderInPlaceOfALogNeverRaise) {
    write("crash-log.txt", start("2024-03-01 09:00:00") + "bad \xff\xfe bytes\r\n");
    std::filesystem::create_directories(dir_ / "skill-events.log");
    EXPECT_NO_THROW(rs::build_summary(dir_, "3.4.2", 1.7e9));
    const auto lines = rs::read_lines(dir_ / "crash-log.txt");
    ASSERT_EQ(lines.size(), 2u);
    // Each of the two undecodable bytes becomes one U+FFFD, which is ef bf bd in UTF-8, and the
    // carriage return is gone from the line's end.
    EXPECT_EQ(lines[1], "bad \xef\xbf\xbd\xef\xbf\xbd bytes");
}

}  // namespace
