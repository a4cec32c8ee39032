// The counter and summon-panel areas of a run, read once per skill-bar sample: each watched
// slot's area is grabbed on its own, compared with its remembered picture or header, and the
// verdict goes to the Left Ctrl planner; a short text per slot goes to the status line.
#include <variant>

#include "bot/app.h"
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

cv::Mat SkillPanel::grab_counter(Slot slot) const {
    const Roi& area = ctrl_rois.at(slot);
    const platform::Rect c = client_rect(target);
    auto edge = [](double fraction, int size) { return core::round_int(fraction * size); };
    const platform::Box box{c.left + edge(area[0], c.width), c.top + edge(area[1], c.height),
                            c.left + edge(area[0] + area[2], c.width), c.top + edge(area[1] + area[3], c.height)};
    cv::Mat image = user.grab(box);
    if (user.foreground_window() != target.value_or(platform::NO_WINDOW)) throw Away();
    return image;
}

const std::optional<cv::Mat>& SkillPanel::ref_shape(Slot slot) {
    auto it = ref_shapes.find(slot);
    if (it == ref_shapes.end()) {
        std::optional<cv::Mat> shape;
        if (const auto r = ctrl_refs.find(slot); r != ctrl_refs.end())
            if (const auto* picture = std::get_if<skill_ctrl::CounterPicture>(&r->second))
                shape = skill_ctrl::unpack_shape(*picture);
        it = ref_shapes.emplace(slot, std::move(shape)).first;
    }
    return it->second;
}

}  // namespace skill_macro
