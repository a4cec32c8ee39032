#pragma once
// A skill slot's Left Ctrl setting: whether Left Ctrl is tapped after the skill, how often,
// and what the taps wait for; the one check every stored setting enters through, and the
// short text of the slot's Left Ctrl button.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/area.h"
#include "core/json_text.h"
#include "skill_core/vocabulary.h"
#include "skill_ctrl/counter_picture.h"
#include "skill_summon/summon_header.h"

namespace skill_ctrl {

enum class CtrlMode { None, After, Count, Summon };

inline constexpr std::string_view CTRL_NONE = "none";
inline constexpr std::string_view CTRL_AFTER = "after";
inline constexpr std::string_view CTRL_COUNT = "count";
inline constexpr std::string_view CTRL_SUMMON = "summon";

inline constexpr std::array<CtrlMode, 4> CTRL_MODES = {CtrlMode::None, CtrlMode::After,
                                                       CtrlMode::Count, CtrlMode::Summon};

constexpr std::string_view mode_value(CtrlMode m) {
    constexpr std::array<std::string_view, 4> v = {CTRL_NONE, CTRL_AFTER, CTRL_COUNT, CTRL_SUMMON};
    return v[static_cast<std::size_t>(m)];
}
// The mode's label (the dialog's choices and the form's field).
constexpr std::string_view ctrl_text(CtrlMode m) {
    constexpr std::array<std::string_view, 4> v = {
        "ไม่ใช้ Ctrl",
        "กด Ctrl หลังใช้สกิลนี้เสร็จ",
        "กด Ctrl เมื่อตัวนับบนจอเต็มแล้ว",
        "ป้อม / โทเทม (กด Ctrl เปลี่ยนโหมดหลังเรียก)",
    };
    return v[static_cast<std::size_t>(m)];
}
std::optional<CtrlMode> mode_from_value(std::string_view value);
std::optional<CtrlMode> mode_from_text(std::string_view label);

inline constexpr double SUMMON_TAP = 0.04;   // seconds each tap of a summon slot is held
inline constexpr double SUMMON_DELAY = 0.3;  // panel shown -> first tap

// The remembered reference of the slot's area: a counter picture ("count") or a header
// size ("summon"), or nothing.
using CtrlRef = std::variant<std::monostate, CounterPicture, skill_summon::HeaderRef>;

struct CtrlSetting {
    CtrlMode mode = CtrlMode::None;
    int times = 1;       // 1..20; in mode summon 0..MAX_PRESSES
    double delay = 1.0;  // seconds, 0.1..15
    std::optional<core::Area> roi;
    CtrlRef ref;
    skill_summon::SummonKind kind = skill_summon::SummonKind::Turret;

    friend bool operator==(const CtrlSetting&, const CtrlSetting&) = default;
};

inline const CtrlSetting CTRL_DEFAULT{};

// A stored setting checked and completed, or none when it is unusable (bad mode, or times
// or delay out of range or unconvertible). An area that is not skill_core::valid_roi, or a
// reference that fails its check, is dropped alone; a reference is rebuilt with its own
// members only. Never throws.
std::optional<CtrlSetting> valid_ctrl(const core::Json& cfg);

// {"mode", "times", "delay", "roi", "ref", "kind"}, in this order.
core::Json to_json(const CtrlSetting& cfg);

// The text of the slot's Left Ctrl button.
std::string ctrl_summary(const CtrlSetting& cfg);

}  // namespace skill_ctrl
