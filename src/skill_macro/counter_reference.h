#pragma once
// The texts and the box arithmetic of a slot's counter or summon-panel reference: where its
// area lies on the screen, and what the dialog says when the reference is remembered or tested.
#include <optional>
#include <string>

#include "core/area.h"
#include "platform/platform.h"
#include "skill_core/vocabulary.h"
#include "skill_ctrl/counter_picture.h"

namespace skill_macro {

inline constexpr int COUNTER_DELAY_MS = 3000;

inline constexpr const char* NEED_AREA = "ทำขั้น 1 ก่อน (ลากกรอบครอบตัวนับ)";
inline constexpr const char* NEED_PANEL_REF = "ทำขั้น 2 ก่อน (จำ UI)";
inline constexpr const char* NEED_COUNTER_REF = "ทำขั้น 2 ก่อน (จำภาพตัวนับ)";
inline constexpr const char* REMEMBER_PANEL_WAIT =
    "สลับกลับเกมภายใน 3 วินาที (ให้ป้อม/โทเทมอยู่บนจอและเห็น UI) แล้วจะจำ UI";
inline constexpr const char* REMEMBER_COUNTER_WAIT =
    "สลับกลับเกมภายใน 3 วินาที (ให้ตัวนับอยู่ที่ค่าที่ต้องการกด Ctrl) แล้วจะจำภาพ";
inline constexpr const char* TEST_ONCE_WAIT = "สลับกลับเกมภายใน 3 วินาที แล้วจะตรวจหนึ่งครั้ง";
inline constexpr const char* NO_HEADER =
    "ไม่เห็นแถบสีทอง \"CTRL สลับโหมด\" ในกรอบ · เรียกป้อม/โทเทมออกมาก่อน หรือลากกรอบใหม่ (ขั้น 1)";
inline constexpr const char* PANEL_REMEMBERED =
    "จำ UI แล้ว · กด \"ทดสอบ\" ตอน UI ขึ้นควรขึ้น \"เจอ\" และตอนป้อม/โทเทมหายควรขึ้น \"ไม่เจอ\"";
inline constexpr const char* PANEL_FOUND = "เจอ UI สลับโหมด → ป้อม/โทเทมยังอยู่";
inline constexpr const char* PANEL_MISSING = "ไม่เจอ UI → ป้อม/โทเทมไม่อยู่ (หรือกรอบไม่ตรง)";
inline constexpr const char* PANEL_NO_REF = "ยังจำ UI ไม่ได้";
inline constexpr const char* NO_TEXT = "มองไม่เห็นตัวหนังสือในกรอบ · ลากกรอบใหม่ให้ครอบเฉพาะตัวนับ (ขั้น 1)";
inline constexpr const char* COUNTER_REMEMBERED =
    "จำภาพแล้ว · กด \"ทดสอบ\" ตอนตัวนับอยู่ที่ค่าเดิมควรขึ้น \"ตรง\" และตอนเป็นค่าอื่นควรขึ้น \"ยังไม่ตรง\"";
inline constexpr const char* COUNTER_UNCLEAR = "ไม่เห็นตัวหนังสือในกรอบ · ลองลากกรอบใหม่";
inline constexpr const char* AWAY_WHILE_READING = "ต้องอยู่ในเกมตอนอ่านภาพ";

// The screen box of an area inside `client`: each edge rounded on its own (ties to even), the
// right and bottom edges from the summed fractions.
platform::Box counter_box(const platform::Rect& client, const core::Area& area);

// The dialog's line for one counter test: matched, not matched (each with the score as a
// whole percentage), or nothing readable.
std::string counter_test_text(const skill_ctrl::CounterReading& reading);

// The dialog's line for one summon-panel test.
std::string panel_test_text(std::optional<bool> present);

}  // namespace skill_macro
