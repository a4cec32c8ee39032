/*
 * Keeps a label's wrap length and a container's grid in step with the window's width. Both layouts
 * work alike: a <Configure> handler only schedules a one-shot timer, and the timer's callback
 * compares the new width with what is in place before it touches any widget. Fluid acts on its
 * label's parent, Responsive on the container's top-level window. Their callbacks capture the
 * object's own address, so the objects live on the heap behind a handle and must not be moved or
 * copied.
 */
#include "app_theme/width_layout.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace app_theme {
namespace {

constexpr int WRAP_MS = 60;
constexpr int ARRANGE_MS = 180;
constexpr int WRAP_SLACK = 8;

class Fluid final : public WidthLayout {
public:
    Fluid(const tk::Widget& label, int margin, int least) : label_(label), margin_(margin), least_(least) {
        const tk::Widget parent(label.interp(), label.winfo("parent").str());
        changed_ = parent.bind("<Configure>", [this](const tk::Event& e) { changed(e); }, tk::Binding::Add);
    }

private:
    void changed(const tk::Event& e) {
        // Stored for each event even while a timer is pending, so apply() works with the latest
        // width and not the one that started the wait.
        width_ = e.width;
        if (!job_.pending()) job_ = label_.interp().after(WRAP_MS, [this] { apply(); });
    }

    void apply() {
        if (!label_.exists()) return;  // destroyed while the re-wrap was due
        // With margin 40 and least 260, a width of 500 gives 460, while 280 would give 240 and is
        // raised to 260.
        const int wanted = std::max(least_, width_ - margin_);
        const std::string text = label_.cget("-wraplength").str();
        const int current = text.empty() ? 0 : tk::Obj(text).to_int();
        // A new wrap length can change the label's requested size and so bring on another
        // <Configure>; the slack stops small differences from feeding that loop. A current 455
        // against a wanted 460 is left alone.
        if (std::abs(current - wanted) > WRAP_SLACK) label_.configure({"-wraplength", wanted});
    }

    tk::Widget label_;
    int margin_;
    int least_;
    int width_ = 0;
    tk::Timer job_;
    tk::Command changed_;
};

class Responsive final : public WidthLayout {
public:
    Responsive(const tk::Widget& container, std::vector<Placement> wide, std::vector<Placement> narrow,
               int breakpoint, std::vector<ColumnOptions> wide_cols, std::vector<ColumnOptions> narrow_cols)
        : container_(container),
          top_(container.interp(), container.winfo("toplevel").str()),
          wide_(std::move(wide)),
          narrow_(std::move(narrow)),
          breakpoint_(breakpoint),
          wide_cols_(std::move(wide_cols)),
          narrow_cols_(std::move(narrow_cols)) {
        resized_ = top_.bind("<Configure>", [this](const tk::Event& e) { resized(e); }, tk::Binding::Add);
        first_ = container_.interp().after_idle([this] { arrange(); });
    }

private:
    void resized(const tk::Event& e) {
        // A top-level's binding also sees the <Configure> of every widget inside it.
        if (e.widget != top_.path()) return;
        // Replacing the handle restarts the wait, unlike Fluid: the grid is rebuilt once the
        // dragging pauses, not during it.
        job_ = container_.interp().after(ARRANGE_MS, [this] { arrange(); });
    }

    void arrange() {
        if (!container_.exists()) return;  // destroyed while the re-grid was due
        const int width = top_.winfo_int("width");
        // Tk reports a width of 1 for a window it has not laid out. Returning before mode_ is set
        // lets a later size change do the first arrangement.
        if (width <= 1) return;  // not laid out yet
        const bool wide = width >= breakpoint_;
        // An empty mode_ equals neither true nor false, so the first arrangement goes through.
        // With a breakpoint of 1000, going from 1200 to 1100 stops here and 999 switches to
        // narrow.
        if (mode_ == wide) return;
        mode_ = wide;
        tk::Interp& in = container_.interp();
        // Tk changes just the options named, so a weight from the other arrangement stays on a
        // column unless this list sets it again.
        for (const ColumnOptions& col : wide ? wide_cols_ : narrow_cols_) {
            std::vector<tk::Obj> argv{"grid", "columnconfigure", container_.path(), col.column};
            argv.insert(argv.end(), col.options.begin(), col.options.end());
            in.call(argv);
        }
        // Widgets missing from the chosen list are not forgotten and keep their place.
        for (const Placement& p : wide ? wide_ : narrow_) {
            p.widget.grid_forget();
            std::vector<tk::Obj> argv{"grid", p.widget.path()};
            argv.insert(argv.end(), p.grid.begin(), p.grid.end());
            in.call(argv);
        }
    }

    tk::Widget container_;
    tk::Widget top_;
    std::vector<Placement> wide_;
    std::vector<Placement> narrow_;
    int breakpoint_;
    std::vector<ColumnOptions> wide_cols_;
    std::vector<ColumnOptions> narrow_cols_;
    std::optional<bool> mode_;  // none before the first arrangement; true for wide
    tk::Timer job_;
    tk::Timer first_;
    tk::Command resized_;
};

}  // namespace

WidthLayoutHandle fluid(const tk::Widget& label, int margin, int least) {
    return std::make_unique<Fluid>(label, margin, least);
}

WidthLayoutHandle responsive(const tk::Widget& container, std::vector<Placement> wide, std::vector<Placement> narrow,
                             int breakpoint, std::vector<ColumnOptions> wide_cols,
                             std::vector<ColumnOptions> narrow_cols) {
    return std::make_unique<Responsive>(container, std::move(wide), std::move(narrow), breakpoint,
                                        std::move(wide_cols), std::move(narrow_cols));
}

}  // namespace app_theme
