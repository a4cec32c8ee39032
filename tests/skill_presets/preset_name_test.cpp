/*
 * Table-driven tests of two functions applied to preset names: clean_name tidies the text of a
 * name, and safe_filename makes a name usable as a Windows file name. Rows pair an input with its
 * exact output, and a failing row prints its input.
 */
#include "skill_presets/preset_name.h"

#include <gtest/gtest.h>

namespace skill_presets {
namespace {

TEST(PresetName, Cleaning) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Trimming comes before the cut to 24 code points, which is why 23 letters, a blank and "yz"
    // keep the blank at the end.
    const Case cases[] = {
        {"  two   words  ", "two words"},
        {"two\twords", "twowords"},               // a tab is a control: dropped, not a blank
        {"line\nbreak", "linebreak"},
        {"a\u200Db\u200Ec\uFEFF", "abc"},         // format characters
        {"x\uE000y", "xy"},                        // private use
        {"x\u0378y", "xy"},                        // unassigned
        {"no\u00A0break\u3000space", "no break space"},
        {"พรีเซ็ต ฟาร์ม", "พรีเซ็ต ฟาร์ม"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
        {"กิ่งก้านสาขาที่ยาวมากจริงๆ เลยนะ", "กิ่งก้านสาขาที่ยาวมากจริ"},  // 24 code points
        {"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw "},  // the cut may end in a blank
        {"", ""},
        {"\x01\x02", ""},
        {"bad\xff" "byte", "bad\uFFFD" "byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_name(c.in), c.want) << c.in;
    // A JSON value that is no string is named by its JSON text.
    EXPECT_EQ(clean_name(core::Json(5)), "5");
    EXPECT_EQ(clean_name(core::Json(nullptr)), "null");
    EXPECT_EQ(clean_name(core::Json("  x ")), "x");
}

TEST(PresetName, SafeFilename) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Device names match in either case, up to the first dot and without trailing blanks. The
    // added underscore counts towards the 24 characters, so the long "con." row loses its final t.
    const Case cases[] = {
        {"farm: boss?", "farm_ boss_"},
        {"a/b\\c*d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"...", "preset"},
        {"", "preset"},
        {" . name . ", "name"},
        {"..", "preset"},
        {"../../etc", "_.._etc"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"com1", "_com1"},
        {"LPT9 .x", "_LPT9 .x"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"con.abcdefghijklmnopqrst", "_con.abcdefghijklmnopqrs"},
        {"พรีเซ็ต", "พรีเซ็ต"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_filename(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace skill_presets
