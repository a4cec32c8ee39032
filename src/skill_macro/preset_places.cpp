/*
 * Turns preset places into label texts and back, makes preset names that fit and do not collide,
 * and carries an import from plan to storage. An import takes three steps: plan_import picks the
 * targets without touching the places, import_question words that plan for the user, and
 * store_import writes it. The plan holds plain indices, so the places must stay unchanged between
 * planning and storing. Places count from 0 in the code and from 1 in shown text. Nothing is kept
 * between calls; all state comes in as arguments.
 */
#include "skill_macro/preset_places.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/utf8.h"
#include "skill_presets/preset_file.h"

namespace skill_macro {
namespace {

// White space as Unicode defines it, the set a name box's runs of blanks are made of.
bool white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Works on decoded code points, not UTF-8 bytes, so a cut cannot split a multi-byte Thai letter.
std::u32string first(std::u32string text, std::size_t n) {
    if (text.size() > n) text.resize(n);
    return text;
}

std::string in_quotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string number(int index) { return std::to_string(index + 1); }

}  // namespace

std::vector<std::string> preset_labels(const PresetPlaces& places) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The number must come first and be followed by a blank, because place_of_label finds the
        // place by cutting the label at its first blank.
        out.push_back(number(static_cast<int>(i)) + " · " + (places[i] ? places[i]->name : "(ว่าง)"));
    }
    return out;
}

std::optional<int> place_of_label(std::string_view label) {
    // With no blank in the label, find gives npos and substr takes the whole label, so a bare "3"
    // is read too.
    const std::string_view word = label.substr(0, label.find(' '));
    // An optionally signed decimal integer, as the label's first word is read.
    std::string_view digits = word;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading '+'.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // Refuses an empty word, a lone sign and mixtures such as "2x". After this check the
    // conversion below can fail only by overflow.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long n = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (res.ec != std::errc()) n = 1000;  // too long for the type: far past the last place
    if (negative) n = -n;
    // Clamped while still a long long, so the narrowing cast cannot lose anything. "3 · x" gives
    // 2, while "0" and "-5" both give 0.
    return static_cast<int>(std::clamp(n - 1, 0LL, static_cast<long long>(PRESET_COUNT - 1)));
}

std::string place_name(std::string_view box_text, int index) {
    std::u32string joined;
    bool pending_blank = false;
    for (char32_t c : core::decode_utf8(box_text)) {
        if (white_space(c)) {
            // A blank is only remembered here and written when the next visible character arrives.
            // Leading blanks are forgotten because joined is still empty, and trailing ones are
            // never written: "  a   b " becomes "a b".
            pending_blank = !joined.empty();
            continue;
        }
        if (pending_blank) joined += U' ';
        pending_blank = false;
        joined += c;
    }
    if (joined.empty()) return "พรีเซ็ต " + number(index);
    return core::encode_utf8(first(std::move(joined), static_cast<std::size_t>(PRESET_NAME_MAX)));
}

bool name_clashes(const PresetPlaces& places, int index, std::string_view name) {
    const auto& own = places[static_cast<std::size_t>(index)];
    // Saving a place again under its own name passes even if another place has that name too, and
    // an empty place never clashes here.
    if (!own || own->name == name) return false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (static_cast<int>(i) != index && places[i] && places[i]->name == name) return true;
    }
    return false;
}

std::string unique_preset_name(const PresetPlaces& places, std::string_view name, int index) {
    std::set<std::string, std::less<>> taken;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (static_cast<int>(i) != index && places[i]) taken.insert(places[i]->name);
    }
    // Each candidate is cut from the original name, so suffixes do not pile up: after "A (2)"
    // comes "A (3)", not "A (2) (3)".
    const std::u32string base = core::decode_utf8(name);
    std::string candidate(name);
    // Each counter gives a different candidate and the taken names are finite, so the loop ends.
    for (int counter = 2; taken.contains(candidate); ++counter) {
        const std::u32string suffix = core::decode_utf8(" (" + std::to_string(counter) + ")");
        const std::size_t max = static_cast<std::size_t>(PRESET_NAME_MAX);
        // The name gives up as many code points as the suffix needs: four for " (2)", five for "
        // (10)".
        const std::size_t keep = max > suffix.size() ? max - suffix.size() : 0;
        candidate = core::encode_utf8(first(base, keep) + suffix);
    }
    return candidate;
}

ImportPlan plan_import(const PresetPlaces& places, int selected,
                       std::vector<skill_presets::PresetItem> items) {
    std::vector<int> empty;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i]) empty.push_back(static_cast<int>(i));
    }
    if (auto it = std::find(empty.begin(), empty.end(), selected); it != empty.end()) {
        // Moves the selected place to the front and keeps the order of the rest: empty places 0,
        // 2, 3 with 2 selected become 2, 0, 3.
        std::rotate(empty.begin(), it, it + 1);
    }
    ImportPlan plan;
    plan.targets.assign(empty.begin(), empty.begin() + static_cast<std::ptrdiff_t>(std::min(empty.size(), items.size())));
    if (plan.targets.empty()) {
        // Keeps targets from ever being empty, which import_presets relies on when it selects
        // targets.front() afterwards.
        plan.targets = {selected};
        plan.replacing = places[static_cast<std::size_t>(selected)];
    }
    // The question and the storing both index targets by item number, so there must not be more
    // items than targets.
    if (items.size() > plan.targets.size()) items.resize(plan.targets.size());
    plan.items = std::move(items);
    return plan;
}

std::string import_question(const ImportPlan& plan, int selected) {
    std::vector<std::string> lines;
    lines.push_back("นำเข้าพรีเซ็ต " + std::to_string(plan.items.size()) + " ชุดจากไฟล์:");
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        // This shows the name as the file gives it; the stored one may gain a suffix, since
        // unique_preset_name runs only in store_import.
        lines.push_back("• " + in_quotes(plan.items[i].name) + " → พรีเซ็ต " + number(plan.targets[i]));
        lines.push_back("   " + skill_presets::summary(plan.items[i].data));
    }
    if (plan.replacing) {
        lines.emplace_back();
        lines.push_back("พรีเซ็ต " + number(selected) + " " + in_quotes(plan.replacing->name) + " เดิมจะถูกแทนที่");
    }
    lines.emplace_back();
    lines.push_back("การตั้งค่าที่แสดงอยู่ตอนนี้ไม่เปลี่ยน · กด \"โหลด\" เมื่อต้องการใช้");
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

void store_import(PresetPlaces& places, const ImportPlan& plan) {
    // Stored one at a time so that each name is checked against those just written: two presets
    // called "A" end up as "A" and "A (2)". The target's old name does not count, as it is being
    // overwritten.
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const int target = plan.targets[i];
        places[static_cast<std::size_t>(target)] =
            PresetPlace{unique_preset_name(places, plan.items[i].name, target),
                        skill_presets::to_json(plan.items[i].data)};
    }
}

std::string import_done_text(std::size_t stored, bool screen_data, int skipped) {
    std::string note;
    if (screen_data) {
        note += " · พื้นที่/ภาพของตัวนับหรือป้อม-โทเทมมาจากจอของเพื่อน ถ้าขนาดเกมไม่เท่ากันให้ลากกรอบและจำภาพใหม่ที่ปุ่ม Left Ctrl";
    }
    if (skipped > 0) note += " · ข้ามพรีเซ็ตที่ใช้ไม่ได้ " + std::to_string(skipped) + " ชุด";
    return "นำเข้าพรีเซ็ตแล้ว " + std::to_string(stored) + " ชุด (ยังไม่ได้ใช้ · กด \"โหลด\")" + note;
}

}  // namespace skill_macro
