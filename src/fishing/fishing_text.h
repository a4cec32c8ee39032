#pragma once
// The texts of the fishing tab's status line, put together from what one tick saw. Pure.
#include <optional>
#include <string>

#include "fishing/rail.h"

namespace fishing {

inline constexpr const char* STOPPED_TEXT = "Stopped — keys released";
inline constexpr const char* OWN_WINDOW_TEXT = "Start again and switch to the game during the countdown.";
inline constexpr const char* SKILL_BLOCKS_TEXT = "ปิดโหมดสกิลอัตโนมัติก่อน (Ctrl+F9) จึงเริ่มตกปลาได้";
inline constexpr const char* FOOD_BLOCKS_TEXT = "รออาหาร/น้ำใช้ไอเท็มเสร็จก่อนเริ่มตกปลา (สูงสุด 15 วินาที)";
inline constexpr const char* PLAY_TEXT = "เล่นจริง: กด A / D / Space";
inline constexpr const char* PREVIEW_TEXT = "ดูภาพเท่านั้น ไม่กดปุ่ม";
inline constexpr const char* COUNTDOWN_SUFFIX = " — สลับกลับเกมภายใน 3 วินาที";
inline constexpr const char* BLANK_TEXT =
    "ภาพที่จับได้ว่างเปล่า/มืดสนิท — เกมอาจอยู่โหมด Fullscreen เต็มจอ ลองเปลี่ยนเป็น Windowed หรือ Borderless";
inline constexpr const char* WAIT_SPACE_TEXT = " | รอปลาอยู่ในแถบก่อนกด Space";
inline constexpr const char* QUOTA_STOP_TEXT =
    "หยุดรักษาโควต้า: รอบจบหรือการตรวจจับขาดหาย — ตรวจผลก่อนกด PLAY รอบใหม่";
inline constexpr const char* AUTO_E_WAITING_TEXT = "Auto E: ไม่พบรางปลา กำลังรอ 1 วินาทีก่อนกด E";
inline constexpr const char* HIDDEN_FISH_TEXT = "ป้าย SPACE อาจบังปลา — ปล่อย A/D รอเห็นปลา ไม่เริ่มรอบใหม่";
inline constexpr const char* F10_NO_CONSENT_TEXT = "F10: ต้องเปิดยินยอมส่งภาพในโปรแกรมก่อน";
inline constexpr const char* REPORT_FAILED_PREFIX = "เก็บภาพรายงานไม่ได้: ";
inline constexpr const char* ERROR_PREFIX = "Error: ";

// "ตรวจไม่พบ: แถบสีเขียว ปลา — ปล่อยปุ่ม" with the missing parts only, or the blank text.
std::string missing_text(bool blank, bool bar_missing, bool fish_missing);

// The found path's text: the mode label (in "Auto" by the bar's share of the strip width),
// the tracker's direction word and the distance with its sign.
std::string steering_text(const std::string& mode, int bar_width, int strip_width,
                          std::optional<int> direction, double error);

std::string auto_e_limit_text(int limit);
std::string auto_e_sent_text(int attempts, int limit);

// The status line of a tick that read the game.
std::string status_line(bool preview, const std::string& action, bool checkpoint,
                        const std::optional<std::string>& prompt, bool recovered);

}  // namespace fishing
