#pragma once
// The look of every window: the light or dark palette turned into Tk's named fonts, every
// named ttk style, option-database colours for plain widgets and the root's background; the
// header band with its light/dark switch; the drawn tick boxes; the matching title bar.
//
//   app_theme::Theme theme(tk::Widget::root(in), data_dir, os);
//   theme.apply();
//   theme.header(root, "Pelq Fishing", subtitle);
//   ... build the tabs ...
//   theme.apply();           // so widgets made since take the look too
//   theme.title_bar();       // once the window is shown
//
// Styles other code uses by name: "Title.TLabel", "Hint.TLabel", "Accent.TButton",
// "Tight.TLabelframe"; the band uses "Band.TFrame", "Band.TLabel", "BandSmall.TLabel" and
// "Band.TButton".
//
// GUI thread only. apply() swallows only Tk's refusal of the base theme (then it changes
// nothing) and of a named font; any other tk::Error reaches the caller.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_theme/palette.h"
#include "platform/platform.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace app_theme {

class Theme {
public:
    // Reads the remembered look from SETTINGS in `data_dir` ("light" unless the file is a JSON
    // object whose "mode" is exactly "light" or "dark"); creates nothing on disk and styles
    // nothing yet. `os` is asked for the title bar colour.
    Theme(tk::Widget root, std::filesystem::path data_dir, platform::Platform& os);
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    const tk::Widget& root() const { return root_; }
    const std::filesystem::path& path() const { return path_; }
    // "light" or "dark".
    const std::string& mode() const { return mode_; }
    // The switch's text: the look it switches to; empty until the first apply().
    const tk::StringVar& toggle_text() const { return toggle_text_; }
    // The palette of the current mode.
    const Palette& c() const;

    // Styles everything from the current palette; may be called any number of times.
    void apply();

    // Packs the band along the top of `parent`: logo (when it loads), title, subtitle, and
    // the switch at the right. Returns the band frame.
    tk::Widget header(const tk::Widget& parent, std::string_view title, std::string_view subtitle);

    // The switch: flips the look, remembers it in SETTINGS (a failed write only loses the
    // memory, not the switch) and applies it.
    void toggle();

    // Asks the system for a dark or light title bar on the root window to match; never
    // throws, does nothing where the system has no such thing.
    void title_bar();

    // Gives ttk check buttons the drawn tick box of the current mode; the pictures of a mode
    // are drawn once per interpreter and kept. Run by apply().
    void check_indicator();

    // Repaints the plain (non-ttk) widgets below `widget` whose background is a stock or a
    // palette background; `widget` itself is left alone. Run by apply() on the root.
    void recolor(const tk::Widget& widget);

    // Whether the tick boxes of a mode were built: none before that mode was first applied,
    // false when building them failed (check buttons then keep the stock box).
    std::optional<bool> check_images_built(std::string_view mode) const;

private:
    void style(std::vector<tk::Obj> args);
    void save_mode();

    tk::Widget root_;
    tk::Interp& in_;
    std::filesystem::path path_;
    std::string mode_;
    platform::Platform& os_;
    tk::StringVar toggle_text_;
    std::vector<tk::Photo> logos_;
    std::vector<tk::Command> commands_;
};

// Every how-many-th pixel of a logo `width` px wide the band shows: 1 up to 64 px, else
// width / 48 rounded, so that the logo comes out about 48 px wide.
int logo_subsample(int width);

// The mode a settings file's text names: "dark" only for a JSON object whose "mode" is
// exactly "dark" (likewise "light"); "light" for anything else, damaged text included.
std::string mode_from_settings(std::string_view text);
// The settings file's text for a mode: {"mode": "dark"}, no line end.
std::string settings_text(std::string_view mode);

}  // namespace app_theme
