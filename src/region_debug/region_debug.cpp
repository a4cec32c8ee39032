/*
 * Runs the overlay that shows which screen areas the tool reads, driven by a timer on the
 * interpreter's event loop. The constructor adds a tick box per tab frame; ticking sets a deadline
 * in arm_at_, and the first cycle past it tries to take the foreground window as target_. While
 * that window is in front, cycles work out the regions, compare them with signature_ and repaint
 * through layout() when something differs. An arm_at_ of 0.0 means no pick is pending, and an
 * unset signature_ forces a repaint.
 */
#include "region_debug/region_debug.h"

#include <exception>

#include "core/user_error.h"
#include "game_window/game_window.h"
#include "region_debug/layout.h"
#include "skill_core/vocabulary.h"

namespace region_debug {
namespace {

using core::AreaMap;

// The constructor pairs these by position with the fishing, food and skill tab frames, so the
// orders have to match.
const char* const MODES[] = {FISHING, FOOD, SKILL};

tk::Obj font() { return tk::Obj::list({"Segoe UI", 10, "bold"}); }

PixelRect pixels(const platform::Rect& r) { return {r.left, r.top, r.width, r.height}; }

// A text item's bounding box, when it has one.
std::optional<std::array<int, 4>> bbox(const tk::Widget& canvas, const tk::Obj& item) {
    // Tk answers with two corners, x1 y1 x2 y2, or with an empty list for an item that has no box.
    const auto box = canvas.call({"bbox", item}).to_list();
    if (box.size() != 4) return std::nullopt;
    return std::array<int, 4>{box[0].to_int(), box[1].to_int(), box[2].to_int(), box[3].to_int()};
}

std::map<std::string, std::string> group_titles() {
    std::map<std::string, std::string> titles;
    for (const auto& g : skill_core::GROUPS) titles.emplace(std::string(g.key), std::string(g.title));
    return titles;
}

// The box goes before the oldest child the packer manages: the tab then reads from the top
// status box, this row, the tab's own content.
std::optional<std::string> oldest_packed(const tk::Widget& parent, const std::string& except) {
    for (const tk::Obj& child : parent.interp().call({"winfo", "children", parent.path()}).to_list()) {
        const std::string path = child.str();
        // pack -before fails on a sibling the packer does not manage, so others are passed over.
        if (path != except && parent.interp().call({"winfo", "manager", path}).str() == "pack") return path;
    }
    return std::nullopt;
}

}  // namespace

void draw(const tk::Widget& canvas, const PixelRect& client, const RegionResult& result,
          const RegionResult& unseen) {
    canvas.call({"delete", "all"});
    // A text's box as this canvas draws it, from a probe at the origin.
    const Measure measure = [&canvas](const std::string& text) {
        // The probe uses the font and anchor of the final text, or the measured box would not fit
        // what is drawn.
        const tk::Obj probe = canvas.call({"create", "text", 0, 0, "-text", text, "-font", font(), "-anchor", "nw"});
        const auto b = bbox(canvas, probe);
        canvas.call({"delete", probe});
        if (!b) return PixelRect{};
        return PixelRect{(*b)[0], (*b)[1], (*b)[2] - (*b)[0], (*b)[3] - (*b)[1]};
    };
    for (const Paint& p : layout(client, result, unseen, measure)) {
        if (p.text.empty())
            canvas.call({"create", "rectangle", p.box.x, p.box.y, p.box.x + p.box.w, p.box.y + p.box.h, "-fill", p.color,
                         "-outline", ""});
        else
            canvas.call({"create", "text", p.text_x, p.text_y, "-text", p.text, "-fill", p.color, "-font", font(),
                         "-anchor", "nw"});
    }
}

RegionDebug::RegionDebug(status_overlay::Host host, status_overlay::FishingTab fishing_tab,
                         status_overlay::FoodTab food_tab, status_overlay::SkillTab skill_tab)
    : host_(std::move(host)),
      fishing_tab_(std::move(fishing_tab)),
      food_tab_(std::move(food_tab)),
      skill_tab_(std::move(skill_tab)) {
    tk::Interp& in = host_.root.interp();
    const tk::Widget* parents[] = {&fishing_tab_.frame, &food_tab_.frame, &skill_tab_.frame};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string key = MODES[i];
        // Both variables are made even for a tab without a frame, so vars_.at() finds the mode and
        // it reads as not ticked. The references stay valid because a std::map does not move its
        // entries.
        const tk::BoolVar& var = vars_.emplace(key, tk::BoolVar(in, false)).first->second;
        const tk::StringVar& message = messages_.emplace(key, tk::StringVar(in, "")).first->second;
        const tk::Widget& parent = *parents[i];
        if (!parent) continue;
        tk::Widget row = parent.make("ttk::frame", "");
        // The callback holds this; the class cannot be copied or moved, so the pointer stays right
        // while the command lives in commands_.
        commands_.push_back(in.command([this, key] { toggled(key); }, "debug frames"));
        row.make("ttk::checkbutton", "box",
                 {"-text", BOX_TEXT, "-variable", var.name(), "-command", commands_.back().script()})
            .pack({"-side", "left"});
        row.make("ttk::label", "message", {"-textvariable", message.name()}).pack({"-side", "left", "-padx", 8});
        if (const auto before = oldest_packed(parent, row.path()))
            row.pack({"-before", *before, "-anchor", "w", "-padx", 16});
        else
            row.pack({"-anchor", "w", "-padx", 16});
    }

    window_ = std::make_unique<status_overlay::OverlayWindow>(host_.root, host_.os, [this](const tk::Widget& top) {
        canvas_ = top.make("canvas", "frames",
                           {"-background", status_overlay::KEY_COLOR, "-highlightthickness", 0, "-borderwidth", 0});
        canvas_.pack({"-fill", "both", "-expand", 1});
    });
    timer_ = in.after(REFRESH_MS, [this] { tick(); });
}

std::set<std::string> RegionDebug::enabled() const {
    std::set<std::string> on;
    for (const auto& [key, var] : vars_)
        if (var.get()) on.insert(key);
    return on;
}

void RegionDebug::say(const std::string& text) {
    for (const auto& [key, message] : messages_) message.set(text);
}

void RegionDebug::toggled(const std::string& key) {
    // Tk updates the variable before running the command, so enabled() already counts this click.
    if (enabled().empty()) {
        target_.reset();
        arm_at_ = 0.0;
        say("");
        hide();
        return;
    }
    // A box ticked while a pick is pending or a game is held just joins the picture.
    if (vars_.at(key).get() && !target_ && arm_at_ == 0.0) {
        // At clock 100.0 the deadline is 103.0, and the pick happens in the first timer cycle at
        // or after it.
        arm_at_ = host_.clock.monotonic() + ARM_SECONDS;
        say(ARMED_TEXT);
    }
}

void RegionDebug::turn_off(const std::string& message) {
    // Setting the variables from code does not run a checkbutton's command, so this does not lead
    // back into toggled().
    for (const auto& [key, var] : vars_) var.set(false);
    target_.reset();
    arm_at_ = 0.0;
    say(message);
    hide();
}

void RegionDebug::pick_target() {
    platform::Platform& os = host_.os;
    const platform::WindowId window = os.foreground_window();
    // The tool's own window may still be in front if the user did not switch in time; it must not
    // become the target.
    if (window == platform::NO_WINDOW || os.window_pid(window) == os.own_pid()) {
        turn_off(NO_GAME_TEXT);
        return;
    }
    // The rectangle is dropped, since cycle() reads it afresh; the call is made for the UserError
    // it may throw, whose text goes beside the boxes.
    try {
        (void)game_window::client_rect(os, window, host_.dpi_aware);
    } catch (const core::UserError& e) {
        turn_off(e.what());
        return;
    }
    target_ = window;
    say(SHOWN_TEXT);
}

void RegionDebug::hide() {
    window_->hide();
    // Without this the next showing could match the old signature and skip the geometry and
    // repaint.
    signature_.reset();
}

RegionResult RegionDebug::collect(const platform::Rect& client) { return regions_of(client, enabled()); }

RegionResult RegionDebug::unseen(const platform::Rect& client) {
    const std::set<std::string> on = enabled();
    std::set<std::string> off;
    for (const char* key : MODES)
        if (on.count(key) == 0) off.insert(key);
    RegionResult out = regions_of(client, off);
    // The probe holds back food/water while the rail shows there: a frame or legend on it would
    // read as the rail, or hide it.
    if (food_tab_.rail_probe) out.regions.push_back({FOOD, "rail probe", pixels(food_tab_.rail_probe(client)), "", false});
    return out;
}

RegionResult RegionDebug::regions_of(const platform::Rect& client, const std::set<std::string>& modes) {
    std::optional<FishingGrab> fishing;
    try {
        if (fishing_tab_.rail) {
            const PixelRect rail = pixels(fishing_tab_.rail(client));
            // Assigned after both reads, so a throw from either leaves fishing unset; without a
            // grabbed function the rail stands in for it.
            fishing = FishingGrab{rail, fishing_tab_.grabbed ? pixels(fishing_tab_.grabbed(client)) : rail};
        }
    } catch (const std::exception&) {
        // Listed as not dragged yet.
    }
    // Calling an empty std::function throws, so a tab without a reader gives an empty map instead.
    auto copy = [](const std::function<core::AreaMap()>& read) { return read ? read() : core::AreaMap{}; };
    return build_regions(pixels(client), modes, fishing, copy(food_tab_.rois), copy(skill_tab_.rois),
                         copy(skill_tab_.ctrl_rois), group_titles());
}

void RegionDebug::draw(const platform::Rect& client, const RegionResult& result, const RegionResult& unseen) {
    region_debug::draw(canvas_, pixels(client), result, unseen);
    ++draws_;
}

void RegionDebug::tick() {
    if (closed_) return;
    try {
        cycle();
    } catch (const std::exception&) {
        try {
            hide();
        } catch (const std::exception&) {
            // Hidden or not, the next cycle tries again.
        }
    }
    // Set up again after the work, even when the cycle failed, so one error does not end the
    // refresh.
    timer_ = host_.root.interp().after(REFRESH_MS, [this] { tick(); });
}

void RegionDebug::cycle() {
    platform::Platform& os = host_.os;
    if (arm_at_ != 0.0 && host_.clock.monotonic() >= arm_at_) {
        // Cleared before the pick, so one arming gives one attempt whatever its outcome.
        arm_at_ = 0.0;
        pick_target();
    }
    if (!target_ || enabled().empty()) {
        hide();
        return;
    }
    if (!os.window_exists(*target_)) {
        turn_off(GAME_GONE_TEXT);
        return;
    }
    // Leaving the game hides the frames but keeps target_, so coming back shows them without a new
    // countdown.
    if (os.foreground_window() != *target_ || os.window_minimised(*target_)) {
        hide();
        return;
    }
    const platform::Rect client = game_window::client_rect(os, *target_, host_.dpi_aware);
    const RegionResult result = collect(client);
    const RegionResult hidden = unseen(client);
    // Whatever the paint depends on belongs in this tuple: a change outside it leaves the old
    // picture standing. Unseen places count because frames are cut, and labels and legend rows
    // moved, around them.
    Signature sig{client, {}, result.overlaps, {}};
    for (const auto& r : result.regions) std::get<1>(sig).emplace_back(r.label, r.rect);
    for (const auto& r : hidden.regions) std::get<3>(sig).emplace_back(r.label, r.rect);
    if (sig != signature_) {
        // The plus before each offset stays even for negative values: a client at left -1920 gives
        // "+-1920", which Tk reads as left of the screen's left edge, while "-1920" would count
        // from the right edge.
        host_.root.interp().call({"wm", "geometry", window_->window().path(),
                                  std::to_string(client.width) + "x" + std::to_string(client.height) + "+" +
                                      std::to_string(client.left) + "+" + std::to_string(client.top)});
        // Runs the pending geometry work now, ahead of painting the canvas.
        host_.root.interp().update_idletasks();
        draw(client, result, hidden);
        // Stored after draw() returns, so a failed paint is not taken for the current one.
        signature_ = std::move(sig);
    }
    window_->place(client);
}

void RegionDebug::close() {
    // Set first, so a tick that still runs returns without touching the destroyed window.
    closed_ = true;
    timer_.cancel();
    window_->destroy();
}

}  // namespace region_debug
