// Text reaches Tk and comes back exactly as written, whatever Tcl would make of it in a
// script: every argument is one Tcl value, never parsed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tk/variable.h"
#include "tk_fixture.h"

namespace {

const std::vector<std::string> kTexts = {
    "[exit]",
    "$x",
    "${x}",
    "{",
    "}",
    "{unbalanced",
    "a} {b",
    "back\\slash\\",
    "\\n is not a line break",
    "\"quoted\"",
    "semi;colon",
    " leading and trailing ",
    "two\nlines",
    "",
    "ตกปลา · F9 / F10",
    "อาหาร/น้ำ: [exit] $x {เต็ม}",
    "-text",
};

TEST_F(TkTest, TextsRoundTripThroughOptionsVariablesAndCommands) {
    auto label = top.make("ttk::label", "l");
    auto entry = top.make("ttk::entry", "e");
    tk::StringVar var(*in);
    entry.configure({"-textvariable", var.name()});
    tk::Args got;
    tk::Command echo = in->command([&](const tk::Args& a) { got = a; });
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        label.configure({"-text", text});
        EXPECT_EQ(label.cget("-text").str(), text);

        var.set(text);
        EXPECT_EQ(var.get(), text);
        EXPECT_EQ(entry.call({"get"}).str(), text);  // the widget shows the same text
        EXPECT_EQ(in->call({"set", var.name()}).str(), text);

        std::vector<tk::Obj> argv = echo.script().to_list();
        argv.push_back(text);
        in->call(argv);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].str(), text);

        const tk::Obj nested = tk::Obj::list({text, tk::Obj::list({text, "x"})});
        const auto items = nested.to_list();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].str(), text);
        EXPECT_EQ(items[1].to_list()[0].str(), text);
    }
    // Nothing above ran as script: the interpreter has no variable x and is still here.
    EXPECT_FALSE(in->call({"info", "exists", "x"}).to_bool());
}

TEST_F(TkTest, TextsTypedIntoAWidgetReachTheVariable) {
    auto entry = top.make("ttk::entry", "e");
    tk::StringVar var(*in);
    entry.configure({"-textvariable", var.name()});
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        entry.call({"delete", 0, "end"});
        entry.call({"insert", 0, text});
        EXPECT_EQ(var.get(), text);
    }
}

TEST_F(TkTest, PathsKeepSpacesBracesAndThai) {
    const std::filesystem::path p = std::filesystem::path(u8"/tmp/โฟลเดอร์ [1] {a}/ไฟล์ $x.json");
    const tk::Obj o = tk::Obj::path(p);
    EXPECT_EQ(o.str(), reinterpret_cast<const char*>(u8"/tmp/โฟลเดอร์ [1] {a}/ไฟล์ $x.json"));
    EXPECT_EQ(in->call({"file", "tail", o}).str(), reinterpret_cast<const char*>(u8"ไฟล์ $x.json"));
}

}  // namespace
