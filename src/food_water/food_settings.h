#pragma once
// The food/water tab's settings: the item keys it may press, the checks of its form, and the
// text of its settings file "food-water-trial.json". Pure: texts in, values or messages out.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/area.h"
#include "food_water/kind.h"

namespace food_water {

inline constexpr const char* SETTINGS_FILE = "food-water-trial.json";

// The keys the user may choose, name to set-1 scan code, in the order the key boxes list them.
inline constexpr std::array<std::pair<const char*, int>, 12> ITEM_KEYS = {{
    {"Q", 16}, {"R", 19}, {"F", 33}, {"C", 46}, {"V", 47}, {"G", 34},
    {"1", 2},  {"2", 3},  {"3", 4},  {"4", 5},  {"5", 6},  {"X", 45},
}};

// The scan code of an item key name (exact, case included), or none.
std::optional<int> item_scan(std::string_view name);

inline constexpr const char* RANGE_TEXT = "เปอร์เซ็นต์ต้องเป็น 1–100 และช่วงพัก 20–300 วินาที";
inline constexpr const char* KEYS_TEXT = "เลือกปุ่มอาหาร/น้ำต่างกันจากรายการ";
inline constexpr const char* SAVED_TEXT = "บันทึกการตั้งค่าอาหาร/น้ำแล้ว";

// Each value in 0..1, left + width <= 1 and top + height <= 1.
bool valid_area(const core::Area& a);

// The areas in the order they were first set; a kind appears at most once.
class Areas {
public:
    const core::Area* find(Kind kind) const;
    // Replaces the kind's area in its place, or appends it.
    void set(Kind kind, const core::Area& area);
    const std::vector<std::pair<Kind, core::Area>>& items() const { return items_; }
    bool both() const { return items_.size() == 2; }
    bool empty() const { return items_.empty(); }

private:
    std::vector<std::pair<Kind, core::Area>> items_;
};

// The form as typed.
struct FormText {
    PerKind<std::string> limits;
    PerKind<std::string> keys;
    std::string cooldown;
};

struct Settings {
    PerKind<int> limits;  // 1..100
    PerKind<std::string> keys;  // ITEM_KEYS names, different
    int cooldown = 30;    // seconds, 20..300
};

// A whole decimal number with blanks allowed around it and an optional sign. Throws
// core::UserError quoting the text otherwise; a number too large for int saturates.
int whole_number(const std::string& text);

// Checks in this order: the three numbers can be read (food limit, water limit, cool-down),
// their ranges (RANGE_TEXT), the keys (KEYS_TEXT). Throws core::UserError.
Settings check_settings(const FormText& form);

// The file's whole text: one line, ASCII, members "rois", "keys", "limits", "cooldown".
std::string settings_text(const Areas& areas, const Settings& settings);

// What a stored file gives, in the order it is applied: food area, key, limit, water area, key,
// limit, cool-down. Loading ends at the first fault and keeps what came before it; a value that
// is merely unusable (an area out of range, an unknown key) is skipped and loading goes on.
// Limits and the cool-down come as the text to put into their boxes, unchecked.
struct StoredSettings {
    std::vector<std::pair<Kind, core::Area>> areas;
    PerKind<std::optional<std::string>> keys;
    PerKind<std::optional<std::string>> limits;
    std::optional<std::string> cooldown;
    // Why loading ended early; empty when it ran to the end or there was no file.
    std::string fault;
};

// `text` is the file's content, none when it is missing or unreadable.
StoredSettings read_settings(const std::optional<std::string>& text);

}  // namespace food_water
