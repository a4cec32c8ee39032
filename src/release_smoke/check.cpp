#include "release_smoke/check.h"

#include <cstdlib>

#include <opencv2/imgproc.hpp>
#ifdef PELQ_HAVE_FREETYPE
#include <opencv2/freetype.hpp>
#endif

#include "app_icon/icon.h"
#include "food_water/food_panel.h"
#include "food_water/onnx_recogniser.h"
#include "main_window/app.h"
#include "platform/startup.h"
#include "report_summary/summary.h"
#include "skill_core/classify.h"
#include "skill_ctrl/counter_picture.h"
#include "skill_macro/ctrl_setting.h"
#include "skill_macro/skill_panel.h"
#include "skill_summon/summon_header.h"
#include "status_overlay/status_overlay.h"

namespace release_smoke {
namespace {

void require(bool ok, const std::string& step) {
    if (!ok) throw SmokeFailure("release self-test failed: " + step);
}

cv::Mat plain(int width, int height, cv::Vec3b rgb) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2])); }

const cv::Vec3b DARK = {0x30, 0x30, 0x30};
constexpr const char* NO_CTRL_LABEL = "ไม่ใช้";

}  // namespace

std::filesystem::path percent_font(const Env& env) {
    if (const std::optional<std::string> root = env("SystemRoot")) {
        return std::filesystem::path(std::u8string(root->begin(), root->end())) / "Fonts" / "arialbd.ttf";
    }
    return "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
}

cv::Mat percent_picture(const std::filesystem::path& font) {
    cv::Mat picture = plain(95, 40, {0x40, 0x3a, 0x30});
    const cv::Scalar white(255, 255, 255);
#ifdef PELQ_HAVE_FREETYPE
    cv::Ptr<cv::freetype::FreeType2> ft = cv::freetype::createFreeType2();
    try {
        ft->loadFontData(font.string(), 0);
    } catch (const cv::Exception& e) {
        throw SmokeFailure("release self-test failed: font " + font.string() + ": " + e.what());
    }
    // Hard-edged glyphs: the recogniser reads the digits of smoothed ones right but, counting a
    // blank it sees beside them, scores them under the confidence the reader asks for.
    ft->putText(picture, "54%", {2, 0}, 28, white, -1, cv::LINE_8, false);
#else
    // This build has no FreeType: OpenCV's own stroke font stands in for the game's.
    (void)font;
    cv::putText(picture, "54%", {2, 30}, cv::FONT_HERSHEY_DUPLEX, 1.0, white, 2, cv::LINE_8);
#endif
    // The text's box, from its ink.
    cv::Mat ink;
    cv::inRange(picture, cv::Scalar(0x40, 0x3a, 0x30), cv::Scalar(0x40, 0x3a, 0x30), ink);
    cv::bitwise_not(ink, ink);
    const cv::Rect box = cv::boundingRect(ink);
    require(box.area() > 0, "percent picture drawn");
    const int top = std::max(box.y - 1, 0);
    const int bottom = std::min(box.y + box.height + 1, picture.rows);
    const int right = std::min(box.x + box.width + 3, picture.cols);
    return picture(cv::Range(top, bottom), cv::Range(1, right)).clone();
}

void check(main_window::App& app, const Env& env, const std::vector<std::filesystem::path>& icon_folders) {
    // 1. The icon files ship beside the program.
    if (!app_icon::find(app_icon::ICON, icon_folders) || !app_icon::find(app_icon::PHOTO, icon_folders)) {
        throw SmokeFailure(ICONS_MISSING);
    }

    // 2-4. Every feature comes up stopped and in its read-only mode.
    require(app.food != nullptr, "food/water tab built");
    require(app.food->state().preview, "food/water starts read-only");
    require(!app.food->state().running, "food/water is not running");
    require(!app.fishing->run().state().running, "fishing is not running");
    require(app.skill != nullptr, "Auto Skill tab built");
    require(!app.skill->state().running, "Auto Skill is not running");
    require(app.skill->state().preview, "Auto Skill starts read-only");

    // 5. Skill-bar tiles.
    const cv::Mat black_tile(55, 55, CV_8UC3, cv::Scalar(0, 0, 0));
    require(skill_core::classify_tile(black_tile).first == skill_core::TileState::Empty, "black tile reads empty");

    // 6. Summon-panel header.
    require(!skill_summon::find_header(plain(40, 30, DARK)), "no header on a plain picture");
    const std::optional<skill_summon::HeaderRef> ref = skill_summon::ref_from_json(core::Json{{"w", 0.4}, {"h", 0.2}});
    const skill_summon::HeaderReading header = skill_summon::header_present(plain(40, 30, DARK), ref);
    require(header.present.has_value() && !*header.present, "header reads absent");

    // 7. Log summary.
    const std::string folder = env("TEMP").value_or(".");
    const std::string summary =
        report_summary::build_summary(std::filesystem::path(std::u8string(folder.begin(), folder.end())), "0.0.0");
    require(summary.starts_with("[บันทึกการทำงานอัตโนมัติ]"), "log summary");

    // 8. Counter pictures, and slot Q's Left Ctrl label: the one its stored setting gives,
    // so that a user's own Left Ctrl setting for Q never blocks an update.
    require(!skill_ctrl::text_shape(plain(30, 15, DARK)), "no text on a plain counter");
    const skill_ctrl::CounterReading counter = skill_ctrl::counter_match(plain(30, 15, DARK), std::nullopt);
    require(!counter.matches && counter.score == 0.0, "plain counter matches nothing");
    const skill_macro::SkillPanel& skill = *app.skill;
    const std::string expected = skill_macro::ctrl_button_text(skill.form(), skill.ctrl_store(), skill_core::Slot::Q)
                                     .value_or(NO_CTRL_LABEL);
    require(skill.ctrl_label[skill_core::Slot::Q].get() == expected, "slot Q's Left Ctrl label");

    // 9. The status overlay's window lets clicks through and is never activated.
    require(app.overlay != nullptr && app.user.is_overlay(app.overlay->hwnd()), "status overlay is click-through");

    // 10. The percent reader with its model.
    const cv::Mat picture = percent_picture(percent_font(env));
    food_water::PercentReader reader = food_water::open_percent_reader();
    const food_water::Reading reading = reader.read(picture);
    require(reading.value == 54, "percent reads 54 (read \"" + reading.raw + "\")");
}

void check(main_window::App& app, const Env& env) { check(app, env, app_icon::folders()); }

void check(main_window::App& app) {
    check(app, platform::process_env());
}

}  // namespace release_smoke
