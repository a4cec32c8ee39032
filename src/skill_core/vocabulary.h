#pragma once
// The skill bars' vocabulary: the eleven slots, their two rows, scan codes, tile states, and
// the geometry of square tiles in one row picture. Every per-slot table is an array in SLOTS
// order, which is also every tie-break order.
#include <array>
#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/area.h"
#include "core/json_text.h"

namespace skill_core {

enum class Slot : unsigned char { Q, R, F, C, V, G, K1, K2, K3, K4, K5 };

inline constexpr std::size_t SLOT_COUNT = 11;

inline constexpr std::array<Slot, SLOT_COUNT> SLOTS = {
    Slot::Q, Slot::R, Slot::F, Slot::C, Slot::V, Slot::G,
    Slot::K1, Slot::K2, Slot::K3, Slot::K4, Slot::K5,
};

// A table with one entry per slot, indexed by slot_index.
template <class T>
using SlotArray = std::array<T, SLOT_COUNT>;

constexpr std::size_t slot_index(Slot s) { return static_cast<std::size_t>(s); }

// A set of slots (held-off slots, blocked slots, used slots), walked in SLOTS order.
class SlotSet {
public:
    SlotSet() = default;
    SlotSet(std::initializer_list<Slot> slots) {
        for (Slot s : slots) insert(s);
    }
    bool contains(Slot s) const { return bits_.test(slot_index(s)); }
    void insert(Slot s) { bits_.set(slot_index(s)); }
    void erase(Slot s) { bits_.reset(slot_index(s)); }
    void clear() { bits_.reset(); }
    bool empty() const { return bits_.none(); }
    std::size_t size() const { return bits_.count(); }
    friend bool operator==(const SlotSet&, const SlotSet&) = default;

private:
    std::bitset<SLOT_COUNT> bits_;
};

inline constexpr SlotArray<std::string_view> SLOT_NAMES = {
    "Q", "R", "F", "C", "V", "G", "1", "2", "3", "4", "5",
};

constexpr std::string_view slot_name(Slot s) { return SLOT_NAMES[slot_index(s)]; }

// The slot a one-character name stands for; none for anything else.
std::optional<Slot> slot_from_name(std::string_view name);

// Keyboard set-1 scan codes of the slot keys.
inline constexpr SlotArray<int> SCAN = {16, 19, 33, 46, 47, 34, 2, 3, 4, 5, 6};
inline constexpr int LCTRL_SCAN = 29;

constexpr int scan_code(Slot s) { return SCAN[slot_index(s)]; }

// The two skill-bar rows: "a" holds Q R F C V G, "b" holds 1 2 3 4 5, left to right.
enum class Group : unsigned char { A, B };

inline constexpr std::array<Group, 2> GROUP_ORDER = {Group::A, Group::B};
inline constexpr std::array<Slot, 6> GROUP_A_SLOTS = {Slot::Q, Slot::R, Slot::F,
                                                      Slot::C, Slot::V, Slot::G};
inline constexpr std::array<Slot, 5> GROUP_B_SLOTS = {Slot::K1, Slot::K2, Slot::K3,
                                                      Slot::K4, Slot::K5};

// One skill-bar row: its key, its title in buttons, messages and overlays, and its slots.
struct GroupInfo {
    Group group;
    std::string_view key;
    std::string_view title;
    std::span<const Slot> slots;
};

inline constexpr std::array<GroupInfo, 2> GROUPS = {{
    {Group::A, "a", "Q R F C V G", GROUP_A_SLOTS},
    {Group::B, "b", "1 2 3 4 5", GROUP_B_SLOTS},
}};

constexpr std::span<const Slot> group_slots(Group g) { return GROUPS[static_cast<std::size_t>(g)].slots; }
constexpr std::string_view group_key(Group g) { return GROUPS[static_cast<std::size_t>(g)].key; }
constexpr std::string_view group_title(Group g) { return GROUPS[static_cast<std::size_t>(g)].title; }
constexpr Group group_of(Slot s) { return slot_index(s) < 6 ? Group::A : Group::B; }

// What one tile shows, in this order.
enum class TileState : unsigned char { Empty, Ready, Cooldown, Unknown };

inline constexpr std::array<TileState, 4> TILE_STATES = {
    TileState::Empty, TileState::Ready, TileState::Cooldown, TileState::Unknown};

// "empty", "ready", "cooldown", "unknown": the states' names in stored data and logs.
inline constexpr std::array<std::string_view, 4> STATE_VALUE = {"empty", "ready", "cooldown", "unknown"};
// The Thai labels shown in the tab and the summary.
inline constexpr std::array<std::string_view, 4> STATE_TEXT = {"ว่าง", "พร้อม", "คูลดาวน์", "ไม่ชัด"};

constexpr std::string_view state_value(TileState t) { return STATE_VALUE[static_cast<std::size_t>(t)]; }
constexpr std::string_view state_text(TileState t) { return STATE_TEXT[static_cast<std::size_t>(t)]; }
std::optional<TileState> state_from_value(std::string_view value);

// Limits on follow-up jobs: failed presses before a job is dropped, idle seconds likewise.
inline constexpr int CHAIN_MAX_FAILS = 3;
inline constexpr double CHAIN_IDLE_LIMIT = 180.0;

// A square tile inside a row picture, in pixels from its top-left corner.
struct TileBox {
    int left;
    int top;
    int width;
    int height;

    friend bool operator==(const TileBox&, const TileBox&) = default;
};

// [left, top, width, height]: four numbers (booleans are not numbers) each in 0..1 with
// left + width <= 1 and top + height <= 1. Never throws; a zero size passes.
bool valid_roi(const core::Json& roi);
bool valid_roi(const core::Area& roi);

// Whether a width x height pixel rectangle has the shape of a row of `count` square tiles.
bool group_ratio_ok(double width, double height, int count);

// The `count` square tile boxes of a row picture, left to right.
// Throws core::UserError "กรอบแถบสกิลแคบเกินไป" when the row cannot hold them.
std::vector<TileBox> tile_boxes(int width, int height, int count);

// Whether two areas overlap, or lie closer than `margin` on both axes. An absent area
// overlaps nothing.
bool rois_overlap(const std::optional<core::Area>& a, const std::optional<core::Area>& b, double margin = 0.0);

}  // namespace skill_core
