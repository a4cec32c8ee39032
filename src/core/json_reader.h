#pragma once
// A JSON reader for text from outside: nesting is bounded, so a hostile file cannot exhaust
// the stack of whatever later walks the value, and every failure is an answer, not an
// exception.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/json_text.h"

namespace core {

// The value of one JSON text (RFC 8259; white space around it allowed), or none when the
// text is not JSON, nests arrays and objects deeper than max_depth, holds a number beyond
// the range of a double, or starts with a byte-order mark (strip it first when the format
// allows one). Integers stay integers and reals stay reals; of two equal keys in one object
// the later value wins at the earlier key's position.
std::optional<Json> parse_json_bounded(std::string_view text, std::size_t max_depth);

}  // namespace core
