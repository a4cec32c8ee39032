#pragma once
// Reads whether a tile's cooldown number is exactly "0.0": the game server sometimes leaves
// 0.0 on a skill that can already be used. Masks are single-channel 8-bit pictures indexed
// [row, column], any nonzero value is ink. Pure functions; any thread.
#include <opencv2/core.hpp>

namespace skill_core {

// True when the cooldown number on the tile reads exactly "0.0": two "0" rings with a dot
// between and nothing else. Two views of the digits are tried: the soft one (anti-aliased
// edges, closes broken rings) and the tight one (on small tiles the soft edges make the dot
// touch both zeros). `tight` and `soft` have the tile's size; `side` is the tile's side.
bool zero_cooldown(const cv::Mat& tight, const cv::Mat& soft, int side);

// True when `mask` holds exactly "0" "." "0" (two rings with a dot low between them) and
// nothing else.
bool zero_parts(const cv::Mat& mask, int side);

// glyph: mask cropped to one character. True for a "0" (a tall ring, one hole in the middle,
// symmetric top-bottom and left-right). 6, 9, 8, 4 fail on the hole count, hole position or
// symmetry.
bool looks_like_zero(const cv::Mat& glyph);

}  // namespace skill_core
