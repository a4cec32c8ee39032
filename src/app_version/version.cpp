#include "app_version/version.h"

#include <string_view>

namespace app_version {
namespace {

// The updater reads the text as three integers; a typo here must fail the build, not an update.
constexpr bool is_number_triple(std::string_view text) {
    int parts = 0;
    bool digit_seen = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            digit_seen = true;
        } else if (ch == '.' && digit_seen) {
            ++parts;
            digit_seen = false;
        } else {
            return false;
        }
    }
    return digit_seen && parts == 2;
}

static_assert(is_number_triple(VERSION), "VERSION must be three numbers joined by points");

}  // namespace
}  // namespace app_version
