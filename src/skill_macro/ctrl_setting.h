#pragma once
// A slot's Left Ctrl setting as the form holds it (the mode's label, the tap count and delay
// as typed, the summon kind) together with the slot's stored area and reference, read into
// the record that runs and the settings file use, and the text of the slot's Left Ctrl button.
// Pure: no Tk, no OS.
#include <optional>
#include <string>

#include "skill_ctrl/ctrl_setting.h"
#include "skill_macro/form.h"

namespace skill_macro {

// Lenient (strict false): never throws; a count or delay that does not read takes the value
// of CTRL_DEFAULT, and a "count"/"summon" slot without area or reference comes back as it is.
// Strict, with a mode other than "none": a bad count always throws, a bad delay in mode
// "after" only; then "count"/"summon" need an area, "count" a counter picture that unpacks
// and "summon" a usable header reference. A mode label that matches none reads "none", a kind
// that is none "turret". The area and reference are copies.
skill_ctrl::CtrlSetting ctrl_cfg(const Form& form, const CtrlStore& store, Slot slot, bool strict = false);

// The text of a slot's Left Ctrl button: ctrl_summary of the lenient setting, then
// " → " + target + "×" + count when the slot has a follow-up; none when the follow-up does
// not read (the button keeps its old text).
std::optional<std::string> ctrl_button_text(const Form& form, const CtrlStore& store, Slot slot);

}  // namespace skill_macro
