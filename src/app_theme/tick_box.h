#pragma once
// The drawn tick box of check buttons: a rounded box that fills violet with a check mark
// when on. Drawn at four times the final size and scaled down with a Lanczos filter, so the
// edges come out smooth at 16 px.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "app_theme/palette.h"
#include "tk/photo.h"

namespace app_theme {

// "#rrggbb" as an opaque RGBA pixel. Throws std::invalid_argument for any other text.
cv::Vec4b rgba(std::string_view hex);

// One picture, RGBA, (size + gap) x size: the box in the left size x size square, the gap
// columns fully transparent so the label text keeps its distance.
cv::Mat draw_box(std::string_view fill, std::string_view edge, std::optional<std::string_view> tick,
                 int size = 16, int gap = 6);

// The six pictures of a palette, in this order.
enum TickPicture { OFF, ON, OFF_HOVER, ON_HOVER, OFF_DIS, ON_DIS };
std::array<cv::Mat, 6> tick_box_pictures(const Palette& c, int size = 16, int gap = 6);

// The six pictures as Tk photo images of `in`, in the order above. Throws what drawing or
// Tk throws.
std::vector<tk::Photo> check_images(tk::Interp& in, const Palette& c, int size = 16, int gap = 6);

// Scales an RGBA picture with a Lanczos-3 filter widened by the scale factor, on
// premultiplied alpha so transparent pixels lend no colour to the edges.
cv::Mat lanczos_resize(const cv::Mat& rgba, int width, int height);

}  // namespace app_theme
