// The counter and summon-panel areas of a run, read once per skill-bar sample: each watched
// slot's area is grabbed on its own, compared with its remembered picture or header, and the
// verdict goes to the Left Ctrl planner; a short text per slot goes to the status line.
#include <variant>

#include "core/rounding.h"
#include "skill_ctrl/counter_picture.h"
#include "skill_macro/run_text.h"
#include "skill_macro/skill_panel.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {

void SkillPanel::read_counters(double now) {
    if (!planner) return;
    for (Slot s : planner->summon_slots()) {
        const cv::Mat image = grab_counter(s);
        std::optional<skill_summon::HeaderRef> ref;
        if (const auto it = ctrl_refs.find(s); it != ctrl_refs.end())
            if (const auto* h = std::get_if<skill_summon::HeaderRef>(&it->second)) ref = *h;
        const auto reading = skill_summon::header_present(image, ref);
        planner->observe_summon(s, reading.present, now);
        counter_read[s] = summon_text(reading.present);
    }
    for (Slot s : planner->count_slots()) {
        const cv::Mat image = grab_counter(s);
        const auto reading = skill_ctrl::counter_match(image, ref_shape(s));
        planner->observe_counter(s, reading.matches, now);
        counter_read[s] = counter_text(reading.matches, reading.score);
    }
}

}  // namespace skill_macro
