// A slot's counter or summon-panel reference: grabbing its area, the cached counter picture,
// and the dialog's remember and test steps.
#include "skill_macro/counter_reference.h"

#include <variant>

#include "core/rounding.h"
#include "core/user_error.h"
#include "skill_macro/skill_panel.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {

namespace {

using skill_ctrl::CtrlMode;

// With the ties-to-even rounding of round_int, 0.25 of 1366 is 341.5 and gives 342, while 0.75 of
// it is 1024.5 and gives 1024.
int edge(double fraction, int size) { return core::round_int(fraction * size); }

// A key alone is not enough: an entry that still holds monostate counts as no reference.
bool has_ref(const CtrlRefs& refs, Slot slot) {
    const auto it = refs.find(slot);
    return it != refs.end() && !std::holds_alternative<std::monostate>(it->second);
}

}  // namespace

platform::Box counter_box(const platform::Rect& client, const core::Area& area) {
    // Rounding the far edge from the sum, not from a rounded width, lets two areas that meet at a
    // fraction share the same pixel edge. On a 1366 wide client an area starting at 0.25 and 0.5
    // wide spans 342 to 1024, so 682 pixels, though half the width is 683.
    return {client.left + edge(area[0], client.width), client.top + edge(area[1], client.height),
            client.left + edge(area[0] + area[2], client.width), client.top + edge(area[1] + area[3], client.height)};
}

std::string counter_test_text(const skill_ctrl::CounterReading& reading) {
    // This test has to stay first, because the lines below dereference matches. A score of 0.874
    // then reads as 87%.
    if (!reading.matches) return COUNTER_UNCLEAR;
    const std::string pct = std::to_string(core::round_int(reading.score * 100)) + "%";
    return *reading.matches ? "ตรงกับภาพที่จำไว้ (" + pct + ") → บอทจะกด Ctrl"
                            : "ยังไม่ตรง (" + pct + ") → บอทไม่กด Ctrl";
}

std::string panel_test_text(std::optional<bool> present) {
    if (!present) return PANEL_NO_REF;
    return *present ? PANEL_FOUND : PANEL_MISSING;
}

// --- the tab's side ---

cv::Mat SkillPanel::grab_counter(Slot slot) const {
    const auto it = ctrl_rois.find(slot);
    // A defaults reset may have taken the area during a countdown.
    if (it == ctrl_rois.end()) throw core::UserError(NEED_AREA);
    // The box follows the client rectangle of target, so the caller must have set target first;
    // run_counter does that just before it calls here.
    const platform::Box box = counter_box(client_rect(target), it->second);
    cv::Mat image = host.user.grab(box);
    // Checked after the grab, so a picture taken while another window had come to the front is
    // thrown away instead of being compared or remembered.
    if (host.user.foreground_window() != target.value_or(platform::NO_WINDOW)) throw Away();
    return image;
}

// Unpacks the slot's picture on first use and caches the result. An empty result, for a slot with
// no reference or with a header reference, is cached as well, so code that changes ctrl_refs for a
// slot must also erase its ref_shapes entry or the old answer stays.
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

// The mode variable holds the label shown in the dialog, so the comparison is with that text.
bool SkillPanel::summon_slot(Slot slot) const {
    return ctrl_mode[slot].get() == skill_ctrl::ctrl_text(CtrlMode::Summon);
}

void SkillPanel::remember_counter(Slot slot) {
    if (!ctrl_rois.count(slot)) {
        dialog_msg.set(NEED_AREA);
        return;
    }
    dialog_msg.set(summon_slot(slot) ? REMEMBER_PANEL_WAIT : REMEMBER_COUNTER_WAIT);
    // The area is checked before the wait for a quick answer, and again by grab_counter when the
    // wait ends.
    wait_then(COUNTER_DELAY_MS, [this, slot] { run_counter(slot, true); });
}

void SkillPanel::test_counter(Slot slot) {
    if (!ctrl_rois.count(slot)) {
        dialog_msg.set(NEED_AREA);
        return;
    }
    // Any stored reference passes here, whichever mode made it; run_counter picks it out by type.
    if (!has_ref(ctrl_refs, slot)) {
        dialog_msg.set(summon_slot(slot) ? NEED_PANEL_REF : NEED_COUNTER_REF);
        return;
    }
    dialog_msg.set(TEST_ONCE_WAIT);
    wait_then(COUNTER_DELAY_MS, [this, slot] { run_counter(slot, false); });
}

void SkillPanel::run_counter(Slot slot, bool remember) {
    // The state may have changed during the countdown, so it is tested when the timer fires. The
    // reading is then dropped and the message stays as it was.
    if (closed || running || start_at != 0) return;
    try {
        target = foreground_target();
        const cv::Mat image = grab_counter(slot);
        // The mode now decides, not the one at the button press.
        if (summon_slot(slot)) {
            if (remember) {
                const auto ref = skill_summon::header_ref(image);
                if (!ref) {
                    // Returning here leaves the earlier reference in place, unsaved and unchanged.
                    dialog_msg.set(NO_HEADER);
                    return;
                }
                ctrl_refs[slot] = *ref;
                // The slot may have held a counter picture before, and its cached shape would
                // otherwise outlive it.
                ref_shapes.erase(slot);
                refresh_ctrl_text(slot);
                save();
                dialog_msg.set(PANEL_REMEMBERED);
            } else {
                std::optional<skill_summon::HeaderRef> ref;
                if (const auto it = ctrl_refs.find(slot); it != ctrl_refs.end())
                    if (const auto* h = std::get_if<skill_summon::HeaderRef>(&it->second)) ref = *h;
                dialog_msg.set(panel_test_text(skill_summon::header_present(image, ref).present));
            }
            return;
        }
        if (remember) {
            const auto shape = skill_ctrl::text_shape(image);
            if (!shape) {
                dialog_msg.set(NO_TEXT);
                return;
            }
            // Refused before anything changes when it could never be read back.
            ctrl_refs[slot] = skill_ctrl::remember_shape(*shape);
            // Without this the next test or run would still compare with the shape unpacked from
            // the previous picture.
            ref_shapes.erase(slot);
            refresh_ctrl_text(slot);
            save();
            dialog_msg.set(COUNTER_REMEMBERED);
        } else {
            dialog_msg.set(counter_test_text(skill_ctrl::counter_match(image, ref_shape(slot))));
        }
    } catch (const Away&) {
        dialog_msg.set(AWAY_WHILE_READING);
    } catch (const std::exception& e) {
        // Errors end as the dialog's message instead of leaving the timer callback, among them the
        // missing area that grab_counter reports.
        dialog_msg.set(e.what());
    }
}

}  // namespace skill_macro
