/*
 * Builds the status texts from values the caller passes in; nothing is stored between calls.
 * status_line wraps a finished action text in its prefix and optional suffixes.
 */
#include "fishing/fishing_text.h"

#include "core/rounding.h"
#include "fishing/tracker.h"

#include <cmath>

namespace fishing {

// A blank picture outranks the flags, since nothing can be found in it. With no flag set the
// sentence names no part.
std::string missing_text(bool blank, bool bar_missing, bool fish_missing) {
    if (blank) return BLANK_TEXT;
    std::string out = "ตรวจไม่พบ: ";
    if (bar_missing) out += "แถบสีเขียว ";
    if (fish_missing) out += "ปลา";
    return out + " — ปล่อยปุ่ม";
}

std::string steering_text(const std::string& mode, int bar_width, int strip_width,
                          std::optional<int> direction, double error) {
    std::string label = mode;
    // Same 0.22 limit as Tracker::update: a 215 px bar on a 1144 px strip gives 0.188, so
    // "Advanced". The cast avoids integer division, which would give 0.
    if (mode == "Auto")
        label = static_cast<double>(bar_width) / strip_width < 0.22 ? "Advanced" : "Normal";
    std::string word = "ตรงปลาแล้ว";
    // An empty direction equals neither constant, so the on-target word stays.
    if (direction == STEER_RIGHT) word = "D →";
    if (direction == STEER_LEFT) word = "A ←";
    // A small negative distance keeps its sign, as "-0".
    const double r = core::round_half_even(error);
    // signbit is needed because -0.0 < 0 is false: -0.3 gives "-0", 12.5 gives "+12".
    std::string distance = (std::signbit(r) ? "-" : "+") + std::to_string(static_cast<long long>(std::abs(r)));
    return label + " | " + word + " | ระยะ " + distance + "px";
}

std::string auto_e_limit_text(int limit) {
    return "หยุด: กด E แล้วไม่พบมินิเกม " + std::to_string(limit) + " ครั้ง — ตรวจเกมก่อนเริ่มใหม่";
}

std::string auto_e_sent_text(int attempts, int limit) {
    return "Auto E: ส่งแล้ว " + std::to_string(attempts) + "/" + std::to_string(limit) + " ครั้ง | รอ UI กลับมา";
}

std::string status_line(bool preview, const std::string& action, bool checkpoint,
                        const std::optional<std::string>& prompt, bool recovered) {
    std::string out = preview ? "PREVIEW: " : "ACTIVE: ";
    out += action;
    if (checkpoint) out += " | CHECKPOINT";
    if (prompt) out += " | ปุ่ม " + *prompt;
    if (recovered) out += " | ROI ปรับอัตโนมัติแล้ว";
    return out;
}

}  // namespace fishing
