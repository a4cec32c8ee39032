#pragma once
// JSON text in the compact form every stored file and log of the program uses:
// ", " and ": " between items, reals in their shortest round-trip form keeping ".0"
// ("600.0", "1e-05", "1e+16"), NaN and Infinity spelled out, and object members in the
// order they were inserted.
#include <string>

#include <nlohmann/json.hpp>

namespace core {

// The program's JSON value: objects keep insertion order; integers and reals stay apart.
using Json = nlohmann::ordered_json;

enum class JsonText { Ascii, Utf8 };

// Ascii escapes DEL and every character past U+007F as \uxxxx (lower-case hex, surrogate pairs past
// U+FFFF); Utf8 keeps them as they are. Invalid UTF-8 bytes in strings become U+FFFD.
std::string dump(const Json& value, JsonText form = JsonText::Ascii);
std::string dump(const nlohmann::json& value, JsonText form = JsonText::Ascii);

// The shortest text that reads back as the same double, in the same form as dump().
std::string format_real(double x);

}  // namespace core
