/*
 * Writes a JSON value as text by walking it recursively and appending to one output string. The
 * same template serves both JSON types, so members come out in whatever order the value's own
 * iteration gives. Strings are decoded to code points and escaped one at a time, while reals go
 * through format_real, which rearranges the digits of the shortest scientific form. Each nesting
 * level takes a stack frame, so the depth of a value must be bounded before it gets here.
 */
#include "core/json_text.h"

#include "core/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace core {
namespace {

// Writes the low 16 bits only; a larger code point must be split into surrogates first.
void put_hex4(std::string& out, unsigned v) {
    static const char* digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

void put_string(std::string& out, std::string_view s, JsonText form) {
    out += '"';
    for (char32_t cp : decode_utf8(s)) {
        switch (cp) {
            // Here continue moves on to the next code point, skipping the general escaping after
            // the switch.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        if (cp < 0x20 || (cp == 0x7F && form == JsonText::Ascii)) {
            put_hex4(out, cp);
        } else if (cp < 0x80 || form == JsonText::Utf8) {
            out += encode_utf8(std::u32string_view(&cp, 1));
        } else if (cp < 0x10000) {
            put_hex4(out, cp);
        } else {
            std::uint32_t v = cp - 0x10000;
            put_hex4(out, 0xD800 | (v >> 10));
            put_hex4(out, 0xDC00 | (v & 0x3FF));
        }
    }
    out += '"';
}

template <class J>
void put_value(std::string& out, const J& v, JsonText form) {
    using nlohmann::detail::value_t;
    switch (v.type()) {
        case value_t::null: out += "null"; return;
        case value_t::boolean: out += v.template get<bool>() ? "true" : "false"; return;
        case value_t::number_integer: out += std::to_string(v.template get<std::int64_t>()); return;
        case value_t::number_unsigned: out += std::to_string(v.template get<std::uint64_t>()); return;
        case value_t::number_float: out += format_real(v.template get<double>()); return;
        case value_t::string: put_string(out, v.template get_ref<const std::string&>(), form); return;
        case value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ", ";
                first = false;
                put_value(out, item, form);
            }
            out += ']';
            return;
        }
        case value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                put_string(out, it.key(), form);
                out += ": ";
                put_value(out, it.value(), form);
            }
            out += '}';
            return;
        }
        case value_t::binary:
        // Neither kind has a JSON form; null keeps the item's place so that the text around it
        // stays well formed.
        case value_t::discarded: out += "null"; return;
    }
}

}  // namespace

std::string format_real(double x) {
    // NaN and the infinities have no digits or exponent, so they must be answered before the split
    // below.
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Without a precision argument, to_chars gives the fewest digits that read back as the same
    // double.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // sci is "[-]d[.ddd]e[+-]XX": split into sign, digits and exponent.
    bool neg = !sci.empty() && sci[0] == '-';
    if (neg) sci.remove_prefix(1);
    auto epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos)) if (c != '.') digits += c;
    int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());

    std::string out = neg ? "-" : "";
    // Fixed notation covers exponents -4 to 15: 0.0001 stays as it is, and the whole part has at
    // most 16 digits.
    if (exp < -4 || exp >= 16) {
        out += digits[0];
        if (digits.size() > 1) { out += '.'; out += digits.substr(1); }
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        out += e;
    } else if (exp < 0) {
        // 0.00123 has digits "123" and exponent -3, so two zeros go between the point and the
        // digits.
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    } else {
        auto int_len = static_cast<std::size_t>(exp + 1);
        // 600 has the single digit "6" and int_len 3, so two zeros and ".0" follow; 12.5 has
        // digits "125" and int_len 2, and is split by the other branch.
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, int_len);
            out += '.';
            out += digits.substr(int_len);
        }
    }
    return out;
}

std::string dump(const Json& value, JsonText form) {
    std::string out;
    put_value(out, value, form);
    return out;
}

std::string dump(const nlohmann::json& value, JsonText form) {
    std::string out;
    put_value(out, value, form);
    return out;
}

}  // namespace core
