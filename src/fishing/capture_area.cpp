/*
 * Turns the reported client rectangle into physical pixels, places the rail strip inside it and
 * extends that strip upwards into the box of one grab. The strip functions do no scaling or client
 * size check of their own, so they rely on a rectangle already measured.
 */
#include "fishing/capture_area.h"

#include "core/rounding.h"
#include "core/user_error.h"
#include "fishing/rail.h"

namespace fishing {

ClientMeasure measure_client(const std::optional<platform::Rect>& reported, bool dpi_aware,
                             std::optional<int> dpi) {
    if (!reported) throw core::UserError(WINDOW_UNREADABLE);
    const platform::Rect& r = *reported;
    // A minimised window reports an empty client area and ends here.
    if (r.width < MIN_CLIENT_WIDTH || r.height < MIN_CLIENT_HEIGHT) throw core::UserError(WINDOW_TOO_SMALL);
    ClientMeasure m;
    // At 144 DPI the scale is 1.5, so a reported left of 100 becomes 150 and a width of 800
    // becomes 1200.
    if (!dpi_aware && dpi && *dpi > 0) m.scale = *dpi / 96.0;
    m.client_width = r.width;
    m.client_height = r.height;
    m.window_abs = {core::round_int(r.left * m.scale), core::round_int(r.top * m.scale),
                    core::round_int(r.width * m.scale), core::round_int(r.height * m.scale)};
    return m;
}

platform::Rect standard_strip(const platform::Rect& client) {
    const Box b = default_roi(client.left, client.top, client.width, client.height);
    return {b.x, b.y, b.width, b.height};
}

platform::Rect strip_in(const platform::Rect& client, const std::optional<platform::Rect>& reacquired) {
    if (!reacquired) return standard_strip(client);
    // Only the origin is added: a stored left of 200 in a client at 150 gives 350, and the size
    // stays as found.
    return {client.left + reacquired->left, client.top + reacquired->top, reacquired->width, reacquired->height};
}

platform::Rect checked_area(const platform::Rect& area) {
    if (area.width < MIN_AREA_WIDTH || area.height < MIN_AREA_HEIGHT) throw core::UserError(AREA_TOO_SMALL);
    return area;
}

platform::Box grab_box(const platform::Rect& strip) {
    const int band = PROMPT_BANDS * strip.height;
    // Box takes edges, not sizes: a strip at top 500, 40 high, gives 380 to 540.
    return {strip.left, strip.top - band, strip.left + strip.width, strip.top + strip.height};
}

bool food_rail_probe(platform::Platform& os, const platform::Rect& client) {
    const platform::Rect r = standard_strip(client);
    return track_visible(os.grab({r.left, r.top, r.left + r.width, r.top + r.height}));
}

}  // namespace fishing
