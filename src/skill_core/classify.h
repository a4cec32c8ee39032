#pragma once
// Tile states from pixels: one tile, or one whole skill-bar row cut into its square tiles.
// Pure functions; the program calls them on the window thread.
#include <span>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "skill_core/tile_features.h"
#include "skill_core/vocabulary.h"

namespace skill_core {

struct TileReading {
    TileState state;
    TileFeatures features;  // kept whole so callers can show why a tile read as it did
    TileBox box;            // the tile inside the row picture
};

// One reading per slot of the row, in the order of the labels given.
using GroupReading = std::vector<std::pair<Slot, TileReading>>;

// The state that a tile of `side` pixels with these features shows; the first rule that
// holds decides, and anything not clearly one state is UNKNOWN.
TileState tile_state(const TileFeatures& f, int side, bool zero_ready);

// The state of one tile picture (CV_8UC3, or CV_8UC4 whose fourth channel is ignored).
// `zero_ready`: a cooldown number stuck at exactly "0.0" counts as READY.
// Throws core::UserError "ภาพแถบสกิลไม่ถูกต้อง" for an empty tile or another pixel type.
std::pair<TileState, TileFeatures> classify_tile(const cv::Mat& tile, bool zero_ready = true);

// Cuts a row picture (8-bit, three or more channels, RGB first) into labels.size() square
// tiles and classifies each; tiles are views into the row, not copies.
// Throws core::UserError "ภาพแถบสกิลไม่ถูกต้อง" for a picture that is not 8-bit with at least
// three channels, and "กรอบแถบสกิลแคบเกินไป" for a row too small for its tiles.
GroupReading classify_group(const cv::Mat& image, std::span<const Slot> labels,
                            bool zero_ready = true);

}  // namespace skill_core
