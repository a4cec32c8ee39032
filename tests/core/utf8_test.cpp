/*
 * Checks strict UTF-8 validation and a decoder and encoder that put U+FFFD in place of what is
 * malformed.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Utf8, StrictValidation) {
    EXPECT_TRUE(valid_utf8("plain ascii"));
    EXPECT_TRUE(valid_utf8("ไทย \xF0\x9F\x98\x80"));
    // In turn: two overlong forms, a surrogate, a value past U+10FFFF, cut-off sequences, stray
    // bytes and a lead byte without its continuation.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xC3", "\xE0\xB8", "\x80", "\xFF", "a\xC3(b"}) {
        EXPECT_FALSE(valid_utf8(bad)) << bad;
    }
}

TEST(Utf8, DecodeReplacesMalformedBytes) {
    EXPECT_EQ(decode_utf8("aไ\xFF"), (std::u32string{U'a', U'\u0E44', U'\uFFFD'}));
    EXPECT_EQ(encode_utf8(decode_utf8("ไทย \xF0\x9F\x98\x80")), "ไทย \xF0\x9F\x98\x80");
    EXPECT_EQ(encode_utf8(std::u32string{char32_t(0xD800)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace core
