#include "app_theme/scroll_frame.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/rounding.h"

namespace app_theme {
namespace {

constexpr int FIT_MS = 40;
constexpr int SETTLE_MS = 180;

// Every live ScrollFrame, oldest first: the wheel handler looks for the one under the pointer.
std::vector<ScrollFrame*>& all_frames() {
    static std::vector<ScrollFrame*> frames;
    return frames;
}

// The application-wide wheel bindings, made once by the first ScrollFrame, so that one
// wheel event scrolls once however many ScrollFrames exist.
void bind_wheel_once(tk::Interp& in) {
    static std::vector<tk::Command> bindings;
    if (!bindings.empty()) return;
    bindings.push_back(in.bind("all", "<MouseWheel>", [](const tk::Event& e) { ScrollFrame::wheel(e, false); }));
    bindings.push_back(in.bind("all", "<Shift-MouseWheel>", [](const tk::Event& e) { ScrollFrame::wheel(e, true); }));
    // X11 reports wheel notches as buttons 4 and 5 instead.
    const auto notch = [](int delta, bool sideways) {
        return [delta, sideways](const tk::Event& e) {
            tk::Event wheel = e;
            wheel.delta = delta;
            ScrollFrame::wheel(wheel, sideways);
        };
    };
    bindings.push_back(in.bind("all", "<Button-4>", notch(120, false)));
    bindings.push_back(in.bind("all", "<Button-5>", notch(-120, false)));
    bindings.push_back(in.bind("all", "<Shift-Button-4>", notch(120, true)));
    bindings.push_back(in.bind("all", "<Shift-Button-5>", notch(-120, true)));
}

bool inside(const std::string& path, const std::string& ancestor) {
    return path == ancestor || (path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
                                path[ancestor.size()] == '.');
}

// Whether the bar is in its grid now, asked of Tk: a bar of a hidden tab is not mapped but
// still takes its place once the tab shows.
bool gridded(const tk::Widget& bar) { return bar.winfo("manager").str() == "grid"; }

}  // namespace

ScrollFrame::ScrollFrame(const tk::Widget& master) {
    tk::Interp& in = master.interp();
    frame_ = master.make("ttk::frame", "");
    canvas_ = frame_.make("canvas", "canvas",
                          {"-highlightthickness", 0, "-bd", 0, "-yscrollincrement", 20, "-xscrollincrement", 20});
    vbar_ = frame_.make("ttk::scrollbar", "vbar",
                        {"-orient", "vertical", "-command", tk::Obj::list({canvas_.path(), "yview"})});
    hbar_ = frame_.make("ttk::scrollbar", "hbar",
                        {"-orient", "horizontal", "-command", tk::Obj::list({canvas_.path(), "xview"})});
    canvas_.configure({"-yscrollcommand", tk::Obj::list({vbar_.path(), "set"}), "-xscrollcommand",
                       tk::Obj::list({hbar_.path(), "set"})});
    canvas_.grid({"-row", 0, "-column", 0, "-sticky", "nsew"});
    in.call({"grid", "rowconfigure", frame_.path(), 0, "-weight", 1});
    in.call({"grid", "columnconfigure", frame_.path(), 0, "-weight", 1});

    inner_ = canvas_.make("ttk::frame", "inner");
    item_ = canvas_.call({"create", "window", 0, 0, "-window", inner_.path(), "-anchor", "nw"}).str();

    commands_.push_back(inner_.bind("<Configure>", [this] { soon(); }, tk::Binding::Replace));
    // Once fitted, inner keeps the size the canvas gives it and reports no <Configure> when
    // its content grows or shrinks; the content's own widgets do, through their window's tag.
    const std::string window = frame_.winfo("toplevel").str();
    commands_.push_back(in.bind(window, "<Configure>", [this](const tk::Event& e) {
        if (e.widget != inner_.path() && inside(e.widget, inner_.path())) soon();
    }));
    commands_.push_back(canvas_.bind("<Configure>", [this] { settle(); }, tk::Binding::Replace));

    all_frames().push_back(this);
    bind_wheel_once(in);
}

ScrollFrame::~ScrollFrame() {
    auto& frames = all_frames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
}

void ScrollFrame::soon() {
    if (pending_.pending()) return;
    pending_ = frame_.interp().after(FIT_MS, [this] { fit(); });
}

void ScrollFrame::settle() {
    settling_ = frame_.interp().after(SETTLE_MS, [this] { settled(); });
}

void ScrollFrame::settled() {
    settling_.cancel();
    fit();
}

void ScrollFrame::fit() {
    pending_.cancel();
    // The window may be destroyed while this object lives on (closing the program): a fit
    // that was already due has nothing left to size.
    if (!canvas_.exists()) return;
    const int width = canvas_.winfo_int("width");
    const int height = canvas_.winfo_int("height");
    const int need_w = inner_.winfo_int("reqwidth");
    const int need_h = inner_.winfo_int("reqheight");
    const int w = std::max(width, need_w);
    const int h = std::max(height, need_h);
    canvas_.call({"itemconfigure", item_, "-width", w, "-height", h});
    canvas_.configure({"-scrollregion", tk::Obj::list({0, 0, w, h})});

    const bool want_v = need_h > height && height > 1;
    const bool want_h = need_w > width && width > 1;
    if (want_v && !gridded(vbar_)) vbar_.grid({"-row", 0, "-column", 1, "-sticky", "ns"});
    else if (!want_v && gridded(vbar_)) vbar_.grid_remove();
    if (want_h && !gridded(hbar_)) hbar_.grid({"-row", 1, "-column", 0, "-sticky", "ew"});
    else if (!want_h && gridded(hbar_)) hbar_.grid_remove();
}

void ScrollFrame::wheel(const tk::Event& event, bool sideways) {
    auto& frames = all_frames();
    if (frames.empty()) return;
    tk::Interp& in = frames.front()->frame_.interp();
    std::string under;
    try {
        under = in.call({"winfo", "containing", "-displayof", event.widget, event.x_root, event.y_root}).str();
    } catch (const tk::Error&) {
        return;
    }
    if (under.empty()) return;
    const std::string cls = in.call({"winfo", "class", under}).str();
    // These scroll themselves.
    if (cls == "TCombobox" || cls == "TSpinbox" || cls == "Listbox" || cls == "Text") return;
    // A window of its own, such as a combo box's drop-down, may be named under a tab's widget
    // without being part of the tab.
    const std::string window = in.call({"winfo", "toplevel", under}).str();

    for (ScrollFrame* sf : frames) {
        if (!inside(under, sf->frame_.path()) || inside(window, sf->frame_.path()) ||
            !sf->frame_.winfo("ismapped").to_bool())
            continue;
        const int notches = std::max(1, core::round_int(std::abs(event.delta) / 120.0));
        const int steps = event.delta > 0 ? -3 * notches : 3 * notches;
        sf->canvas_.call({sideways ? "xview" : "yview", "scroll", steps, "units"});
        return;
    }
}

}  // namespace app_theme
