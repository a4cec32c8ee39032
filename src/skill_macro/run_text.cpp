/*
 * Turns run data into short display texts. start_line() gathers four lists from a RunPlan, joins
 * each with commas and appends them under fixed labels; the other functions each turn one scan
 * code, number or reading into text. Nothing here keeps state, so the calls can come in any order.
 * An unknown reading is passed as an empty optional and comes out as "?".
 */
#include "skill_macro/run_text.h"

#include <vector>

#include "core/json_text.h"
#include "core/rounding.h"

namespace skill_macro {
namespace {

using skill_core::slot_name;

// The separator goes before each item except the first, so {"Q", "1"} gives "Q,1". An empty list
// gives an empty text, which leaves a label in start_line() with nothing after its "=".
std::string joined(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

}  // namespace

std::string start_line(const RunPlan& plan, bool read_only) {
    std::string line = "start: ";
    line += read_only ? "ตรวจอย่างเดียว" : "กดจริง";
    line += " คลิกซ้าย=";
    line += plan.attack ? general_number(plan.click_every) + "วิ" : std::string("ปิด");

    std::vector<std::string> planned, follows, timed, ctrl;
    for (const auto& [slot, entry] : plan.plan) planned.emplace_back(slot_name(slot));
    for (const auto& [owner, f] : plan.follow)
        follows.push_back(std::string(slot_name(owner)) + "→" + std::string(slot_name(f.slot)) + "×" +
                          std::to_string(f.times));
    for (const auto& [slot, every] : plan.timed)
        timed.push_back(std::string(slot_name(slot)) + ":" + general_number(every) + "วิ");
    // Adds "slot:mode" to ctrl only when the slot has an entry in extra and its mode is not None.
    // It is run over the planned slots first and the timed ones after, which sets the order of the
    // list.
    auto ctrl_item = [&](Slot slot) {
        const auto it = plan.extra.find(slot);
        if (it == plan.extra.end() || it->second.ctrl.mode == skill_ctrl::CtrlMode::None) return;
        ctrl.push_back(std::string(slot_name(slot)) + ":" + std::string(skill_ctrl::mode_value(it->second.ctrl.mode)));
    };
    for (const auto& [slot, entry] : plan.plan) ctrl_item(slot);
    for (const auto& [slot, every] : plan.timed) ctrl_item(slot);

    line += " ช่อง=" + joined(planned, ",");
    line += " ต่อเนื่อง=" + joined(follows, ",");
    line += " ตั้งเวลา=" + joined(timed, ",");
    line += " ctrl=" + joined(ctrl, ",");
    return line;
}

std::string key_name(int scan) {
    for (Slot s : skill_core::SLOTS)
        if (skill_core::scan_code(s) == scan) return std::string(slot_name(s));
    return std::to_string(scan);
}

std::string hold_text(double seconds) { return core::format_real(seconds); }

std::string percent_text(double score) { return std::to_string(core::round_int(score * 100.0)) + "%"; }

std::string summon_text(std::optional<bool> present) {
    if (!present) return "?";
    return *present ? "UI อยู่" : "UI หาย";
}

std::string counter_text(std::optional<bool> matched, double score) {
    // Without a match result the score is ignored, so no percentage appears beside the "?".
    if (!matched) return "?";
    return std::string(*matched ? "ตรง" : "ไม่ตรง") + " " + percent_text(score);
}

}  // namespace skill_macro
