#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks).
#include <optional>
#include <string>
#include <string_view>

namespace core {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or none unless the text is strict standard Base64: only the 64 alphabet
// characters, complete four-character groups, "=" padding only at the very end, no blanks,
// no line breaks, no URL-safe letters. Fill bits before the padding are not checked.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace core
