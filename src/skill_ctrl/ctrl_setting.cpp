/*
 * Checks stored Left Ctrl settings, writes them back as JSON and builds the short button text.
 * valid_ctrl reads the mode first, because the defaults, the range of times and the type of
 * reference depend on it. Faults in the mode, times or delay refuse the whole setting, while a bad
 * area or reference is left unset and the rest survives.
 */
#include "skill_ctrl/ctrl_setting.h"

#include <cstdio>

#include "core/number_text.h"

namespace skill_ctrl {
namespace {

using skill_summon::HeaderRef;
using skill_summon::SummonKind;

// One unusable element refuses the whole area, so a partly filled one is never returned. Strings
// are refused whatever json_real makes of them.
std::optional<core::Area> roi_numbers(const core::Json& roi) {
    if (!roi.is_array() || roi.size() != 4) return std::nullopt;
    core::Area out{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = core::json_real(roi[i], true);
        if (!v || !roi[i].is_primitive() || roi[i].is_string()) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

std::string general_number(double x) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros, so 1.0 shows as "1" and 2.5 as
    // "2.5".
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

bool has_ref(const CtrlRef& ref) { return !std::holds_alternative<std::monostate>(ref); }

}  // namespace

// The match is exact, including case; an unknown value gives none, which makes valid_ctrl refuse
// the setting.
std::optional<CtrlMode> mode_from_value(std::string_view value) {
    for (CtrlMode m : CTRL_MODES) {
        if (mode_value(m) == value) return m;
    }
    return std::nullopt;
}

std::optional<CtrlMode> mode_from_text(std::string_view label) {
    for (CtrlMode m : CTRL_MODES) {
        if (ctrl_text(m) == label) return m;
    }
    return std::nullopt;
}

std::optional<CtrlSetting> valid_ctrl(const core::Json& cfg) {
    if (!cfg.is_object()) return std::nullopt;
    auto mode_it = cfg.find("mode");
    if (mode_it == cfg.end() || !mode_it->is_string()) return std::nullopt;
    const auto mode = mode_from_value(mode_it->get_ref<const std::string&>());
    if (!mode) return std::nullopt;
    const bool summon = *mode == CtrlMode::Summon;

    // An absent count means no taps for a summon slot and one tap for the other modes; both
    // defaults lie inside the ranges checked below.
    double times = summon ? 0.0 : 1.0;
    if (auto it = cfg.find("times"); it != cfg.end()) {
        auto v = core::json_whole(*it, true);
        if (!v) return std::nullopt;
        times = *v;
    }
    double delay = 1.0;
    if (auto it = cfg.find("delay"); it != cfg.end()) {
        auto v = core::json_real(*it, true);
        if (!v) return std::nullopt;
        delay = *v;
    }
    const double lo = summon ? 0.0 : 1.0;
    const double hi = summon ? skill_summon::MAX_PRESSES : 20.0;
    // Written as a negated range so that NaN, which fails every comparison, is refused too. It
    // also has to precede the cast to int below.
    if (!(times >= lo && times <= hi)) return std::nullopt;
    if (!(delay >= 0.1 && delay <= 15.0)) return std::nullopt;

    CtrlSetting out;
    out.mode = *mode;
    out.times = static_cast<int>(times);
    out.delay = delay;
    if (auto it = cfg.find("roi"); it != cfg.end() && skill_core::valid_roi(*it)) {
        out.roi = roi_numbers(*it);
    }
    if (auto it = cfg.find("ref"); it != cfg.end()) {
        // The mode decides which parser sees the reference. A value that parser refuses leaves ref
        // empty and does not fail the setting.
        if (summon) {
            if (auto r = skill_summon::ref_from_json(*it)) out.ref = *r;
        } else {
            if (auto p = picture_from_json(*it)) out.ref = *p;
        }
    }
    if (auto it = cfg.find("kind"); it != cfg.end()) {
        // A kind that is a list or an object is a fault of type, not just an unknown kind.
        if (it->is_structured()) return std::nullopt;
        // An unknown name, a number or null leaves the default kind, Turret.
        if (it->is_string()) {
            if (auto k = skill_summon::kind_from_value(it->get_ref<const std::string&>())) out.kind = *k;
        }
    }
    return out;
}

// An unset area or reference is written as null, so the keys are the same for every setting.
// picture_from_json refuses null, which leaves a counter reference unset on loading.
core::Json to_json(const CtrlSetting& cfg) {
    core::Json j = core::Json::object();
    j["mode"] = std::string(mode_value(cfg.mode));
    j["times"] = cfg.times;
    j["delay"] = cfg.delay;
    if (cfg.roi) {
        j["roi"] = core::Json::array({(*cfg.roi)[0], (*cfg.roi)[1], (*cfg.roi)[2], (*cfg.roi)[3]});
    } else {
        j["roi"] = nullptr;
    }
    if (const auto* p = std::get_if<CounterPicture>(&cfg.ref)) {
        j["ref"] = to_json(*p);
    } else if (const auto* r = std::get_if<HeaderRef>(&cfg.ref)) {
        j["ref"] = skill_summon::to_json(*r);
    } else {
        j["ref"] = nullptr;
    }
    j["kind"] = std::string(skill_summon::kind_value(cfg.kind));
    return j;
}

std::string ctrl_summary(const CtrlSetting& cfg) {
    // Count and Summon need both an area to read and a reference to compare with, so either one
    // missing shows the slot as not fully set up. After works from time alone and ignores this; a
    // delay of 1.5 with 2 taps gives "หลังใช้ 1.5 วิ · 2 ครั้ง".
    const bool complete = cfg.roi.has_value() && has_ref(cfg.ref);
    const std::string times = std::to_string(cfg.times);
    switch (cfg.mode) {
        case CtrlMode::After:
            return "หลังใช้ " + general_number(cfg.delay) + " วิ · " + times + " ครั้ง";
        case CtrlMode::Count:
            return complete ? "ตามตัวนับ · " + times + " ครั้ง" : "ตัวนับ: ยังตั้งไม่ครบ";
        case CtrlMode::Summon: {
            const std::string kind(skill_summon::kind_text(cfg.kind));
            return complete ? kind + " · Ctrl " + times + " ครั้ง" : kind + ": ยังตั้งไม่ครบ";
        }
        case CtrlMode::None:
            break;
    }
    return "ไม่ใช้";
}

}  // namespace skill_ctrl
