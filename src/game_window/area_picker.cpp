/*
 * Builds a Tk window over the game's client area and turns one mouse drag on it into an area. A
 * press sets the anchor, motion redraws the box and may show a verdict, and the release asks the
 * problem hook and then calls store or refused. The anchor marks a drag in progress: motion and
 * release do nothing without it, and close() clears it. Drawing uses canvas pixels, while the
 * hooks get fractions of the client size.
 */
#include "game_window/area_picker.h"

#include <cstdint>

namespace game_window {

namespace {

tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }

}  // namespace

AreaPicker::AreaPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client,
                       const cv::Mat& screenshot, const std::string& instructions, std::span<const core::Area> red,
                       std::span<const core::Area> lime, Hooks hooks, PickerOptions options)
    : in_(parent.interp()),
      os_(os),
      parent_(parent),
      x_(client.left),
      y_(client.top),
      w_(client.width),
      h_(client.height),
      hooks_(std::move(hooks)),
      options_(options) {
    // The destructor does not run when a constructor throws, so the cleanup has to happen here.
    try {
        build(screenshot, instructions, red, lime);
    } catch (...) {
        // Whatever got made goes before the error is shown: a half-built topmost window
        // would sit over the game with no way to close it.
        handlers_.clear();
        close();
        throw;
    }
}

AreaPicker::~AreaPicker() {
    try {
        close();
    } catch (...) {
    }
}

void AreaPicker::build(const cv::Mat& screenshot, const std::string& instructions, std::span<const core::Area> red,
                       std::span<const core::Area> lime) {
    // The grab was taken before this window existed, so it shows the game, not us.
    top_ = parent_.make("toplevel", "", {"-borderwidth", 0, "-highlightthickness", 0});
    const std::string& top = top_.path();
    // Takes away the window manager's frame, so the canvas lies exactly on the client area.
    in_.call({"wm", "overrideredirect", top, 1});
    in_.call({"wm", "geometry", top, geometry_text({x_, y_, w_, h_})});
    in_.call({"wm", "attributes", top, "-topmost", 1});
    canvas_ = top_.make("canvas", "surface",
                        {"-width", w_, "-height", h_, "-highlightthickness", 0, "-borderwidth", 0, "-cursor", "cross"});
    canvas_.pack({"-fill", "both", "-expand", 1});

    // Held in a member because the canvas refers to the image only by name and needs it for as
    // long as it is shown.
    photo_.emplace(in_, screenshot);
    // Created first, since later canvas items are stacked above earlier ones; the texts and
    // outlines would otherwise be hidden.
    canvas_.call({"create", "image", 0, 0, "-image", photo_->name(), "-anchor", "nw"});
    canvas_.call(
        {"create", "text", 20, 20, "-anchor", "nw", "-fill", "yellow", "-font", font(16), "-text", instructions});
    auto outline = [&](const core::Area& r, const char* colour, int width) {
        // An area is left, top, width and height as fractions, while the canvas wants two corners:
        // on a 1280-pixel width, left 0.25 and width 0.5 give x from 320 to 960.
        canvas_.call({"create", "rectangle", r[0] * w_, r[1] * h_, (r[0] + r[2]) * w_, (r[1] + r[3]) * h_,
                      "-outline", colour, "-width", width});
    };
    for (const core::Area& r : red) outline(r, "red", 2);
    for (const core::Area& r : lime) outline(r, "lime", 1);
    // Starts empty; the item's id is kept so that set_hint() can change this text in place.
    hint_item_ = canvas_.call({"create", "text", 20, 90, "-anchor", "nw", "-fill", "white", "-font", font(14),
                               "-text", ""}).str();

    // The commands are kept in handlers_ so that the callbacks last as long as the picker.
    handlers_.push_back(canvas_.bind("<ButtonPress-1>", [this](const tk::Event& e) { begin(e); }));
    handlers_.push_back(canvas_.bind("<B1-Motion>", [this](const tk::Event& e) { drag(e); }));
    handlers_.push_back(canvas_.bind("<ButtonRelease-1>", [this](const tk::Event& e) { finish(e); }));
    handlers_.push_back(top_.bind("<Escape>", [this] { close(); }));
    // A close request from a window manager cancels like Escape.
    handlers_.push_back(in_.command([this] { close(); }, "area picker close"));
    // back() must still be the close command pushed just above, so no other handler may be added
    // in between.
    in_.call({"wm", "protocol", top, "WM_DELETE_WINDOW", handlers_.back().script()});

    // Runs the pending layout and mapping work, so that the window is in place before its system
    // handle is looked up.
    in_.update_idletasks();
    os_.mark_as_ours(os_.toplevel_of(static_cast<std::uint64_t>(top_.winfo("id").to_wide())));
    // A window without a manager's frame is not given the keyboard by itself, and Escape would not
    // reach it.
    in_.call({"focus", "-force", top});
}

bool AreaPicker::open() const { return top_ && top_.exists(); }

void AreaPicker::close() {
    // Ends any drag in progress, so a motion or release that still arrives is ignored.
    anchor_.reset();
    if (open()) top_.destroy();
}

std::string AreaPicker::hint() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-text"}).str();
}

std::string AreaPicker::hint_fill() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-fill"}).str();
}

void AreaPicker::set_hint(const std::string& fill, const std::string& text) {
    canvas_.call({"itemconfigure", hint_item_, "-fill", fill, "-text", text});
}

core::Area AreaPicker::fractions(const DragBox& b) const {
    // For example, a box from (320, 180) to (640, 360) on a 1280 x 720 client gives 0.25 for all
    // four values.
    return {static_cast<double>(b.left) / w_, static_cast<double>(b.top) / h_,
            static_cast<double>(b.right - b.left) / w_, static_cast<double>(b.bottom - b.top) / h_};
}

std::optional<std::string> AreaPicker::problem(const DragBox& b) const {
    // Without a problem hook no box is refused.
    return hooks_.problem ? hooks_.problem(fractions(b), b.right - b.left, b.bottom - b.top) : std::nullopt;
}

void AreaPicker::begin(const tk::Event& e) {
    // The raw point is kept; drag_bounds() clamps it when the box is measured.
    anchor_ = platform::Point{e.x, e.y};
    // A refused drag leaves its rectangle on the picture, so the old one goes before a new one is
    // drawn.
    if (box_) canvas_.call({"delete", *box_});
    box_ = canvas_.call({"create", "rectangle", e.x, e.y, e.x, e.y, "-outline", options_.box_outline, "-width", 2})
               .str();
}

void AreaPicker::drag(const tk::Event& e) {
    if (!anchor_) return;
    // The drawn rectangle follows the pointer even past the window's edge; the measure is clamped.
    canvas_.call({"coords", *box_, anchor_->x, anchor_->y, e.x, e.y});
    if (!options_.live_check) return;
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    if (const auto issue = problem(b))
        set_hint("orange", *issue);
    else
        set_hint("lime", "กรอบ " + std::to_string(b.right - b.left) + "×" + std::to_string(b.bottom - b.top) +
                             " px · ปล่อยเมาส์เพื่อยืนยัน");
}

void AreaPicker::finish(const tk::Event& e) {
    if (!anchor_) return;
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    // Cleared before the hooks run, so the drag is over whatever they do; a new one needs a new
    // press.
    anchor_.reset();
    const auto issue = problem(b);
    // The window stays open here, and the next press starts another try.
    if (issue && !options_.close_on_refusal) {
        set_hint("red", "ยังไม่ผ่าน: " + *issue + "\nลากใหม่ได้เลย (Esc = ยกเลิก)");
        if (hooks_.refused) hooks_.refused(*issue);
        return;
    }
    // The window goes after the release is handed on, also when that throws.
    try {
        if (issue) {
            if (hooks_.refused) hooks_.refused(*issue);
        } else if (hooks_.store) {
            hooks_.store(fractions(b));
        }
    } catch (...) {
        close();
        throw;
    }
    close();
}

}  // namespace game_window
