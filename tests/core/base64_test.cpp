#include "core/base64.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
    const std::string bytes("\x82\x08\x20\x80\xff\x00\x7f", 7);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(base64_decode(base64_encode(part)), part) << n;
    }
    EXPECT_EQ(base64_encode(std::string("\x82\x08\x20\x80", 4)), "gggggA==");
}

TEST(Base64, StrictDecodingRefuses) {
    const char* bad[] = {
        "gggggA=",     // incomplete group
        "gggggA",      // padding missing
        "ggg\nggA==",  // line break
        "gggg gA=",    // blank
        "gg=ggA==",    // padding inside
        "gggggA==AAAA",  // something after the padding
        "ggg-_A==",    // URL-safe letters
        "gggg\xc3\xa9" "A=",  // non-ASCII
        "g===",        // three padding characters
    };
    for (const char* t : bad) EXPECT_FALSE(base64_decode(t)) << t;
    EXPECT_EQ(base64_decode(""), std::string());
}

}  // namespace
}  // namespace core
