#pragma once
// The golden "CTRL สลับโหมด" header of the turret/totem summon panel: finding it in a crop,
// remembering its size, and telling whether it is on screen again. Pure functions over RGB
// crops (cv::Mat CV_8UC3; a fourth channel is ignored); no state between calls.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/json_text.h"

namespace skill_summon {

enum class SummonKind { Turret, Totem };

inline constexpr std::string_view KIND_TURRET = "turret";
inline constexpr std::string_view KIND_TOTEM = "totem";
inline constexpr std::array<SummonKind, 2> KINDS = {SummonKind::Turret, SummonKind::Totem};

// The stored value of a kind ("turret", "totem") and its Thai name.
constexpr std::string_view kind_value(SummonKind k) {
    return k == SummonKind::Turret ? KIND_TURRET : KIND_TOTEM;
}
constexpr std::string_view kind_text(SummonKind k) {
    return k == SummonKind::Turret ? "ป้อม" : "โทเทม";
}
std::optional<SummonKind> kind_from_value(std::string_view value);

// Each kind's three modes; a mode's position is the number of Ctrl presses it needs.
inline constexpr std::array<std::string_view, 3> TURRET_MODES = {"กวาดล้าง", "สเถียร", "สไนเปอร์"};
inline constexpr std::array<std::string_view, 3> TOTEM_MODES = {"ฮีล", "แทงค์", "โจมตี"};
constexpr const std::array<std::string_view, 3>& modes(SummonKind k) {
    return k == SummonKind::Turret ? TURRET_MODES : TOTEM_MODES;
}

inline constexpr int MAX_PRESSES = static_cast<int>(TURRET_MODES.size()) - 1;
inline constexpr double SIZE_TOLERANCE = 0.25;
inline constexpr double MIN_FILL = 0.8;
inline constexpr int APPEAR_READS = 2;
inline constexpr double GONE_AFTER = 1.5;

// (Ctrl presses, mode name) of a kind, in mode order.
std::vector<std::pair<int, std::string_view>> mode_choices(SummonKind kind);

// Width and height in pixels of a gold pill.
struct HeaderSize {
    int pw;
    int ph;
    friend bool operator==(const HeaderSize&, const HeaderSize&) = default;
};

// The remembered header: its size as fractions of the summon-panel crop.
struct HeaderRef {
    double w;
    double h;
    friend bool operator==(const HeaderRef&, const HeaderRef&) = default;
};

// Usable when 0 < w <= 1 and 0 < h <= 1.
bool valid_ref(const HeaderRef& ref);
// A stored value: an object whose "w" and "h" are numbers or numeric texts in range.
bool valid_ref(const core::Json& ref);
// The stored value rebuilt with its two members only, or none when valid_ref refuses it.
std::optional<HeaderRef> ref_from_json(const core::Json& ref);
// {"w": w, "h": h}.
core::Json to_json(const HeaderRef& ref);

// CV_8UC1 of the crop's size, 1 where the pixel is gold (hue 32..58 degrees, saturation
// >= 140, value >= 190), else 0. An empty crop gives an empty mask.
cv::Mat gold_mask(const cv::Mat& image);

// The biggest solid gold pill in the crop, or none.
std::optional<HeaderSize> find_header(const cv::Mat& image);

// The pill's size as fractions of the crop, each rounded to 4 places; none without a pill.
std::optional<HeaderRef> header_ref(const cv::Mat& image);

struct HeaderReading {
    std::optional<bool> present;  // none: no picture or no usable reference
    double score;                 // 0..1
};

// Whether the remembered header shows in the crop: present when its size lies within
// SIZE_TOLERANCE of the reference.
HeaderReading header_present(const std::optional<cv::Mat>& image,
                             const std::optional<HeaderRef>& ref);

}  // namespace skill_summon
