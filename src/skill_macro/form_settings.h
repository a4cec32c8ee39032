#pragma once
// The Auto Skill form turned into a saved-settings record and back. Pure: the tab reads its
// Tk variables into a Form, hands it here and puts the result back.
#include <functional>

#include "core/area.h"
#include "core/json_text.h"
#include "skill_macro/form.h"
#include "skill_presets/saved_settings.h"

namespace skill_macro {

// The whole form as a record, slot by slot in SLOTS order and then the globals; the first bad
// entry throws core::UserError with its Thai message. The Left Ctrl setting is read
// leniently and never refuses. Changes nothing.
skill_presets::SavedSettings collect(const Form& form, const CtrlStore& store);

// Whether an area touches a food/water area.
using TouchesFood = std::function<bool(const core::Area&)>;

// Puts a stored record back on the form, taking only what is present, readable and in range.
// Within a slot, and within the global settings, the first value of the wrong kind or that
// does not convert ends that part; what it already set stays. Values out of range are
// skipped. Gap, round pause, click interval, attack and ready-at-zero fall back to fixed
// values when their key is missing. A Left Ctrl area that touches a food/water area is
// dropped with its reference. Never throws for bad data.
void apply_settings(const core::Json& data, Form& form, CtrlRois& rois, CtrlRefs& refs,
                    const TouchesFood& touches_food);

// Every setting of the form back to a fresh tab's (the read-only trial switch stays), with no
// Left Ctrl areas or references.
void reset_form(Form& form, CtrlRois& rois, CtrlRefs& refs);

}  // namespace skill_macro
