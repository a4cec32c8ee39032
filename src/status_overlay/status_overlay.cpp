/*
 * Keeps a small window of status lines in step with the features, driven by a Tk timer that is
 * armed again after each refresh. The constructor loads the stored choice into the tick boxes'
 * variables, adds the boxes to the tabs and builds the window with its labels. Each tick reads the
 * states afresh, decides whether the window may show, updates the labels that changed and places
 * the window. The boxes and the refresh share the same variables, so a click takes effect at the
 * next tick, while save() writes it out. After close() a tick returns without arming another.
 */
#include "status_overlay/status_overlay.h"

#include <exception>
#include <functional>
#include <utility>

#include "core/files.h"
#include "game_window/game_window.h"

namespace status_overlay {
namespace {

// The widget that a new box goes before: the first child the packer manages, so that the box
// sits at the top of its tab.
std::optional<std::string> first_packed_child(const tk::Widget& parent) {
    for (const tk::Obj& child : parent.interp().call({"winfo", "children", parent.path()}).to_list()) {
        const std::string path = child.str();
        // Children under another manager, or none, are passed over, because pack's -before accepts
        // only a widget that is itself packed.
        if (parent.interp().call({"winfo", "manager", path}).str() == "pack") return path;
    }
    return std::nullopt;
}

}  // namespace

// The three variables are declared ahead of host_, so they are built from host.root before host is
// moved away.
StatusOverlay::StatusOverlay(Host host, FishingTab fishing_tab, FoodTab food_tab, std::filesystem::path folder,
                             SkillTab skill_tab)
    : fishing(host.root.interp()),
      food(host.root.interp()),
      skill(host.root.interp()),
      host_(std::move(host)),
      fishing_tab_(std::move(fishing_tab)),
      food_tab_(std::move(food_tab)),
      skill_tab_(std::move(skill_tab)),
      path_(std::move(folder) / SETTINGS_FILE) {
    tk::Interp& in = host_.root.interp();
    const LineChoice stored = read_choice(core::read_file(path_));
    // Setting a variable does not run a tick box's -command, so loading the choice does not write
    // the file back.
    fishing.set(stored.fishing);
    food.set(stored.food);
    skill.set(stored.skill);

    struct Box {
        const tk::Widget& parent;
        const char* word;
        const tk::BoolVar& var;
    };
    const Box boxes[] = {{fishing_tab_.frame, "ตกปลา", fishing},
                         {food_tab_.frame, "อาหาร/น้ำ", food},
                         {skill_tab_.frame, "สกิลอัตโนมัติ", skill}};
    for (const Box& b : boxes) {
        // A tab without a frame gets no box, but its variable keeps the stored value and save()
        // writes it back unchanged.
        if (!b.parent) continue;
        const auto before = first_packed_child(b.parent);
        // Kept as a member because dropping a Command unregisters its callback, and a click would
        // then do nothing.
        commands_.push_back(in.command([this] { save(); }, "overlay settings"));
        tk::Widget box = b.parent.make("ttk::checkbutton", "",
                                       {"-text", std::string("แสดงสถานะ") + b.word + "บนจอเกม", "-variable",
                                        b.var.name(), "-command", commands_.back().script()});
        if (before)
            box.pack({"-before", *before, "-anchor", "w", "-padx", 16});
        else
            box.pack({"-anchor", "w", "-padx", 16});
    }

    // The labels are only made here; refresh() packs each one when its row first shows. The wrap
    // length of 390 keeps the text inside the 400 wide window.
    window_ = std::make_unique<OverlayWindow>(host_.root, host_.os, [this](const tk::Widget& top) {
        for (int i = 0; i < 3; ++i)
            labels_.push_back(top.make("label", "",
                                       {"-background", KEY_COLOR, "-foreground", "white", "-font",
                                        tk::Obj::list({"Segoe UI", 11, "bold"}), "-anchor", "e", "-justify", "right",
                                        "-wraplength", 390}));
    });
    timer_ = in.after(REFRESH_MS, [this] { tick(); });
}

void StatusOverlay::tick() {
    if (closed_) return;
    try {
        refresh();
    } catch (const std::exception&) {
        // Nothing to tell: the next refresh tries again from the start. A failing hide leaves
        // this callback with its error, and the refresh ends there.
        window_->hide();
    }
    timer_ = host_.root.interp().after(REFRESH_MS, [this] { tick(); });
}

void StatusOverlay::refresh() {
    platform::Platform& os = host_.os;
    const platform::WindowId foreground = os.foreground_window();
    const FeatureState fish = fishing_tab_.state();
    // An unset reader counts as a feature the program lacks, the same as a reader that returns
    // none. Fishing's reader is called untested and so has to be set.
    const std::optional<FeatureState> food_state = food_tab_.state ? food_tab_.state() : std::nullopt;
    const std::optional<FeatureState> skill_state = skill_tab_.state ? skill_tab_.state() : std::nullopt;

    const LineChoice on{fishing.get(), food.get(), skill.get()};
    // A ticked line counts only when its feature exists; otherwise the window could show without a
    // single row.
    const bool any = on.fishing || (food_state && on.food) || (skill_state && on.skill);
    auto is_target = [&](const std::optional<FeatureState>& s) { return s && s->target == foreground; };
    // The target of any feature will do, even one whose own line is switched off.
    const bool targeted = fish.target == foreground || is_target(food_state) || is_target(skill_state);
    // NO_WINDOW is tested by itself because a target holding that same value would match it. The
    // test also comes before window_minimised, which is then not asked about it.
    if (!any || !targeted || foreground == platform::NO_WINDOW || os.window_minimised(foreground)) {
        window_->hide();
        return;
    }

    const std::vector<Row> rows = status_rows(on, fish, food_state, skill_state);
    // Only what changed is set: every change redraws the label, and on X11 the window's copy.
    for (std::size_t i = 0; i < rows.size() && i < labels_.size(); ++i) {
        const tk::Widget& label = labels_[i];
        // Belongs to the label, not the feature: without a food row, the skill row uses label 1.
        std::optional<Look>& drawn = drawn_[i];
        if (rows[i].enabled) {
            Look look{row_text(rows[i]), row_color(rows[i])};
            // An unpacked label has no look stored, so it compares unequal and gets its text
            // before it is packed.
            if (drawn != look) label.configure({"-text", look.first, "-foreground", look.second});
            // A label already packed keeps its place in the stack; a new one goes below.
            if (!drawn) label.pack({"-fill", "x", "-pady", 4});
            drawn = std::move(look);
        } else if (drawn) {
            label.pack_forget();
            drawn.reset();
        }
    }
    const platform::Rect client = game_window::client_rect(os, foreground, host_.dpi_aware);
    // Tk works out layout in idle calls; without this the height read next could still be that of
    // the old texts.
    host_.root.interp().update_idletasks();
    const int height = window_->window().winfo_int("reqheight");
    window_->place(clear_of(window_place(client, height), client, read_areas(client, food_state, skill_state)));
}

std::vector<platform::Rect> StatusOverlay::read_areas(const platform::Rect& client,
                                                     const std::optional<FeatureState>& food_state,
                                                     const std::optional<FeatureState>& skill_state) const {
    // clear_of gives the first area the most weight, so when fishing adds none, whatever comes
    // next takes that role.
    std::vector<platform::Rect> out;
    if (fishing_tab_.grabbed) {
        try {
            out.push_back(fishing_tab_.grabbed(client));
        } catch (const std::exception&) {
            // No usable capture area: nothing of fishing's to keep clear of.
        }
    }
    // Unlike fishing's grab, an error here is not caught: it reaches tick(), which hides the
    // window.
    if (food_state && food_tab_.rail_probe) out.push_back(food_tab_.rail_probe(client));
    // The features round an area's edges each their own way: a pixel more on every side.
    auto add = [&](const std::function<core::AreaMap()>& areas) {
        // An area at left 100, 50 wide, goes in at left 99, 52 wide; one without a rectangle is
        // left out.
        if (!areas) return;
        for (const auto& [name, area] : areas())
            if (const auto r = game_window::area_rect(client, area))
                out.push_back({r->left - 1, r->top - 1, r->width + 2, r->height + 2});
    };
    if (food_state) add(food_tab_.rois);
    if (skill_state) {
        add(skill_tab_.rois);
        add(skill_tab_.ctrl_rois);
    }
    return out;
}

void StatusOverlay::save() {
    core::write_file_atomic(path_, choice_text({fishing.get(), food.get(), skill.get()}));
}

void StatusOverlay::close() {
    // The flag and the cancelled timer come before the window's end, so that no later tick works
    // on a destroyed window.
    closed_ = true;
    timer_.cancel();
    window_->destroy();
}

}  // namespace status_overlay
