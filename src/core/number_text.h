#pragma once
// Numbers read back from stored settings and received files, where a value may be a JSON
// number or a text holding one. None means the value does not convert.
#include <optional>
#include <string_view>

#include "core/json_text.h"

namespace core {

// A decimal number as the settings files have always accepted it: ASCII blanks around it
// allowed, an optional sign, digits with an optional fraction and exponent, or "inf",
// "infinity", "nan" in any letter case. A value beyond the range of a double reads as an
// infinity.
std::optional<double> parse_real_text(std::string_view text);

// An optionally signed integer in decimal digits, ASCII blanks around it allowed. The value
// comes back as a double so that no text can overflow an integer type; a magnitude beyond
// the range of a double reads as an infinity (outside every range the callers check).
std::optional<double> parse_whole_text(std::string_view text);

// A JSON number or numeric text as a real. true and false convert to 1 and 0 only when
// `bools` is set; null, arrays, objects and other texts give none. May be non-finite.
std::optional<double> json_real(const Json& value, bool bools);

// A JSON value as a whole number: an integer as it is, a real cut toward zero, a text of
// decimal digits, true/false as 1/0 when `bools` is set. Non-finite reals give none.
std::optional<double> json_whole(const Json& value, bool bools);

}  // namespace core
