#pragma once
// The fixed texts of an Auto Skill run (status line and "skill-events.log") and the few
// lines that are built from a run plan or a reading. Pure: no Tk, no OS.
#include <optional>
#include <string>

#include "skill_macro/form.h"

namespace skill_macro {

inline constexpr const char* COUNTDOWN_TEXT = "สกิล: สลับกลับเกมภายใน 3 วินาที";
inline constexpr const char* COUNTDOWN_READ_ONLY = " (ทดลองอ่านอย่างเดียว)";
inline constexpr const char* RUNNING_TEXT = "สกิลทำงาน";
inline constexpr const char* RUNNING_READ_ONLY = " (ตรวจอย่างเดียว)";
inline constexpr const char* READ_ONLY_PREFIX = "ตรวจอย่างเดียว · ";
inline constexpr const char* STOP_PREFIX = "สกิลหยุด: ";
inline constexpr const char* GAME_CLOSED = "สกิลหยุด: หน้าต่างเกมถูกปิด";
inline constexpr const char* FISHING_STARTED = "สกิลหยุด: โหมดตกปลาเริ่มทำงาน";
inline constexpr const char* FOOD_KEY_CLASH = "สกิลหยุด: ช่องที่ตั้งไว้ซ้ำกับปุ่มอาหาร/น้ำ";
inline constexpr const char* PAUSED_TEXT = "สกิลเปิดอยู่ · พักรอ ปล่อยทุกปุ่มแล้ว กลับเข้าเกมเดิมแล้วจะทำงานต่อเอง";
inline constexpr const char* PAUSE_LINE = "pause: ออกจากเกม/ย่อหน้าต่าง ปล่อยทุกปุ่ม";
inline constexpr const char* RESUMED_TEXT = "กลับเข้าเกมแล้ว · กำลังอ่านแถบสกิลใหม่";
inline constexpr const char* RESUME_LINE = "resume: กลับเข้าเกม";
inline constexpr const char* USER_STOP = "ผู้ใช้สั่งหยุด";
inline constexpr const char* RELEASE_FAILED = "หยุดแล้ว แต่ปล่อยปุ่มไม่สำเร็จ: ";
inline constexpr const char* POINTER_OFF_GAME = "คลิกซ้ายพัก: เมาส์ไม่ได้อยู่บนหน้าต่างเกม (ไม่คลิกนอกเกม)";
inline constexpr const char* FISHING_BUSY_START = "หยุดโหมดตกปลาก่อน (F9) จึงเริ่มสกิลได้";
inline constexpr const char* PICK_ROWS_FIRST = "เลือกแถบสกิลก่อน: ";
inline constexpr const char* ROW_TOUCHES_FOOD = "แถบสกิลทับกับพื้นที่อ่านอาหาร/น้ำ กรุณาเลือกแถบใหม่";
inline constexpr const char* SUMMON_NEVER_SHOWN = " ยกเลิก: ไม่เห็น UI ป้อม/โทเทม";
// Shown while a release the system refused is still owed; the next stop or pause sends it again.
inline constexpr const char* RELEASE_OWED = " · ยังปล่อยไม่สำเร็จ: ";
inline constexpr const char* RELEASE_OWED_END = " (จะลองปล่อยอีกครั้งเมื่อหยุดหรือพัก)";

// A counter area and a skill-bar row count as touching within this fraction.
inline constexpr double COUNTER_ROW_MARGIN = 0.002;
// Seconds the start countdown lasts, and until repeat-time slots are first due.
inline constexpr double COUNTDOWN_SECONDS = 3.0;
// A picture-driven press needs a reading younger than this.
inline constexpr double READING_FRESH = 0.6;
inline constexpr double PREVIEW_EVERY = 0.5;
inline constexpr int TICK_MS = 30;
// Where a run's sample clock stands before its first reading.
inline constexpr double NO_SAMPLE = -1000000000.0;

// "start: กดจริง คลิกซ้าย=0.2วิ ช่อง=Q,1 ต่อเนื่อง=Q→R×2 ตั้งเวลา=F:90วิ ctrl=Q:after,F:count"
std::string start_line(const RunPlan& plan, bool read_only);

// The slot letter of a skill key's scan code, or the code itself in digits.
std::string key_name(int scan);

// A hold time as the press lines write it: the shortest text that reads back as the same
// number, with at least one digit after the point (1.0, 0.25).
std::string hold_text(double seconds);

// A similarity 0..1 as a whole percent, ties to even: 0.925 gives "92%".
std::string percent_text(double score);

// The reading texts of a summon or count slot: "UI อยู่", "UI หาย", "ตรง 95%", "ไม่ตรง 62%", "?".
std::string summon_text(std::optional<bool> present);
std::string counter_text(std::optional<bool> matched, double score);

}  // namespace skill_macro
