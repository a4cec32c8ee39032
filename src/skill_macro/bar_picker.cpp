#include "skill_macro/bar_picker.h"

#include <algorithm>
#include <cstdint>

#include "core/rounding.h"
#include "game_window/game_window.h"
#include "skill_macro/area_checks.h"
#include "skill_macro/capture.h"

namespace skill_macro {

using skill_core::Group;
using skill_core::Roi;

namespace {

std::string title_of(Group g) { return std::string(skill_core::group_title(g)); }
int count_of(Group g) { return static_cast<int>(skill_core::group_slots(g).size()); }

tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }

}  // namespace

std::string pick_countdown_text(Group group) {
    return "สลับกลับเกมภายใน 3 วินาที แล้วลากครอบแถวสกิล " + title_of(group) + " ให้พอดีขอบช่อง";
}

DragBox drag_bounds(platform::Point anchor, platform::Point at, int width, int height) {
    const int ax = std::clamp(anchor.x, 0, width), ex = std::clamp(at.x, 0, width);
    const int ay = std::clamp(anchor.y, 0, height), ey = std::clamp(at.y, 0, height);
    return {std::min(ax, ex), std::min(ay, ey), std::max(ax, ex), std::max(ay, ey)};
}

std::optional<std::string> bar_problem(int width, int height, const Roi& roi, Group group,
                                       const std::function<bool(const Roi&)>& touches_food) {
    if (height < BAR_MIN_HEIGHT || height > BAR_MAX_HEIGHT)
        return "สูง " + std::to_string(height) + " px ไม่เหมาะ (ควรประมาณ 30–120 px ตามขนาดช่องสกิล)";
    const int count = count_of(group);
    if (!skill_core::group_ratio_ok(width, height, count)) {
        const double expected = (count * 1.1) * height;
        return "กรอบ " + std::to_string(width) + "×" + std::to_string(height) + " px ไม่ตรงรูปแถว " +
               title_of(group) + " · ให้ครอบทุกช่องในแถวพอดี (กว้าง ≈ " +
               std::to_string(core::round_int(expected)) + " px ถ้าสูงเท่านี้)";
    }
    if (touches_food && touches_food(roi)) return std::string(FOOD_TOUCH);
    return std::nullopt;
}

std::string geometry_text(const platform::Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.left) + "+" +
           std::to_string(r.top);
}

BarPicker::BarPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client,
                     const cv::Mat& screenshot, Group group, std::span<const Roi> food_areas,
                     std::optional<Roi> other_row, Hooks hooks)
    : in_(parent.interp()),
      os_(os),
      parent_(parent),
      group_(group),
      count_(count_of(group)),
      x_(client.left),
      y_(client.top),
      w_(client.width),
      h_(client.height),
      hooks_(std::move(hooks)) {
    try {
        build(screenshot, food_areas, other_row);
    } catch (...) {
        // Whatever got made goes before the error is shown: a half-built topmost window
        // would sit over the game with no way to close it.
        handlers_.clear();
        close();
        throw;
    }
}

BarPicker::~BarPicker() {
    try {
        close();
    } catch (...) {
    }
}

void BarPicker::build(const cv::Mat& screenshot, std::span<const Roi> food_areas,
                      const std::optional<Roi>& other_row) {
    // The grab was taken before this window existed, so it shows the game, not us.
    top_ = parent_.make("toplevel", "", {"-borderwidth", 0, "-highlightthickness", 0});
    const std::string& top = top_.path();
    in_.call({"wm", "overrideredirect", top, 1});
    in_.call({"wm", "geometry", top, geometry_text({x_, y_, w_, h_})});
    in_.call({"wm", "attributes", top, "-topmost", 1});
    canvas_ = top_.make("canvas", "surface",
                        {"-width", w_, "-height", h_, "-highlightthickness", 0, "-borderwidth", 0, "-cursor", "cross"});
    canvas_.pack({"-fill", "both", "-expand", 1});

    photo_.emplace(in_, screenshot);
    canvas_.call({"create", "image", 0, 0, "-image", photo_->name(), "-anchor", "nw"});
    canvas_.call({"create", "text", 20, 20, "-anchor", "nw", "-fill", "yellow", "-font", font(16), "-text",
                  "ลากครอบแถวสกิล " + title_of(group_) + " ให้พอดีขอบช่อง · Esc ยกเลิก\n"
                  "กรอบแดง = พื้นที่อาหาร/น้ำ (ห้ามทับ)"});
    auto outline = [&](const Roi& r, const char* colour, int width) {
        canvas_.call({"create", "rectangle", r[0] * w_, r[1] * h_, (r[0] + r[2]) * w_, (r[1] + r[3]) * h_,
                      "-outline", colour, "-width", width});
    };
    for (const Roi& f : food_areas)
        if (valid_roi(f)) outline(f, "red", 2);
    if (other_row) outline(*other_row, "lime", 1);
    hint_item_ = canvas_.call({"create", "text", 20, 90, "-anchor", "nw", "-fill", "white", "-font", font(14),
                               "-text", ""}).str();

    handlers_.push_back(canvas_.bind("<ButtonPress-1>", [this](const tk::Event& e) { begin(e); }));
    handlers_.push_back(canvas_.bind("<B1-Motion>", [this](const tk::Event& e) { drag(e); }));
    handlers_.push_back(canvas_.bind("<ButtonRelease-1>", [this](const tk::Event& e) { finish(e); }));
    handlers_.push_back(top_.bind("<Escape>", [this] { close(); }));
    // A close request from a window manager cancels like Escape.
    handlers_.push_back(in_.command([this] { close(); }, "bar picker close"));
    in_.call({"wm", "protocol", top, "WM_DELETE_WINDOW", handlers_.back().script()});

    in_.update_idletasks();
    os_.mark_as_ours(os_.toplevel_of(static_cast<std::uint64_t>(top_.winfo("id").to_wide())));
    in_.call({"focus", "-force", top});
}

bool BarPicker::open() const { return top_ && top_.exists(); }

void BarPicker::close() {
    anchor_.reset();
    if (open()) top_.destroy();
}

std::string BarPicker::hint() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-text"}).str();
}

std::string BarPicker::hint_fill() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-fill"}).str();
}

void BarPicker::set_hint(const std::string& fill, const std::string& text) {
    canvas_.call({"itemconfigure", hint_item_, "-fill", fill, "-text", text});
}

Roi BarPicker::fractions(const DragBox& b) const {
    return {static_cast<double>(b.left) / w_, static_cast<double>(b.top) / h_,
            static_cast<double>(b.right - b.left) / w_, static_cast<double>(b.bottom - b.top) / h_};
}

void BarPicker::begin(const tk::Event& e) {
    anchor_ = platform::Point{e.x, e.y};
    if (box_) canvas_.call({"delete", *box_});
    box_ = canvas_.call({"create", "rectangle", e.x, e.y, e.x, e.y, "-outline", "cyan", "-width", 2}).str();
}

void BarPicker::drag(const tk::Event& e) {
    if (!anchor_) return;
    // The drawn rectangle follows the pointer even past the window's edge; the measure is clamped.
    canvas_.call({"coords", *box_, anchor_->x, anchor_->y, e.x, e.y});
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    const int width = b.right - b.left, height = b.bottom - b.top;
    if (const auto issue = bar_problem(width, height, fractions(b), group_, hooks_.touches_food))
        set_hint("orange", *issue);
    else
        set_hint("lime", "กรอบ " + std::to_string(width) + "×" + std::to_string(height) +
                             " px · ปล่อยเมาส์เพื่อยืนยัน");
}

void BarPicker::finish(const tk::Event& e) {
    if (!anchor_) return;
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    anchor_.reset();
    const Roi roi = fractions(b);
    if (const auto issue = bar_problem(b.right - b.left, b.bottom - b.top, roi, group_, hooks_.touches_food)) {
        set_hint("red", "ยังไม่ผ่าน: " + *issue + "\nลากใหม่ได้เลย (Esc = ยกเลิก)");
        if (hooks_.refused) hooks_.refused("เลือกแถบ " + title_of(group_) + " ไม่ผ่าน: " + *issue);
        return;
    }
    try {
        if (hooks_.store) hooks_.store(roi);
    } catch (...) {
        close();
        throw;
    }
    close();
}

std::unique_ptr<BarPicker> open_bar_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                           Group group, std::span<const Roi> food_areas,
                                           std::optional<Roi> other_row, BarPicker::Hooks hooks) {
    const platform::WindowId game = game_window::foreground_target(os, dpi_aware);
    const platform::Rect c = game_window::client_rect(os, game, dpi_aware);
    const cv::Mat shot = os.grab({c.left, c.top, c.left + c.width, c.top + c.height});
    return std::make_unique<BarPicker>(parent, os, c, shot, group, food_areas, other_row, std::move(hooks));
}

}  // namespace skill_macro
