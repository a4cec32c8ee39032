/*
 * Checks how the colour mode is stored, how far the logo is reduced, and what a Theme does to a
 * live Tk interpreter. The ThemeGui tests build a Theme on the root window with its settings in
 * the fixture's folder, call apply(), and read styles, fonts and widget options back from Tk. A
 * Theme takes its mode from ui-theme.json when it is constructed, so a test that needs a certain
 * mode writes that file first; toggle() changes the look and saves the new mode. Themes built in
 * one test share the interpreter, so what an earlier one set up is still there for the next.
 */
#include "app_theme/theme.h"

#include <fstream>

#include <gtest/gtest.h>

#include "app_theme/gui_fixture.h"
#include "core/files.h"
#include "platform/fake/fake_platform.h"

namespace {

using app_theme::Palette;
using app_theme::Theme;

// The tests rely on the order of the table: entry 0 is paired with the mode "light", entry 1 with
// "dark".
const Palette& light() { return app_theme::PALETTES[0].colours; }
const Palette& dark() { return app_theme::PALETTES[1].colours; }

// Whatever is not an exact match gives light instead of an error: wrong case, unknown name, wrong
// type, a top level that is no object, broken JSON or empty text.
TEST(ThemeSettings, OnlyAnExactKnownModeOfAJsonObjectCounts) {
    struct Case { std::string text; const char* mode; };
    // The last few texts are ordinary literals because a raw string would keep \xff as four
    // characters instead of one byte.
    const Case cases[] = {
        {R"({"mode": "dark"})", "dark"},
        {R"({"other": 1, "mode": "dark"})", "dark"},
        {R"({"mode": "light"})", "light"},
        {R"({"mode": "Dark"})", "light"},
        {R"({"mode": "sepia"})", "light"},
        {R"({"mode": 1})", "light"},
        {R"({"mode": ["dark"]})", "light"},
        {R"({"mode": {"dark": true}})", "light"},
        {R"({})", "light"},
        {R"("dark")", "light"},
        {R"(["dark"])", "light"},
        {"mode: dark", "light"},
        {"{\"mode\": \"dark\xff\"}", "light"},  // not UTF-8
        {"{\"mode\": \"dark\"", "light"},       // cut short, as by a crash mid-write
        {"", "light"},
    };
    for (const auto& c : cases) EXPECT_EQ(app_theme::mode_from_settings(c.text), c.mode) << c.text;
}

TEST(ThemeSettings, WrittenByteForByte) {
    EXPECT_EQ(app_theme::settings_text("dark"), R"({"mode": "dark"})");
    // The size rules out a trailing newline: the text up to the value takes 9 bytes, "dark" with
    // its quotes 6 and the closing brace 1.
    EXPECT_EQ(app_theme::settings_text("dark").size(), 16u);
    EXPECT_EQ(app_theme::settings_text("light").size(), 17u);
}

TEST(ThemeLogo, WideLogosAreSubsampledToAboutFortyEightPixels) {
    struct Case { int width; int step; };
    // The steps agree with width / 48 rounded to the nearest whole number, halves going to the
    // even one: 72 / 48 = 1.5 gives 2, 120 / 48 = 2.5 also gives 2, and 168 / 48 = 3.5 gives 4.
    // Plain rounding up of halves would fail on 120.
    const Case cases[] = {{48, 1}, {64, 1}, {65, 1}, {72, 2}, {96, 2}, {120, 2}, {168, 4}, {256, 5}};
    for (const auto& c : cases) EXPECT_EQ(app_theme::logo_subsample(c.width), c.step) << c.width;
}

// The members are public because expect_styles(), a free function, calls lookup() through a
// reference to the fixture.
class ThemeGui : public GuiTest {
public:
    void write_settings(const std::string& bytes) {
        // Binary mode keeps the bytes as given, damaged ones included. The temporary stream closes
        // at the end of the statement, so the file is complete before a Theme reads it.
        std::ofstream(dir / "ui-theme.json", std::ios::binary) << bytes;
    }
    // Asks ttk for the value a style resolves to, including what it inherits from its parent
    // styles. A state may be one name or a list, where a list means that all of its states hold at
    // once.
    std::string lookup(const std::string& style, const std::string& option, tk::Obj state = {}) {
        if (state.empty()) return str({"ttk::style", "lookup", style, option});
        return str({"ttk::style", "lookup", style, option, state});
    }
    platform::fake::FakePlatform os;
};

// Every named style's colours, read back from Tk, in one palette.
void expect_styles(ThemeGui& t, const Palette& c) {
    // A pointer to member names the palette field rather than a colour, so one table serves both
    // palettes: c.*r.colour reads the field from whichever palette was passed in.
    struct Row { const char* style; const char* option; std::string_view Palette::*colour; };
    const Row rows[] = {
        {".", "-background", &Palette::ground},
        {".", "-foreground", &Palette::ink},
        {".", "-fieldbackground", &Palette::paper},

        {"TFrame", "-background", &Palette::ground},
        {"TLabel", "-foreground", &Palette::ink},
        {"Title.TLabel", "-foreground", &Palette::ink},
        {"Hint.TLabel", "-foreground", &Palette::ink3},
        {"TLabelframe", "-bordercolor", &Palette::rule},
        {"Tight.TLabelframe", "-bordercolor", &Palette::rule},
        {"Tight.TLabelframe.Label", "-foreground", &Palette::violet_text},
        {"TLabelframe.Label", "-foreground", &Palette::violet_text},
        {"TButton", "-background", &Palette::paper},
        {"TButton", "-bordercolor", &Palette::rule_strong},
        {"Accent.TButton", "-background", &Palette::violet},
        {"Accent.TButton", "-foreground", &Palette::on_violet},
        {"Band.TButton", "-background", &Palette::band},
        {"Band.TButton", "-foreground", &Palette::band_ink},
        {"Band.TButton", "-bordercolor", &Palette::band_rule},
        {"TCheckbutton", "-indicatorbackground", &Palette::paper},
        {"TRadiobutton", "-indicatorforeground", &Palette::violet},
        {"TEntry", "-fieldbackground", &Palette::paper},
        {"TCombobox", "-bordercolor", &Palette::rule_strong},
        {"TSpinbox", "-arrowcolor", &Palette::ink2},
        {"TNotebook", "-bordercolor", &Palette::rule},
        {"TNotebook.Tab", "-foreground", &Palette::ink2},
        {"TScrollbar", "-background", &Palette::paper2},
        {"TScrollbar", "-troughcolor", &Palette::ground},
        {"Band.TFrame", "-background", &Palette::band},
        {"Band.TLabel", "-foreground", &Palette::band_ink},
        {"BandSmall.TLabel", "-foreground", &Palette::band_ink2},
    };
    for (const auto& r : rows)
        EXPECT_EQ(t.lookup(r.style, r.option), c.*r.colour) << r.style << " " << r.option;

    // ttk takes the first entry of a style map that matches, so the rows with two states test the
    // order of the entries. A TButton that is both pressed and active must give violet_soft,
    // although active alone gives paper2; with the entries swapped, the pressed colour would not
    // show under the pointer.
    struct StateRow { const char* style; const char* option; tk::Obj state; std::string_view Palette::*colour; };
    const StateRow states[] = {
        {"TButton", "-background", tk::Obj::list({"pressed", "active"}), &Palette::violet_soft},
        {"TButton", "-background", "active", &Palette::paper2},
        {"TButton", "-bordercolor", "focus", &Palette::violet},
        {"Accent.TButton", "-background", "active", &Palette::violet_hover},
        {"Band.TButton", "-background", "pressed", &Palette::band_rule},
        {"Band.TButton", "-bordercolor", "active", &Palette::band_ink2},
        {"TCheckbutton", "-indicatorbackground", "selected", &Palette::violet_soft},
        {"TCombobox", "-fieldbackground", "readonly", &Palette::paper2},
        {"TCombobox", "-fieldbackground", tk::Obj::list({"readonly", "disabled"}), &Palette::paper2},
        {"TEntry", "-bordercolor", "focus", &Palette::violet},
        {"TNotebook.Tab", "-background", tk::Obj::list({"selected", "active"}), &Palette::paper},
        {"TNotebook.Tab", "-foreground", tk::Obj::list({"selected", "active"}), &Palette::violet_text},
        {"TNotebook.Tab", "-lightcolor", "selected", &Palette::violet},
        {"TLabel", "-foreground", "disabled", &Palette::disabled},
        {".", "-selectbackground", "focus", &Palette::violet},
    };
    for (const auto& s : states)
        EXPECT_EQ(t.lookup(s.style, s.option, s.state), c.*s.colour) << s.style << " " << s.option << " " << s.state.str();
}

TEST_F(ThemeGui, EachPaletteReachesEveryNamedStyle) {
    for (const Palette* c : {&light(), &dark()}) {
        // Has to come before the constructor, which is where the mode is read.
        write_settings(app_theme::settings_text(c == &light() ? "light" : "dark"));
        // The dark round runs in the interpreter that the light round has already styled. A colour
        // that apply() failed to set again would still be the light one and show up as a mismatch.
        Theme theme(tk::Widget::root(*in), dir, os);
        theme.apply();
        SCOPED_TRACE(theme.mode());
        expect_styles(*this, *c);
        EXPECT_EQ(str({".", "cget", "-background"}), c->ground);
        // The switch is labelled with the mode it leads to, not the current one: in light mode it
        // offers dark.
        EXPECT_EQ(theme.toggle_text().get(), c == &light() ? "โหมดมืด" : "โหมดสว่าง");
    }
}

TEST_F(ThemeGui, FontsPaddingsAndTheTightFrame) {
    Theme theme(tk::Widget::root(*in), dir, os);
    theme.apply();
    const std::string family = app_theme::FONT;
    // Braces are Tcl's quoting for a list element, which keeps a family name with spaces together
    // as one word.
    EXPECT_EQ(lookup("Title.TLabel", "-font"), "{" + family + "} 15 bold");
    EXPECT_EQ(lookup("Hint.TLabel", "-font"), "{" + family + "} 9");
    EXPECT_EQ(lookup("Band.TLabel", "-font"), "{" + family + "} 13 bold");
    EXPECT_EQ(lookup("TNotebook.Tab", "-font"), "{" + family + "} 10 bold");
    EXPECT_EQ(lookup("TLabelframe", "-padding"), "14 10");
    // The tight frame keeps the frame's border and relief with its own padding.
    EXPECT_EQ(lookup("Tight.TLabelframe", "-padding"), "6 4");
    // ttk looks up an option missing from Tight.TLabelframe in TLabelframe, the name without its
    // first part. The same rule leads from Tight.TLabelframe.Label to TLabelframe.Label.
    EXPECT_EQ(lookup("Tight.TLabelframe", "-relief"), "solid");
    EXPECT_EQ(lookup("Tight.TLabelframe.Label", "-font"), lookup("TLabelframe.Label", "-font"));
    EXPECT_EQ(lookup("TNotebook.Tab", "-expand", "selected"), "0 2 0 0");
    EXPECT_EQ(str({"font", "configure", "TkDefaultFont", "-family"}), family);
    EXPECT_EQ(str({"font", "configure", "TkTooltipFont", "-size"}), "10");
}

TEST_F(ThemeGui, AMissingNamedFontStopsTheFontListButNotTheStyles) {
    // This process's interpreter loses the font for good; ctest runs each case on its own.
    in->call({"font", "delete", "TkMenuFont"});
    // Read before apply(), to compare with afterwards. The theme reaches the heading and caption
    // fonts after the deleted menu font, so they keep these values, while the default and text
    // fonts come earlier and do change.
    const std::string heading = str({"font", "configure", "TkHeadingFont", "-family"});
    const std::string caption_size = str({"font", "configure", "TkCaptionFont", "-size"});
    Theme theme(tk::Widget::root(*in), dir, os);
    EXPECT_NO_THROW(theme.apply());
    EXPECT_EQ(str({"font", "configure", "TkDefaultFont", "-family"}), app_theme::FONT);
    EXPECT_EQ(str({"font", "configure", "TkTextFont", "-size"}), "10");
    EXPECT_EQ(str({"font", "configure", "TkHeadingFont", "-family"}), heading);
    EXPECT_EQ(str({"font", "configure", "TkCaptionFont", "-size"}), caption_size);
    // The styles and the switch's label must still be set although the font list was cut short.
    EXPECT_EQ(lookup("Accent.TButton", "-background"), light().violet);
    EXPECT_EQ(theme.toggle_text().get(), "โหมดมืด");
}

TEST_F(ThemeGui, PlainWidgetsMadeAfterASwitchTakeTheNewColours) {
    Theme theme(tk::Widget::root(*in), dir, os);
    theme.apply();
    auto before = top.make("text", "");
    EXPECT_EQ(before.cget("-background").str(), light().ground);
    theme.toggle();
    // This widget did not exist when toggle() ran, so nothing has repainted it. Its colours can
    // only be the defaults for new widgets, which the switch must have replaced as well.
    auto after = top.make("text", "");
    EXPECT_EQ(after.cget("-background").str(), dark().ground);
    EXPECT_EQ(after.cget("-foreground").str(), dark().ink);
    EXPECT_EQ(after.cget("-insertbackground").str(), dark().ink);
    // Widgets that existed are repainted by the walk.
    EXPECT_EQ(before.cget("-background").str(), dark().ground);
}

TEST_F(ThemeGui, SwitchIsRememberedForTheNextStart) {
    {
        Theme theme(tk::Widget::root(*in), dir, os);
        EXPECT_EQ(theme.mode(), "light");
        theme.apply();
        theme.toggle();
        EXPECT_EQ(theme.mode(), "dark");
        // The file is read while the Theme is still alive: the mode is saved by toggle() itself,
        // not on destruction.
        EXPECT_EQ(core::read_file(dir / "ui-theme.json"), R"({"mode": "dark"})");
    }
    {
        // The first Theme is gone by now, so the dark mode can only have come from the file.
        Theme again(tk::Widget::root(*in), dir, os);
        EXPECT_EQ(again.mode(), "dark");
        again.apply();
        EXPECT_EQ(str({".", "cget", "-background"}), dark().ground);
        again.toggle();
        EXPECT_EQ(core::read_file(dir / "ui-theme.json"), R"({"mode": "light"})");
    }
    // Only the settings file: no temporary file of a write is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(core::path_utf8(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"ui-theme.json"});
}

TEST_F(ThemeGui, DamagedSettingsLeaveTheLightLook) {
    // The text stops inside the value, so it is not valid JSON, and the part that is there must
    // not be taken for a mode.
    write_settings("{\"mode\": \"da");
    Theme theme(tk::Widget::root(*in), dir, os);
    EXPECT_EQ(theme.mode(), "light");
    EXPECT_EQ(theme.toggle_text().get(), "") << "nothing is styled before apply()";
    theme.apply();
    EXPECT_EQ(str({".", "cget", "-background"}), light().ground);
}

TEST_F(ThemeGui, SwitchRecreatesAMissingFolderAndSurvivesAnUnwritableOne) {
    // Two levels are missing, so creating just the last folder would not be enough.
    const auto gone = dir / "removed" / "deeper";
    Theme theme(tk::Widget::root(*in), gone, os);
    theme.apply();
    theme.toggle();
    EXPECT_EQ(core::read_file(gone / "ui-theme.json"), R"({"mode": "dark"})");

    // A file where the folder should be: nothing can be written, the look still changes.
    std::ofstream(dir / "blocked") << "x";
    // No settings can be read through a plain file either, so this Theme starts light although the
    // first one left the window dark. That is why a single toggle ends in dark again.
    Theme blocked(tk::Widget::root(*in), dir / "blocked", os);
    blocked.apply();
    EXPECT_NO_THROW(blocked.toggle());
    EXPECT_EQ(blocked.mode(), "dark");
    EXPECT_EQ(str({".", "cget", "-background"}), dark().ground);
}

TEST_F(ThemeGui, HeaderBandHoldsLogoNamesAndSwitch) {
    Theme theme(tk::Widget::root(*in), dir, os);
    theme.apply();
    tk::Widget band = theme.header(top, "Pelq Fishing", "รุ่น 3.4.2 · F9 ตกปลา");
    EXPECT_EQ(band.cget("-style").str(), "Band.TFrame");
    // pack info returns all the packing options as one text, so only the part of interest is
    // searched for.
    EXPECT_EQ(str({"pack", "info", band.path()}).find("-side top") != std::string::npos, true);

    const auto parts = band.winfo("children").to_list();
    // An assertion that ends the test, because the three entries are indexed right below.
    ASSERT_EQ(parts.size(), 3u) << "logo, names, switch";
    // winfo children lists widgets in stacking order, which is the order of their creation as long
    // as none has been raised or lowered.
    const tk::Widget logo(*in, parts[0].str()), names(*in, parts[1].str()), button(*in, parts[2].str());
    // The 256 px logo is shown every 5th pixel.
    const std::string image = logo.cget("-image").str();
    // Columns 0, 5, 10 and so on up to 255 are kept, which makes 52: 256 / 5 = 51.2, rounded up.
    EXPECT_EQ(str({"image", "width", image}), "52");

    const auto labels = names.winfo("children").to_list();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(in->call({labels[0].str(), "cget", "-text"}).str(), "Pelq Fishing");
    EXPECT_EQ(in->call({labels[1].str(), "cget", "-style"}).str(), "BandSmall.TLabel");
    EXPECT_EQ(in->call({labels[1].str(), "cget", "-text"}).str(), "รุ่น 3.4.2 · F9 ตกปลา");

    EXPECT_EQ(button.cget("-style").str(), "Band.TButton");
    // The caption lives in a Tcl variable that the button follows, and `set` with a name alone
    // reads it. Reading it through the button also proves that the button is tied to the right
    // variable.
    EXPECT_EQ(in->call({"set", button.cget("-textvariable")}).str(), "โหมดมืด");
    // Runs the button's command as a click would, without needing a pointer or focus.
    button.call({"invoke"});
    EXPECT_EQ(theme.mode(), "dark");
    EXPECT_EQ(in->call({"set", button.cget("-textvariable")}).str(), "โหมดสว่าง");
    button.call({"invoke"});
    EXPECT_EQ(theme.mode(), "light");
    EXPECT_EQ(core::read_file(dir / "ui-theme.json"), R"({"mode": "light"})");
}

TEST_F(ThemeGui, TickBoxesAreDrawnOncePerMode) {
    Theme theme(tk::Widget::root(*in), dir, os);
    theme.apply();
    EXPECT_EQ(theme.check_images_built("light"), true);
    // Both counts cover the whole interpreter, so anything extra shows up whichever Theme made it.
    const auto elements = [&] { return in->call({"ttk::style", "element", "names"}).to_list().size(); };
    const auto images = [&] { return in->call({"image", "names"}).to_list().size(); };
    EXPECT_NE(str({"ttk::style", "layout", "TCheckbutton"}).find("pelq_light.indicator"), std::string::npos);
    EXPECT_EQ(lookup("TCheckbutton", "-padding"), "0 2");

    theme.toggle();
    EXPECT_EQ(theme.check_images_built("dark"), true);
    EXPECT_NE(str({"ttk::style", "layout", "TCheckbutton"}).find("pelq_dark.indicator"), std::string::npos);
    // Counted only once both modes have been drawn. From here on, any increase means that
    // something was made a second time.
    const auto elements_both = elements(), images_both = images();

    theme.toggle();  // back to light: nothing new is made
    theme.apply();
    EXPECT_EQ(elements(), elements_both);
    EXPECT_EQ(images(), images_both);
    EXPECT_NE(str({"ttk::style", "layout", "TCheckbutton"}).find("pelq_light.indicator"), std::string::npos);

    // A later Theme of the same program reuses the pictures instead of failing on the
    // element names that already exist.
    Theme second(tk::Widget::root(*in), dir, os);
    // The two toggles above left light in the settings file, so this Theme starts in light and
    // needs pictures that the first one made.
    second.apply();
    EXPECT_EQ(second.check_images_built("light"), true);
    EXPECT_EQ(images(), images_both);
}

// Neither apply() nor a switch has run when recolor() is called, so the first group of results
// comes from that one walk in the light palette.
TEST_F(ThemeGui, RecolouringRepaintsOnlyStockAndThemedBackgrounds) {
    Theme theme(tk::Widget::root(*in), dir, os);
    const Palette& c = light();
    auto plain = top.make("frame", "", {"-background", "#d9d9d9"});
    // Stock colours are matched as text, case included: "#ffffff" on the label below is repainted,
    // while the same white in capitals stays.
    auto capital = top.make("frame", "", {"-background", "#FFFFFF"});
    auto lower = top.make("label", "", {"-background", "#ffffff", "-foreground", "#000000"});
    auto own = top.make("frame", "", {"-background", "#123456"});
    // A widget with a colour of its own is left alone, but the walk still goes down into its
    // children, so this white text is repainted.
    auto own_child = own.make("text", "", {"-background", "white"});
    // Themed widgets have no -background option to test or set, yet the plain widgets inside them
    // must still be reached.
    auto themed = top.make("ttk::frame", "");
    auto text_in_themed = themed.make("text", "", {"-background", "white"});
    auto themed_in_plain = plain.make("ttk::label", "");

    // Gives the window a stock colour that would be repainted on any widget below it, so the check
    // that it stays the same means something.
    top.configure({"-background", "#d9d9d9"});
    theme.recolor(top);

    EXPECT_EQ(top.cget("-background").str(), "#d9d9d9") << "the widget handed in is not touched";
    EXPECT_EQ(plain.cget("-background").str(), c.ground);
    EXPECT_EQ(plain.cget("-highlightbackground").str(), c.ground);
    EXPECT_EQ(capital.cget("-background").str(), "#FFFFFF");
    EXPECT_EQ(lower.cget("-background").str(), c.ground);
    EXPECT_EQ(lower.cget("-foreground").str(), c.ink);
    EXPECT_EQ(lower.cget("-activebackground").str(), c.paper2);
    EXPECT_EQ(own.cget("-background").str(), "#123456");
    EXPECT_EQ(own_child.cget("-background").str(), c.ground);
    EXPECT_EQ(own_child.cget("-insertbackground").str(), c.ink);
    EXPECT_EQ(text_in_themed.cget("-background").str(), c.ground);
    EXPECT_EQ(themed_in_plain.cget("-style").str(), "") << "themed widgets keep their style";

    // Repainted once, repainted again after a switch.
    theme.toggle();
    // By now the label has the light ground instead of a stock colour, so the walk must also
    // recognise the colours that the theme itself has put there.
    EXPECT_EQ(lower.cget("-background").str(), dark().ground);
}

TEST_F(ThemeGui, TitleBarRequestNeverFails) {
    Theme theme(tk::Widget::root(*in), dir, os);
    theme.apply();
    EXPECT_NO_THROW(theme.title_bar());
    os.set_setup_result(true);
    // Only the absence of an exception is checked, first for a direct request and then for a
    // switch after the fake platform's result has been set.
    EXPECT_NO_THROW(theme.toggle());
}

}  // namespace
