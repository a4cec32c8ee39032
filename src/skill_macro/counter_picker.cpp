#include "skill_macro/counter_picker.h"

#include <cstdint>

#include "bot/app.h"
#include "game_window/game_window.h"
#include "skill_macro/bar_picker.h"
#include "skill_macro/skill_panel.h"

namespace skill_macro {

using skill_core::Roi;

namespace {

tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }

bool touches_any(const Roi& roi, const std::vector<Roi>& areas) {
    for (const Roi& a : areas)
        if (skill_core::rois_overlap(roi, a, COUNTER_MARGIN)) return true;
    return false;
}

}  // namespace

std::optional<std::string> counter_problem(int width, int height, const Roi& roi, bool summon,
                                           const CounterNeighbours& around) {
    if (width < 10 || height < 8)
        return "กรอบเล็กเกินไป (" + std::to_string(width) + "×" + std::to_string(height) + " px)";
    const bool too_big = summon ? (width > 600 || height > 400) : (width > 400 || height > 150);
    if (too_big)
        return std::string("กรอบใหญ่เกินไป · ") +
               (summon ? "ให้ครอบเฉพาะ UI สลับโหมดของป้อม/โทเทม" : "ให้ครอบเฉพาะตัวเลข เช่น 0/6");
    if (overlaps_food(roi, around.food)) return std::string("กรอบทับกับพื้นที่อาหาร/น้ำ");
    if (touches_any(roi, around.rows)) return std::string("กรอบทับกับแถบสกิล");
    if (touches_any(roi, around.others)) return std::string("กรอบทับกับพื้นที่ของสกิลอื่น");
    return std::nullopt;
}

std::string counter_instructions(skill_core::Slot slot, bool summon) {
    const std::string s(skill_core::slot_name(slot));
    const std::string first = summon ? "ลากครอบ UI สลับโหมดของป้อม/โทเทม สกิล " + s
                                     : "ลากครอบเฉพาะตัวเลขตัวนับของสกิล " + s + " (เช่น 0/6)";
    return first + " · Esc ยกเลิก\nกรอบแดง = อาหาร/น้ำ · เขียว = แถบสกิล (ห้ามทับ)";
}

CounterPicker::CounterPicker(tk::Widget parent, platform::Platform& os, const platform::Rect& client,
                             const cv::Mat& screenshot, const std::string& instructions,
                             std::span<const Roi> food_areas, std::span<const Roi> rows, Hooks hooks)
    : in_(parent.interp()),
      os_(os),
      parent_(parent),
      x_(client.left),
      y_(client.top),
      w_(client.width),
      h_(client.height),
      hooks_(std::move(hooks)) {
    try {
        build(screenshot, instructions, food_areas, rows);
    } catch (...) {
        // A half-built topmost window would sit over the game with nothing to close it.
        handlers_.clear();
        close();
        throw;
    }
}

CounterPicker::~CounterPicker() {
    try {
        close();
    } catch (...) {
    }
}

void CounterPicker::build(const cv::Mat& screenshot, const std::string& instructions,
                          std::span<const Roi> food_areas, std::span<const Roi> rows) {
    top_ = parent_.make("toplevel", "", {"-borderwidth", 0, "-highlightthickness", 0});
    const std::string& top = top_.path();
    in_.call({"wm", "overrideredirect", top, 1});
    in_.call({"wm", "attributes", top, "-topmost", 1});
    in_.call({"wm", "geometry", top, geometry_text({x_, y_, w_, h_})});
    canvas_ = top_.make("canvas", "surface",
                        {"-width", w_, "-height", h_, "-highlightthickness", 0, "-borderwidth", 0, "-cursor", "cross"});
    canvas_.pack();

    photo_.emplace(in_, screenshot);
    canvas_.call({"create", "image", 0, 0, "-image", photo_->name(), "-anchor", "nw"});
    canvas_.call(
        {"create", "text", 20, 20, "-anchor", "nw", "-fill", "yellow", "-font", font(16), "-text", instructions});
    auto outline = [&](const Roi& r, const char* colour, int width) {
        canvas_.call({"create", "rectangle", r[0] * w_, r[1] * h_, (r[0] + r[2]) * w_, (r[1] + r[3]) * h_,
                      "-outline", colour, "-width", width});
    };
    for (const Roi& f : food_areas)
        if (valid_roi(f)) outline(f, "red", 2);
    for (const Roi& r : rows) outline(r, "lime", 1);
    hint_item_ = canvas_.call({"create", "text", 20, 90, "-anchor", "nw", "-fill", "white", "-font", font(14),
                               "-text", ""}).str();

    handlers_.push_back(canvas_.bind("<ButtonPress-1>", [this](const tk::Event& e) { begin(e); }));
    handlers_.push_back(canvas_.bind("<B1-Motion>", [this](const tk::Event& e) { drag(e); }));
    handlers_.push_back(canvas_.bind("<ButtonRelease-1>", [this](const tk::Event& e) { finish(e); }));
    handlers_.push_back(top_.bind("<Escape>", [this] { close(); }));
    handlers_.push_back(in_.command([this] { close(); }, "counter picker close"));
    in_.call({"wm", "protocol", top, "WM_DELETE_WINDOW", handlers_.back().script()});

    in_.update_idletasks();
    os_.mark_as_ours(os_.toplevel_of(static_cast<std::uint64_t>(top_.winfo("id").to_wide())));
    in_.call({"focus", "-force", top});
}

bool CounterPicker::open() const { return top_ && top_.exists(); }

void CounterPicker::close() {
    anchor_.reset();
    if (open()) top_.destroy();
}

std::string CounterPicker::hint() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-text"}).str();
}

std::string CounterPicker::hint_fill() const {
    if (!open() || hint_item_.empty()) return "";
    return canvas_.call({"itemcget", hint_item_, "-fill"}).str();
}

void CounterPicker::set_hint(const std::string& fill, const std::string& text) {
    canvas_.call({"itemconfigure", hint_item_, "-fill", fill, "-text", text});
}

Roi CounterPicker::fractions(int left, int top, int right, int bottom) const {
    return {static_cast<double>(left) / w_, static_cast<double>(top) / h_, static_cast<double>(right - left) / w_,
            static_cast<double>(bottom - top) / h_};
}

void CounterPicker::begin(const tk::Event& e) {
    anchor_ = platform::Point{e.x, e.y};
    if (box_) canvas_.call({"delete", *box_});
    box_ = canvas_.call({"create", "rectangle", e.x, e.y, e.x, e.y, "-outline", "cyan", "-width", 2}).str();
}

void CounterPicker::drag(const tk::Event& e) {
    if (!anchor_) return;
    // The drawn box follows the pointer past the window's edge; the measured one is clamped.
    canvas_.call({"coords", *box_, anchor_->x, anchor_->y, e.x, e.y});
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    const int width = b.right - b.left, height = b.bottom - b.top;
    const auto issue = hooks_.problem ? hooks_.problem(fractions(b.left, b.top, b.right, b.bottom), width, height)
                                      : std::nullopt;
    if (issue)
        set_hint("orange", *issue);
    else
        set_hint("lime", "กรอบ " + std::to_string(width) + "×" + std::to_string(height) + " px · ปล่อยเมาส์เพื่อยืนยัน");
}

void CounterPicker::finish(const tk::Event& e) {
    if (!anchor_) return;
    const DragBox b = drag_bounds(*anchor_, {e.x, e.y}, w_, h_);
    anchor_.reset();
    const Roi roi = fractions(b.left, b.top, b.right, b.bottom);
    const auto issue = hooks_.problem ? hooks_.problem(roi, b.right - b.left, b.bottom - b.top) : std::nullopt;
    if (issue) {
        set_hint("red", "ยังไม่ผ่าน: " + *issue + "\nลากใหม่ได้เลย (Esc = ยกเลิก)");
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

std::unique_ptr<CounterPicker> open_counter_picker(tk::Widget parent, platform::Platform& os, bool dpi_aware,
                                                   skill_core::Slot slot, bool summon,
                                                   std::span<const Roi> food_areas, std::span<const Roi> rows,
                                                   CounterPicker::Hooks hooks) {
    const platform::WindowId game = game_window::foreground_target(os, dpi_aware);
    const platform::Rect c = game_window::client_rect(os, game, dpi_aware);
    // Taken before our window exists, so it shows the game, not us.
    const cv::Mat shot = os.grab({c.left, c.top, c.left + c.width, c.top + c.height});
    return std::make_unique<CounterPicker>(parent, os, c, shot, counter_instructions(slot, summon), food_areas, rows,
                                           std::move(hooks));
}

// --- the tab's side ---

namespace {

bool fishing_busy(const bot::App& app) { return app.running || app.start_at != 0; }

}  // namespace

std::optional<std::string> SkillPanel::counter_problem(Slot slot, const Roi& roi, int width, int height) const {
    const std::optional<FoodSide> food = food_side();
    CounterNeighbours around;
    around.food = food ? &*food : nullptr;
    for (const auto& [group, area] : rois) around.rows.push_back(area);
    for (const auto& [other, area] : ctrl_rois)
        if (other != slot) around.others.push_back(area);
    return skill_macro::counter_problem(width, height, roi, summon_slot(slot), around);
}

void SkillPanel::pick_counter(Slot slot) {
    if (fishing_busy(app) || running || start_at != 0) {
        dialog_msg.set(COUNTER_PICK_BUSY);
        return;
    }
    dialog_msg.set(COUNTER_PICK_WAIT);
    wait_then(PICK_DELAY_MS, [this, slot] { pick_region(slot); });
}

void SkillPanel::pick_region(Slot slot) {
    // A run that started during the countdown owns the game now.
    if (closed || fishing_busy(app) || running || start_at != 0) return;
    std::erase_if(counter_pickers, [](const std::unique_ptr<CounterPicker>& p) { return !p->open(); });
    try {
        CounterPicker::Hooks hooks;
        hooks.problem = [this, slot](const Roi& roi, int width, int height) {
            return counter_problem(slot, roi, width, height);
        };
        hooks.store = [this, slot](const Roi& roi) {
            ctrl_rois[slot] = roi;
            // The old reference belongs to the old area.
            ctrl_refs.erase(slot);
            ref_shapes.erase(slot);
            refresh_ctrl_text(slot);
            save();
            dialog_msg.set(summon_slot(slot) ? PANEL_PICKED : COUNTER_PICKED);
        };
        std::vector<Roi> rows;
        for (const auto& [group, area] : rois) rows.push_back(area);
        const std::vector<Roi> food = food_rois();
        counter_pickers.push_back(
            open_counter_picker(root, user, app.dpi_ok, slot, summon_slot(slot), food, rows, std::move(hooks)));
    } catch (const std::exception& e) {
        dialog_msg.set(e.what());
    }
}

}  // namespace skill_macro
