#pragma once
// Layouts that follow the window's width, deferred with one-shot timers so that dragging the
// window edge costs little.
//
//   keep_.push_back(app_theme::fluid(hint));                       // wraps to its parent
//   keep_.push_back(app_theme::responsive(body, wide, narrow, 1000, wide_cols, narrow_cols));
//
// Each call returns the handle that owns its bindings and timer: the layout follows the
// window for as long as the handle lives. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"

namespace app_theme {

// Owns the bindings and the timer of one fluid() or responsive() call.
class WidthLayout {
public:
    virtual ~WidthLayout() = default;
};
using WidthLayoutHandle = std::unique_ptr<WidthLayout>;

// Wraps `label` (any widget with -wraplength) to its parent's width less `margin`, at least
// `least` px: 60 ms after the first size change of a burst of its parent (not restarted),
// and only when the wrap length moves by more than 8 px. The parent's other <Configure>
// handlers stay.
WidthLayoutHandle fluid(const tk::Widget& label, int margin = 40, int least = 260);

// One widget's place in an arrangement: its exact grid options ("-row", 0, "-sticky", "w").
struct Placement {
    tk::Widget widget;
    std::vector<tk::Obj> grid;
};
// One grid column's options ("-weight", 1, "-uniform", "fish"), set in the given order.
struct ColumnOptions {
    int column;
    std::vector<tk::Obj> options;
};

// Two grid arrangements of `container`'s children: `wide` when its top-level window is at
// least `breakpoint` px wide, else `narrow`. Arranged once when Tk is next idle, then 180 ms
// after the last size change of the top-level window itself; re-gridded only when the side
// of the breakpoint changes. Each widget is grid-forgotten and gridded with its options
// alone, so options of the other arrangement do not carry over.
WidthLayoutHandle responsive(const tk::Widget& container, std::vector<Placement> wide, std::vector<Placement> narrow,
                             int breakpoint, std::vector<ColumnOptions> wide_cols = {},
                             std::vector<ColumnOptions> narrow_cols = {});

}  // namespace app_theme
