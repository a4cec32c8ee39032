#pragma once
// Reading the dark letter inside one prompt badge against the built-in W/E/R pictures.
// Pure; PATTERNS is fixed at load, so everything here is safe on any thread.
#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace key_prompts {

inline constexpr int GLYPH = 24;

// A 24 x 24 one-bit picture, row-major, bit r * 24 + c.
struct Glyph {
    std::array<std::uint64_t, 9> bits{};

    bool at(int r, int c) const { return (bits[index(r, c) / 64] >> (index(r, c) % 64)) & 1U; }
    void set(int r, int c) { bits[index(r, c) / 64] |= std::uint64_t{1} << (index(r, c) % 64); }

private:
    static int index(int r, int c) { return r * GLYPH + c; }
};

struct Pattern {
    std::string_view label;  // "R", "W" or "E"
    Glyph glyph;
};

// The letter pictures, decoded once at load: "R", "W", "E".
extern const std::array<Pattern, 3> PATTERNS;

// Set-1 scan code of the key each letter asks for.
struct Scan {
    std::string_view label;
    int scan;
};
inline constexpr std::array<Scan, 3> SCANS{{{"W", 17}, {"E", 18}, {"R", 19}}};

// What the reader saw in one detect_prompt call, for problem reports. detect_prompt resets it;
// match_glyph keeps the best template match seen (scores rounded to 4 places).
struct Diagnostic {
    int candidate_count = 0;
    double best_score = 0.0;
    double margin = 0.0;  // best score minus the runner-up's
    std::optional<std::string> best_label;
    bool operator==(const Diagnostic&) const = default;
};

// The letter of the badge centred at (cx, cy) with `radius` in `image` (CV_8UC3 RGB), or none
// when the reading window leaves the picture or the reading is not certain. Every pixel limit
// is multiplied by `scale` (rail width / 1144). Updates `diagnostic` when given. Used by
// detect_prompt.
std::optional<std::string> match_glyph(const cv::Mat& image, double cx, double cy, double radius,
                                       double scale, Diagnostic* diagnostic = nullptr);

// Enclosed holes of a letter picture (CV_8UC1, non-zero = letter): background regions of at
// least 2 pixels, 4-connected, that do not reach the edge. Throws std::invalid_argument for
// another type.
int glyph_holes(const cv::Mat& mask);

}  // namespace key_prompts
