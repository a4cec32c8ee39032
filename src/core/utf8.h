#pragma once
// UTF-8 as text from outside arrives: checked strictly, or decoded with U+FFFD in place of
// every malformed byte.
#include <string>
#include <string_view>

namespace core {

// True when every byte sequence is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF, no truncated sequence).
bool valid_utf8(std::string_view bytes);

// The code points of the text; each malformed byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

std::string encode_utf8(std::u32string_view text);

// The value of a decimal digit of any script (Unicode general category Nd), or -1.
int digit_value(char32_t c);

}  // namespace core
