#pragma once
// The detection test: after a three-second wait the saved rows are read once and the result
// shown, with nothing pressed, clicked or logged. The texts and the one reading live here;
// the tab's button and its timer call them. GUI thread.
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"
#include "skill_macro/capture.h"

namespace skill_macro {

inline constexpr const char* TEST_BUSY = "กำลังทำงานอยู่ — ดูผลที่ภาพด้านล่างได้เลย";
inline constexpr const char* TEST_NO_ROW = "เลือกแถบสกิลก่อน";
inline constexpr const char* TEST_WAIT =
    "สลับกลับเกมภายใน 3 วินาที แล้วจะอ่านสถานะช่องหนึ่งครั้ง (ไม่กดปุ่ม)";
inline constexpr const char* TEST_AWAY = "ทดสอบไม่สำเร็จ: ต้องอยู่ในเกมตอนอ่านภาพ";
// Milliseconds between the button and the reading.
inline constexpr int TEST_DELAY_MS = 3000;

// "ทดสอบแล้ว: " + every non-empty tile as "slot state text", joined by " · " (or "ไม่พบสกิลในแถบ"
// when there is none) + " · ถ้าไม่ตรงให้เลือกแถบใหม่".
std::string test_result_text(const Captured& captured);

// The reading itself: the window in front becomes `target`, the rows of `areas` are captured
// once and handed to `show`, and the status text comes back: the result, TEST_AWAY when the
// game left the front during the grab, or any other error's own text. `target` keeps its old
// value when the window in front was refused.
std::string run_detection(platform::Platform& os, bool dpi_aware, std::span<const RowArea> areas, bool zero_ready,
                          std::optional<platform::WindowId>& target, const std::function<void(const Captured&)>& show);

}  // namespace skill_macro
