/*
 * Turns the current palette into the look of the window: ttk styles, fonts, defaults for new plain
 * widgets, tick-box pictures and the colours of plain widgets already made. The constructor reads
 * the saved mode, and apply() pushes that mode's colours into the interpreter. The button made by
 * header() runs toggle(), which flips the mode, saves it and applies it again. mode_ is the state
 * they share: the palette, the tick-box element, the title bar and the button's text follow from
 * it.
 */
#include "app_theme/theme.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include "app_icon/icon.h"
#include "app_theme/tick_box.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/rounding.h"

namespace app_theme {
namespace {

using tk::Obj;

// Built as a list so that a family name with a space in it stays one element of the font
// description.
Obj font(int size) { return Obj::list({FONT, size}); }
Obj bold(int size) { return Obj::list({FONT, size, "bold"}); }
// The meaning depends on the option: for a ttk -padding the two numbers are horizontal and
// vertical, for pack's -padx they are left and right.
Obj pad(int a, int b) { return Obj::list({a, b}); }
Obj pad(int a, int b, int c, int d) { return Obj::list({a, b, c, d}); }
Obj col(std::string_view colour) { return Obj(colour); }

// One row of the style table: `ttk::style configure name options...`, then
// `ttk::style map name maps...` when there are maps. Each map value lists (state, value)
// pairs in the order Tk tries them.
struct StyleRow {
    std::string_view name;
    std::vector<Obj> options;
    std::vector<Obj> maps;
};

// The rows for one palette. A style with a dotted name takes what it does not set from the style
// after the dot: Accent.TButton has no -padding of its own and gets the 12, 5 of TButton. The "."
// row holds the defaults behind them.
std::vector<StyleRow> style_table(const Palette& c) {
    // Shared by check and radio buttons. The focus colour equals the ground, so the focus ring
    // does not show.
    const std::vector<Obj> tick_options{
        "-background", col(c.ground), "-foreground", col(c.ink),
        "-indicatorbackground", col(c.paper), "-indicatorforeground", col(c.violet),
        "-indicatormargin", pad(0, 0, 6, 0), "-focuscolor", col(c.ground)};
    // Tk takes the first state that matches, so "selected" stands before "active": a ticked box
    // under the pointer stays violet_soft instead of turning paper2.
    const std::vector<Obj> tick_maps{
        "-background", Obj::list({"active", col(c.ground)}),
        "-indicatorbackground", Obj::list({"selected", col(c.violet_soft), "active", col(c.paper2)}),
        "-indicatorforeground", Obj::list({"selected", col(c.violet)}),
        "-foreground", Obj::list({"disabled", col(c.disabled)})};
    const std::vector<Obj> field_options{
        "-fieldbackground", col(c.paper), "-foreground", col(c.ink), "-bordercolor", col(c.rule_strong),
        "-lightcolor", col(c.paper), "-darkcolor", col(c.paper), "-padding", 4,
        "-arrowcolor", col(c.ink2), "-insertcolor", col(c.ink)};
    // Shared by entries, combo boxes and spin boxes. Focus colours both the border and its inner
    // edge, which makes the outline look thicker.
    const std::vector<Obj> field_maps{
        "-bordercolor", Obj::list({"focus", col(c.violet)}),
        "-lightcolor", Obj::list({"focus", col(c.violet)}),
        "-fieldbackground", Obj::list({"readonly", col(c.paper2), "disabled", col(c.paper2)}),
        "-foreground", Obj::list({"disabled", col(c.disabled)})};
    const std::vector<Obj> frame_title{
        "-background", col(c.ground), "-foreground", col(c.violet_text), "-font", bold(10)};

    return {
        {".",
         {"-background", col(c.ground), "-foreground", col(c.ink), "-font", font(10),
          "-bordercolor", col(c.rule_strong), "-lightcolor", col(c.paper), "-darkcolor", col(c.rule),
          "-troughcolor", col(c.rule), "-focuscolor", col(c.violet), "-selectbackground", col(c.violet),
          "-selectforeground", col(c.on_violet), "-fieldbackground", col(c.paper),
          "-insertcolor", col(c.ink), "-arrowcolor", col(c.ink2)},
         {"-foreground", Obj::list({"disabled", col(c.disabled)})}},
        {"TFrame", {"-background", col(c.ground)}, {}},
        {"TLabel", {"-background", col(c.ground), "-foreground", col(c.ink)}, {}},
        {"Title.TLabel", {"-background", col(c.ground), "-foreground", col(c.ink), "-font", bold(15)}, {}},
        {"Hint.TLabel", {"-background", col(c.ground), "-foreground", col(c.ink3), "-font", font(9)}, {}},
        {"TLabelframe",
         {"-background", col(c.ground), "-bordercolor", col(c.rule), "-lightcolor", col(c.rule),
          "-darkcolor", col(c.rule), "-relief", "solid", "-borderwidth", 1, "-padding", pad(14, 10)},
         {}},
        {"Tight.TLabelframe", {"-padding", pad(6, 4)}, {}},
        {"Tight.TLabelframe.Label", frame_title, {}},
        {"TLabelframe.Label", frame_title, {}},
        {"TButton",
         {"-background", col(c.paper), "-foreground", col(c.ink), "-bordercolor", col(c.rule_strong),
          "-lightcolor", col(c.paper), "-darkcolor", col(c.paper), "-padding", pad(12, 5),
          "-relief", "flat", "-focusthickness", 1, "-focuscolor", col(c.violet)},
         {"-background", Obj::list({"pressed", col(c.violet_soft), "active", col(c.paper2)}),
          "-bordercolor", Obj::list({"focus", col(c.violet), "active", col(c.ink3)}),
          "-foreground", Obj::list({"disabled", col(c.disabled)})}},
        {"Accent.TButton",
         {"-background", col(c.violet), "-foreground", col(c.on_violet), "-bordercolor", col(c.violet),
          "-lightcolor", col(c.violet), "-darkcolor", col(c.violet), "-font", bold(10)},
         {"-background", Obj::list({"pressed", col(c.violet_hover), "active", col(c.violet_hover)}),
          "-foreground", Obj::list({"disabled", col(c.disabled)}),
          "-bordercolor", Obj::list({"active", col(c.violet_hover)})}},
        {"Band.TButton",
         {"-background", col(c.band), "-foreground", col(c.band_ink), "-bordercolor", col(c.band_rule),
          "-lightcolor", col(c.band), "-darkcolor", col(c.band), "-padding", pad(10, 4)},
         {"-background", Obj::list({"pressed", col(c.band_rule), "active", col(c.band_rule)}),
          "-bordercolor", Obj::list({"active", col(c.band_ink2)})}},
        {"TCheckbutton", tick_options, tick_maps},
        {"TRadiobutton", tick_options, tick_maps},
        // The drawn tick box goes in here.
        {"TEntry", field_options, field_maps},
        {"TCombobox", field_options, field_maps},
        {"TSpinbox", field_options, field_maps},
        {"TNotebook",
         {"-background", col(c.ground), "-bordercolor", col(c.rule), "-tabmargins", pad(12, 8, 12, 0),
          "-padding", 0},
         {}},
        {"TNotebook.Tab",
         {"-background", col(c.ground), "-foreground", col(c.ink2), "-bordercolor", col(c.rule),
          "-lightcolor", col(c.ground), "-padding", pad(18, 8), "-font", bold(10)},
         {"-background", Obj::list({"selected", col(c.paper), "active", col(c.paper2)}),
          "-foreground", Obj::list({"selected", col(c.violet_text), "active", col(c.ink)}),
          "-lightcolor", Obj::list({"selected", col(c.violet)}),
          "-expand", Obj::list({"selected", pad(0, 2, 0, 0)})}},
        {"TScrollbar",
         {"-background", col(c.paper2), "-troughcolor", col(c.ground), "-bordercolor", col(c.rule),
          "-arrowcolor", col(c.ink2)},
         {}},
        {"Band.TFrame", {"-background", col(c.band)}, {}},
        {"Band.TLabel", {"-background", col(c.band), "-foreground", col(c.band_ink), "-font", bold(13)}, {}},
        {"BandSmall.TLabel", {"-background", col(c.band), "-foreground", col(c.band_ink2), "-font", font(9)}, {}},
    };
}

// Option-database entries for plain widgets and the drop-down lists of combo boxes.
std::vector<std::pair<std::string_view, std::string_view>> option_table(const Palette& c) {
    // The values are views into the constant palettes, so they stay valid after this returns.
    return {
        {"*TCombobox*Listbox.background", c.paper},
        {"*TCombobox*Listbox.foreground", c.ink},
        {"*TCombobox*Listbox.selectBackground", c.violet},
        {"*TCombobox*Listbox.selectForeground", c.on_violet},
        {"*Background", c.ground},
        {"*Foreground", c.ink},
        {"*selectBackground", c.violet},
        {"*selectForeground", c.on_violet},
        {"*insertBackground", c.ink},
    };
}

constexpr std::string_view NAMED_FONTS[] = {"TkDefaultFont", "TkTextFont",    "TkMenuFont",
                                            "TkHeadingFont", "TkCaptionFont", "TkTooltipFont"};

// ttk widget classes are "T" and a capital ("TFrame", "TCheckbutton") or "Treeview"; the
// plain "Text" and "Toplevel" are not.
bool is_themed_class(std::string_view cls) {
    if (cls == "Treeview") return true;
    return cls.size() >= 2 && cls[0] == 'T' && cls[1] >= 'A' && cls[1] <= 'Z';
}

// Per mode: the six tick-box pictures, or none when building them failed. ttk elements belong
// to the interpreter, not to one Theme, so the pictures they show live as long as it does.
using TickBoxCache = std::map<std::string, std::optional<std::vector<tk::Photo>>>;
TickBoxCache& tick_boxes(tk::Interp& in) {
    // Keyed by the raw interpreter, so pictures made in one interpreter are not handed to another.
    // References to a cache stay valid when the map gains an entry.
    static std::map<Tcl_Interp*, TickBoxCache> caches;
    return caches[in.raw()];
}

}  // namespace

// The whole-number factor by which the logo is shrunk towards 48 pixels. Up to 64 wide it stays as
// it is; 100 gives 2 and so 50 pixels, and 256 gives 5 and so about 51.
int logo_subsample(int width) { return width > 64 ? std::max(1, core::round_int(width / 48.0)) : 1; }

std::string mode_from_settings(std::string_view text) {
    // Parsing without exceptions: malformed text gives a value that is not an object and so ends
    // at "light", like a missing, non-text or unknown mode. A returned name therefore has a
    // palette, which c() relies on.
    const core::Json doc = core::Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_object()) {
        const auto it = doc.find("mode");
        if (it != doc.end() && it->is_string()) {
            const auto& mode = it->get_ref<const std::string&>();
            if (find_palette(mode)) return mode;
        }
    }
    return "light";
}

std::string settings_text(std::string_view mode) {
    core::Json doc = core::Json::object();
    doc["mode"] = std::string(mode);
    return core::dump(doc, core::JsonText::Utf8);
}

// The interpreter is taken from the stored root_, because the parameter has been moved from.
// Without a readable settings file the mode stays "light".
Theme::Theme(tk::Widget root, std::filesystem::path data_dir, platform::Platform& os)
    : root_(std::move(root)),
      in_(root_.interp()),
      path_(std::move(data_dir) / SETTINGS),
      mode_("light"),
      os_(os),
      toggle_text_(in_) {
    if (const auto text = core::read_file(path_)) mode_ = mode_from_settings(*text);
}

// Dereferenced without a check: mode_ is set only to "light", "dark" or a name that
// mode_from_settings() found in the palettes. Any new way to set it must keep to known names.
const Palette& Theme::c() const { return *find_palette(mode_); }

// Takes the words by value because it puts the command's name in front of them.
void Theme::style(std::vector<tk::Obj> args) {
    args.insert(args.begin(), "ttk::style");
    in_.call(args);
}

// Can be run again at any time after a mode change: styles are overwritten, and existing plain
// widgets are recoloured.
void Theme::apply() {
    const Palette& c = this->c();
    try {
        // The clam theme draws its borders and edges from the colours set in the table, which
        // native themes largely ignore.
        style({"theme", "use", "clam"});
    } catch (const tk::Error&) {
        return;  // no base theme: leave Tk's look alone
    }
    for (std::string_view name : NAMED_FONTS) {
        try {
            in_.call({"font", "configure", name, "-family", FONT, "-size", 10});
        } catch (const tk::Error&) {
            // The first failure ends the font changes, but the styles below are still set.
            break;
        }
    }
    for (const StyleRow& row : style_table(c)) {
        std::vector<Obj> configure{"configure", row.name};
        configure.insert(configure.end(), row.options.begin(), row.options.end());
        style(std::move(configure));
        if (!row.maps.empty()) {
            std::vector<Obj> map{"map", row.name};
            map.insert(map.end(), row.maps.begin(), row.maps.end());
            style(std::move(map));
        }
        // Both tick-button rows have been configured by now, so the layout and padding of the
        // drawn box go on top of them. It runs at each apply() because the box belongs to the
        // mode.
        if (row.name == "TRadiobutton") check_indicator();
    }
    // Tk reads the option database when a widget is made, so these entries reach only later
    // widgets; recolor() takes care of those that exist.
    for (const auto& [pattern, value] : option_table(c)) in_.call({"option", "add", pattern, value});
    // Set here because recolor() changes only the children of the widget it is given.
    root_.configure({"-background", c.ground});
    recolor(root_);
    title_bar();
    // The button names the mode it switches to, not the one showing: in dark mode it offers the
    // light one.
    toggle_text_.set(mode_ == "dark" ? "โหมดสว่าง" : "โหมดมืด");
}

// Builds the band at the top of `parent`: logo and titles packed from the left, the mode switch on
// the right. Its widgets use the Band styles, so a later apply() recolours them through the style
// table.
tk::Widget Theme::header(const tk::Widget& parent, std::string_view title, std::string_view subtitle) {
    tk::Widget band = parent.make("ttk::frame", "", {"-style", "Band.TFrame", "-padding", pad(14, 8)});
    band.pack({"-side", "top", "-fill", "x"});

    if (const auto logo_file = app_icon::find(app_icon::PHOTO)) {
        try {
            tk::Photo logo(in_, {"-file", Obj::path(*logo_file)});
            if (const int k = logo_subsample(logo.width()); k > 1) {
                tk::Photo smaller(in_);
                smaller.call({"copy", logo.name(), "-subsample", k, k});
                // From here the full-size picture is no longer needed; the label is given the name
                // of the small one.
                logo = std::move(smaller);
            }
            tk::Widget label = band.make("ttk::label", "", {"-style", "Band.TLabel", "-image", logo.name()});
            // The label knows its picture only by name, so the photo is moved into logos_ to
            // outlive this block.
            logos_.push_back(std::move(logo));
            label.pack({"-side", "left", "-padx", pad(0, 10)});
        } catch (const tk::Error&) {
            // A picture Tk cannot read or show: the band goes on without a logo.
        }
    }

    tk::Widget names = band.make("ttk::frame", "", {"-style", "Band.TFrame"});
    names.pack({"-side", "left"});
    names.make("ttk::label", "", {"-text", title, "-style", "Band.TLabel"}).pack({"-anchor", "w"});
    names.make("ttk::label", "", {"-text", subtitle, "-style", "BandSmall.TLabel"}).pack({"-anchor", "w"});

    // The command is stored before the button is made, since the button holds only its script
    // text. The button's label is tied to toggle_text_, so apply() can change it without keeping
    // the widget.
    commands_.push_back(in_.command([this] { toggle(); }, "light/dark switch"));
    band.make("ttk::button", "",
              {"-textvariable", toggle_text_.name(), "-style", "Band.TButton", "-command",
               commands_.back().script()})
        .pack({"-side", "right"});
    return band;
}

void Theme::save_mode() {
    try {
        // The data folder may not exist yet. Its failure is a filesystem_error, which is a
        // runtime_error too and so is caught below.
        std::filesystem::create_directories(path_.parent_path());
        core::write_file_atomic(path_, settings_text(mode_));
    } catch (const std::runtime_error&) {
        // Not remembered; the look still changes for this run.
    }
}

// The mode changes first because both steps after it read mode_. A failed save is swallowed in
// save_mode(), so the new look is applied either way.
void Theme::toggle() {
    mode_ = mode_ == "light" ? "dark" : "light";
    save_mode();
    apply();
}

void Theme::title_bar() {
    try {
        // Pending window work is finished first, so that the lookup of the system's top-level
        // window sees its current state.
        in_.update_idletasks();
        const auto frame = os_.toplevel_of(static_cast<std::uint64_t>(root_.winfo("id").to_wide()));
        os_.set_dark_title_bar(frame, mode_ == "dark");
    } catch (...) {
        // An optional nicety: the title bar keeps the system's look.
    }
}

// Puts the drawn tick box of the current mode into the check-button layout. Each mode has its own
// element, such as "pelq_dark.indicator", made once per interpreter because ttk refuses a second
// element of the same name. Switching back to a mode reuses its cached pictures and only sets the
// layout again.
void Theme::check_indicator() {
    const std::string element = "pelq_" + mode_ + ".indicator";
    auto& cache = tick_boxes(in_);
    auto it = cache.find(mode_);
    if (it == cache.end()) {
        std::optional<std::vector<tk::Photo>> made;
        try {
            std::vector<tk::Photo> pics = check_images(in_, c());
            const auto name = [&](TickPicture p) { return Obj(pics[p].name()); };
            // The first name is the default picture, followed by pairs of states and picture, of
            // which the first match wins. The pairs with two states must therefore come before the
            // single ones: a ticked box under the pointer matches "active selected" and gets
            // ON_HOVER, which a "selected" placed earlier would hide.
            style({"element", "create", element, "image",
                   Obj::list({name(OFF), Obj::list({"disabled", "selected"}), name(ON_DIS), "disabled",
                              name(OFF_DIS), Obj::list({"active", "selected"}), name(ON_HOVER), "selected",
                              name(ON), "active", name(OFF_HOVER)}),
                   "-border", 0, "-sticky", ""});
            // Reached only when both the pictures and the element were made, so a filled entry
            // means that the element exists.
            made = std::move(pics);
        } catch (const std::exception&) {
            // Check buttons keep the stock box in this mode; not tried again.
        }
        // A failure is stored too, as an empty entry, which is what keeps later calls from trying
        // again.
        it = cache.emplace(mode_, std::move(made)).first;
    }
    if (!it->second) return;
    // Replaces the stock indicator with the drawn one, left of the focus ring and its label. The
    // layout belongs to the style, so existing check buttons change as well. Radio buttons have
    // their own layout and keep theirs.
    style({"layout", "TCheckbutton",
           Obj::list({"Checkbutton.padding", "-sticky", "nswe", "-children",
                      Obj::list({element, "-side", "left", "-sticky", "", "Checkbutton.focus", "-side", "left",
                                 "-sticky", "w", "-children",
                                 Obj::list({"Checkbutton.label", "-sticky", "nswe"})})})});
    style({"configure", "TCheckbutton", "-padding", pad(0, 2)});
}

// None when the mode's pictures were not tried yet in this interpreter, false when building them
// failed, true when they are in use.
std::optional<bool> Theme::check_images_built(std::string_view mode) const {
    const auto& cache = tick_boxes(in_);
    const auto it = cache.find(std::string(mode));
    if (it == cache.end()) return std::nullopt;
    return it->second.has_value();
}

// Walks the widgets below `widget`, parents before children, and repaints the plain ones.
// Backgrounds of both palettes count as themed, so after a switch from dark to light a widget
// still at "#110c1c" is recognised and gets "#f6f4fb". One that has paper or paper2 gets the
// ground colour too. A widget with a background outside that list keeps its colours.
void Theme::recolor(const tk::Widget& widget) {
    const Palette& c = this->c();
    std::vector<Obj> children;
    try {
        children = widget.winfo("children").to_list();
    } catch (const tk::Error&) {
        return;
    }
    for (const Obj& child_path : children) {
        const tk::Widget child(in_, child_path.str());
        try {
            // The class is tested first because ttk widgets have no -background option, and asking
            // for it would raise an error.
            if (!is_themed_class(child.winfo("class").str()) &&
                is_themed_background(child.cget("-background").str())) {
                child.configure({"-background", c.ground});
                const std::pair<std::string_view, std::string_view> extras[] = {
                    {"-foreground", c.ink},      {"-activebackground", c.paper2}, {"-activeforeground", c.ink},
                    {"-selectcolor", c.paper},   {"-insertbackground", c.ink},    {"-highlightbackground", c.ground},
                };
                // Set one at a time, so an option that this kind of widget lacks does not hold up
                // the others.
                for (const auto& [option, value] : extras) {
                    try {
                        child.configure({option, value});
                    } catch (const tk::Error&) {
                        // That kind of widget has no such option.
                    }
                }
            }
        } catch (const tk::Error&) {
            // Keeps its colours.
        }
        // Outside the try block, so the children are visited even when their parent was skipped or
        // failed.
        recolor(child);
    }
}

}  // namespace app_theme
