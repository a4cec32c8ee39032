/*
 * Turns the features' states and the stored choice into what the status window draws, without
 * touching a window itself. Settings text comes in through read_choice and goes out through
 * choice_text, which use the same three keys. status_rows puts the state words into row titles,
 * and row_text and row_color turn a row into what a label takes. For the position, window_place
 * gives the preferred rectangle and clear_of moves it up or down, never sideways, when it covers
 * an area being read.
 */
#include "status_overlay/status_lines.h"

#include <algorithm>

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/utf8.h"

namespace status_overlay {

namespace {
// Pixels between the window and the grabbed area.
constexpr int CLEARANCE = 8;
}  // namespace

LineChoice read_choice(const std::optional<std::string>& text) {
    LineChoice c;
    if (!text) return c;
    // A settings file is small; anything nested deeper than this is not ours.
    const auto parsed = core::parse_json_bounded(*text, 64);
    if (!parsed || !parsed->is_object()) return c;
    // Leaves the default true in place unless the key holds a real boolean: "food": 0 still shows
    // the line.
    auto member = [&](const char* key, bool& out) {
        const auto it = parsed->find(key);
        if (it != parsed->end() && it->is_boolean()) out = it->get<bool>();
    };
    member("fishing", c.fishing);
    member("food", c.food);
    member("skill", c.skill);
    return c;
}

std::string choice_text(const LineChoice& choice) {
    core::Json j = core::Json::object();
    j["fishing"] = choice.fishing;
    j["food"] = choice.food;
    j["skill"] = choice.skill;
    return core::dump(j);
}

namespace {

const char* const STARTING = "กำลังเริ่ม";
const char* const RUNNING = "ทำงาน";
const char* const PAUSED = "พักรอเกม";

// The order of the tests is the priority: a countdown wins over everything, and a paused preview
// reads as paused.
std::string word(const FeatureState& s, const char* stopped, const char* preview) {
    if (s.start_at != 0) return STARTING;
    if (!s.running) return stopped;
    if (s.paused_at) return PAUSED;
    if (s.preview) return preview;
    return RUNNING;
}

}  // namespace

std::string fishing_word(const FeatureState& s) {
    // Fishing has no pause: a lost game window stops it.
    FeatureState unpaused = s;
    // word() tests paused_at before preview, so a value left here would hide the preview or
    // running word.
    unpaused.paused_at.reset();
    return word(unpaused, "หยุด · F9 เริ่ม", "ดูภาพเท่านั้น");
}

std::string food_word(const FeatureState& s) { return word(s, "หยุด · F11 เริ่ม", "อ่านอย่างเดียว"); }

std::string skill_word(const FeatureState& s) { return word(s, "หยุด · Ctrl+F9 เริ่ม", "ตรวจอย่างเดียว"); }

std::vector<Row> status_rows(const LineChoice& on, const FeatureState& fishing,
                             const std::optional<FeatureState>& food,
                             const std::optional<FeatureState>& skill) {
    std::vector<Row> rows;
    // An unticked line still gets its row, so ticking a box does not shift the rows after it. A
    // feature without a state gets none, and later rows move up.
    rows.push_back({on.fishing, "ตกปลา: " + fishing_word(fishing), fishing.status, fishing.running});
    if (food) rows.push_back({on.food, "อาหาร/น้ำ: " + food_word(*food), food->status, food->running});
    if (skill) rows.push_back({on.skill, "สกิล: " + skill_word(*skill), skill->status, skill->running});
    return rows;
}

std::string row_text(const Row& row) {
    // Cut by code points, not bytes: a Thai letter takes three bytes in UTF-8, and a cut inside
    // one would leave broken text. A shorter detail passes whole.
    const std::u32string detail = core::decode_utf8(row.detail);
    return row.title + "\n" + core::encode_utf8(std::u32string_view(detail).substr(0, DETAIL_CHARS));
}

const char* row_color(const Row& row) { return row.running ? RUNNING_COLOR : IDLE_COLOR; }

platform::Rect window_place(const platform::Rect& client, int height) {
    // 414 is the width of 400 plus the margin of 14. A client at left 100, 1280 wide, gives left
    // 100 + 866 = 966 and a right edge of 1366, against the client's 1380.
    return {client.left + std::max(0, client.width - 414), client.top + std::max(0, client.height - height - 190), 400,
            height};
}

namespace {

bool overlap(const platform::Rect& a, const platform::Rect& b) {
    // Strict comparisons, so rectangles that only share an edge do not overlap.
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

}  // namespace

platform::Rect clear_of(const platform::Rect& place, const platform::Rect& client,
                        const std::vector<platform::Rect>& read) {
    // Empty areas are dropped first because overlap() would report one of zero width that lies
    // inside the window.
    std::vector<platform::Rect> areas;
    for (const platform::Rect& r : read)
        if (r.width > 0 && r.height > 0) areas.push_back(r);
    auto clear = [&](const platform::Rect& r) {
        return std::none_of(areas.begin(), areas.end(), [&](const platform::Rect& a) { return overlap(r, a); });
    };
    if (clear(place)) return place;
    auto fits = [&](const platform::Rect& r) {
        return r.top >= client.top && r.top + r.height <= client.top + client.height;
    };
    // An area at top 500, 40 tall, puts the window's top at 548; above() puts a 90 tall window at
    // 402.
    auto below = [&](const platform::Rect& a) {
        platform::Rect r = place;
        r.top = a.top + a.height + CLEARANCE;
        return r;
    };
    auto above = [&](const platform::Rect& a) {
        platform::Rect r = place;
        r.top = a.top - CLEARANCE - place.height;
        return r;
    };
    // Beside what the place covers first: the window then moves the least.
    for (const bool covered : {true, false})
        for (const platform::Rect& a : areas) {
            if (overlap(place, a) != covered) continue;
            for (const platform::Rect& r : {below(a), above(a)})
                if (fits(r) && clear(r)) return r;
        }
    // Nowhere clears them all: the first weighs most.
    const platform::Rect& first = areas.front();
    // areas has an element here: with none, clear(place) would have held and returned already.
    if (!overlap(place, first)) return place;
    for (const platform::Rect& r : {below(first), above(first)})
        if (fits(r)) return r;
    return place;
}

}  // namespace status_overlay
