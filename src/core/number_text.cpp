#include "core/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>
#include <string>

namespace core {
namespace {

std::string_view trim_blanks(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether s (no sign) is digits [ "." digits ] [ e [sign] digits ] with a digit somewhere
// before the exponent.
bool decimal_shape(std::string_view s) {
    std::size_t i = 0, n = s.size();
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_digit(s[i])) { ++i; ++int_digits; }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && is_digit(s[i])) { ++i; ++frac_digits; }
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) { ++i; ++exp_digits; }
        if (exp_digits == 0) return false;
    }
    return i == n;
}

// For a text of decimal_shape: whether its value is at least 1, which is what tells an overflow
// from an underflow once the value does not fit a double. The leading digit's place plus the
// exponent decides; a huge exponent saturates rather than wraps.
bool at_least_one(std::string_view s) {
    const std::size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    const std::size_t dot = mantissa.find('.');
    const std::size_t int_end = dot == std::string_view::npos ? mantissa.size() : dot;
    long long place = 0;  // power of ten of the leading non-zero digit
    bool found = false;
    for (std::size_t i = 0; i < mantissa.size() && !found; ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0') continue;
        found = true;
        place = i < int_end ? static_cast<long long>(int_end - i - 1)
                            : -static_cast<long long>(i - int_end);
    }
    if (!found) return false;  // zero
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        bool minus = false;
        if (s[i] == '+' || s[i] == '-') minus = s[i++] == '-';
        for (; i < s.size(); ++i) {
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1'000'000'000'000LL);
        }
        if (minus) exponent = -exponent;
    }
    return place + exponent >= 0;
}

}  // namespace

std::optional<double> parse_real_text(std::string_view text) {
    std::string_view s = trim_blanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (equals_nocase(s, "inf") || equals_nocase(s, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (equals_nocase(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
    if (!decimal_shape(s)) return std::nullopt;
    double value = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        value = at_least_one(s) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> parse_whole_text(std::string_view text) {
    std::string_view s = trim_blanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (!is_digit(c)) return std::nullopt;
    }
    double value = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> json_real(const Json& value, bool bools) {
    if (value.is_boolean()) {
        if (!bools) return std::nullopt;
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return parse_real_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<double> json_whole(const Json& value, bool bools) {
    if (value.is_boolean()) {
        if (!bools) return std::nullopt;
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_number_integer()) return value.get<double>();
    if (value.is_number_float()) {
        const double x = value.get<double>();
        if (!std::isfinite(x)) return std::nullopt;
        return std::trunc(x) + 0.0;  // -0.5 reads as 0, not -0
    }
    if (value.is_string()) return parse_whole_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace core
