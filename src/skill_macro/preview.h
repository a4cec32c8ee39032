#pragma once
// What the tab shows of one skill-bar reading: a text per slot for the slot table, one summary
// line, and a picture of the rows read with every tile framed and labelled in its state's
// colour. Pure functions; the tab calls them on the GUI thread.
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

#include "skill_core/classify.h"
#include "skill_core/vocabulary.h"
#include "skill_macro/capture.h"
#include "skill_macro/constants.h"

namespace skill_macro {

inline constexpr const char* ZERO_MARK = " 0.0";
inline constexpr const char* SUMMARY_ALL_EMPTY = "ไม่พบสกิลในแถบ (ว่างทุกช่อง)";
// The preview's background, the gap between two rows and the factor it is shown at.
inline constexpr std::string_view PREVIEW_BACKGROUND = "#101418";
inline constexpr int PREVIEW_GAP = 4;
inline constexpr double PREVIEW_SCALE = 1.3;

// "#rrggbb" as an RGB pixel value (a cv::Scalar in R, G, B order).
cv::Scalar rgb_of(std::string_view hex);

// A ready tile whose cooldown number reads a stuck "0.0".
bool zero_marked(const skill_core::TileReading& r);

// The slot table's text: the state's Thai text, plus " 0.0" for a zero-marked tile.
std::string slot_text_of(const skill_core::TileReading& r);
// The label on the picture: slot, blank, short code, plus " 0.0" for a zero-marked tile.
std::string tile_label(skill_core::Slot slot, const skill_core::TileReading& r);
// Every non-empty tile as "slot: state text", joined by " | "; SUMMARY_ALL_EMPTY when none.
std::string reading_summary(const Captured& captured);

// The rows stacked top to bottom, PREVIEW_GAP apart on the background, each tile outlined
// (a 2-pixel ring inside its square) and labelled. Draws on copies: `captured` stays as it was.
cv::Mat render(const Captured& captured);

// The size a picture is shown at: each side times PREVIEW_SCALE, ties to even.
cv::Size shown_size(cv::Size picture);
// The picture at shown_size, nearest neighbour.
cv::Mat shown_picture(const cv::Mat& picture);

}  // namespace skill_macro
