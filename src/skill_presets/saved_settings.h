#pragma once
// The Auto Skill settings as one plain record (SavedSettings): what the form is turned into,
// what "skill-macro.json" and every preset carry, and the rebuilding (clean_data) that turns
// any stored or received JSON value into a complete, valid record. Pure logic.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_text.h"
#include "core/user_error.h"
#include "skill_core/vocabulary.h"
#include "skill_ctrl/ctrl_setting.h"
#include "skill_presets/preset_name.h"

namespace skill_presets {

using skill_core::Slot;

inline constexpr std::string_view FORMAT = "pelq-skill-preset";
inline constexpr int FILE_VERSION = 1;
inline constexpr std::size_t MAX_FILE_BYTES = 300000;
inline constexpr std::size_t MAX_IMPORT = 4;
inline constexpr double CLICK_MIN = 0.05;
inline constexpr double CLICK_MAX = 5.0;
inline constexpr double CLICK_DEFAULT = 0.2;
inline constexpr double EVERY_MAX_MINUTES = 1440;

// A fault of a stored or received preset, carrying the Thai text shown to the user as is.
class PresetFileError : public core::UserError {
public:
    using core::UserError::UserError;
};

// After this slot, press `slot` `times` times (1..20).
struct FollowSetting {
    Slot slot;
    int times;
    friend bool operator==(const FollowSetting&, const FollowSetting&) = default;
};

struct SavedSlotExtra {
    double fallback = 0.0;  // seconds, 0..600; press by time while the bar is unreadable
    double every_s = 0.0;   // repeat time in seconds, 0 = off
    std::optional<FollowSetting> follow;
    double hold = 0.1;  // seconds, 0.05..10
    double wait = 2.0;  // seconds, 0.5..10
    std::optional<skill_ctrl::CtrlSetting> ctrl;  // none: no usable Left Ctrl setting
    friend bool operator==(const SavedSlotExtra&, const SavedSlotExtra&) = default;
};

inline const SavedSlotExtra DEFAULT_EXTRA{};

// One slot's entry under "slots" ([order, priority]) with its entry under "extra".
struct SavedSlot {
    Slot slot;
    int order = 0;  // 0..99, 0 = off
    bool priority = false;
    SavedSlotExtra extra;
    friend bool operator==(const SavedSlot&, const SavedSlot&) = default;
};

struct AttackSetting {
    bool enabled = false;
    double interval = CLICK_DEFAULT;
    friend bool operator==(const AttackSetting&, const AttackSetting&) = default;
};

struct SavedSettings {
    std::vector<SavedSlot> slots;  // in the slot list's order
    double gap = 0.5;
    double round_pause = 1.0;
    AttackSetting attack;
    bool zero_ready = true;

    // The slot's entry, or none when the record does not hold it.
    const SavedSlot* find(Slot slot) const;
    friend bool operator==(const SavedSettings&, const SavedSettings&) = default;
};

// One saved preset: its name (at most MAX_NAME_CHARS) and its settings.
struct PresetItem {
    std::string name;
    SavedSettings data;
    friend bool operator==(const PresetItem&, const PresetItem&) = default;
};

// {"slots", "extra", "gap", "round_pause", "attack", "zero_ready"} in this order; numbers
// stay reals except the orders and follow-up counts; "ctrl" only where a setting exists.
core::Json to_json(const SavedSettings& data);
core::Json to_json(const SavedSlotExtra& extra);
// {"name", "data"}.
core::Json to_json(const PresetItem& item);

// Rebuilds any JSON value field by field for the given slots. Unknown fields are dropped and
// every missing, mistyped or out-of-range value takes its default (never the nearer bound).
// Throws PresetFileError when `data` is not an object or no slot has a non-zero order.
SavedSettings clean_data(const core::Json& data, std::span<const Slot> slots = skill_core::SLOTS);

// A number within low..high as a real; `fallback` for true/false, non-numbers, non-finite
// values and values out of range.
double _number(const core::Json& value, double low, double high, double fallback);
// true/false as they are, the numbers 0 and 1 as false and true, anything else `fallback`.
bool _flag(const core::Json& value, bool fallback = false);

// The repeat time in seconds of one stored slot record: "every_s" when the key exists,
// else the older "every" in minutes.
double every_seconds(const core::Json& ex);
// The repeat time in minutes for older readers, 0.0 when minutes cannot express it.
double legacy_minutes(double seconds);

}  // namespace skill_presets
