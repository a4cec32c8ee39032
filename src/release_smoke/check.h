#pragma once
// The release self-test run under --smoke-test: offline (no capture, no input), against the
// main window object as the start-up built it. Each step is one check; the first that fails
// throws SmokeFailure naming it, and the rest are not run. GUI thread.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "platform/startup.h"

namespace main_window { class App; }

namespace release_smoke {

class SmokeFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ICONS_MISSING = "program icon missing from release";

using Env = platform::Env;

// The font of the percent picture: SystemRoot/Fonts/arialbd.ttf; where SystemRoot is not set
// (not Windows), Liberation Sans Bold, the bold sans with Arial's metrics.
std::filesystem::path percent_font(const Env& env);

// "54%" in white, 28 px high, on a 95 x 40 picture of #403a30, cropped to the text with one
// pixel left, one above and below and three to the right, as the game shows its numbers.
// Throws SmokeFailure when the font cannot be loaded.
cv::Mat percent_picture(const std::filesystem::path& font);

// The icon files are looked for in icon_folders; without them, where app_icon::find looks.
void check(main_window::App& app, const Env& env, const std::vector<std::filesystem::path>& icon_folders);
void check(main_window::App& app, const Env& env);
void check(main_window::App& app);

}  // namespace release_smoke
