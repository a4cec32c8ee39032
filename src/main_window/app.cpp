// The main window: construction in its fixed order, the senders and the release every feature
// shares, and the window commands.
#include "main_window/app.h"

#include <algorithm>
#include <exception>

#include "app_icon/icon.h"
#include "app_version/version.h"
#include "core/attempts.h"
#include "data_folder/crash_log.h"
#include "diagnostics/recorder.h"
#include "fishing/capture_area.h"
#include "food_water/food_panel.h"
#include "food_water/onnx_recogniser.h"
#include "main_window/overlay_views.h"
#include "platform/https.h"
#include "region_debug/region_debug.h"
#include "report_summary/summary.h"
#include "service_client/client.h"
#include "service_client/feedback_window.h"
#include "skill_macro/skill_panel.h"
#include "status_overlay/status_overlay.h"
#include "updater/update_window.h"

#include <opencv2/core/utility.hpp>

namespace main_window {
namespace {

using app_version::VERSION;

std::string version_text(const char* prefix) { return std::string(prefix) + VERSION; }

// The food/water tab's areas and item keys as the Auto Skill tab checks its own against them.
std::optional<skill_macro::FoodSide> food_side(const food_water::FoodPanel* food) {
    if (food == nullptr) return std::nullopt;
    skill_macro::FoodSide side;
    for (const auto& [kind, area] : food->rois.items()) side.rois.push_back(area);
    for (const tk::StringVar& key : food->keys) {
        // A key whose variable cannot be read is left out; the other still counts.
        try {
            side.keys.emplace_back(key.get());
        } catch (const std::exception&) {
            side.keys.emplace_back(std::nullopt);
        }
    }
    return side;
}

}  // namespace

std::pair<int, int> main_window_size(int screen_width, int screen_height) {
    return {std::min(1250, screen_width - 60), std::min(890, screen_height - 110)};
}

App::App(platform::Platform& os, tk::Interp& interp, tk::Dialogs& dialog_boxes, const core::Clock& time,
         std::filesystem::path folder, Options opts)
    : user(os),
      in(interp),
      dialogs(dialog_boxes),
      clock(time),
      data_dir(std::move(folder)),
      options(std::move(opts)) {
    // The pictures of every tick are small: OpenCV's worker pool costs more in wake-ups than
    // it saves, and would wake every core every 10 ms.
    cv::setNumThreads(0);
    // DPI awareness, before any window exists.
    dpi_ok = user.make_dpi_aware();
    build_window();

    // The picture recorder, before any key can be sent. Its worker uploads through the service
    // client; never on this thread.
    service = options.service;
    if (!service)
        service = std::make_shared<service_client::Client>(
            platform::system_https(), service_client::ORIGIN,
            [folder = data_dir] { return service_client::load_identity(folder); });
    recorder = std::make_shared<diagnostics::Recorder>(
        [client = service](const core::Json& report) { return client->send_diagnostic(report); }, clock);

    build_pages();
    build_fishing();
    build_food();
    // Its failure is the window's failure.
    build_skill();
    build_overlays();
    show_window();
}

App::~App() = default;

// The main window, hidden until it is complete, with the look and the header band.
void App::build_window() {
    if (options.root_path == ".") {
        root = tk::Widget::root(in);
    } else {
        in.call({"toplevel", options.root_path});
        root = tk::Widget(in, options.root_path);
    }
    in.call({"wm", "title", root.path(), APP_TITLE});
    in.call({"wm", "geometry", root.path(), "780x390"});
    app_icon::apply(root);
    in.call({"wm", "withdraw", root.path()});
}

// The look and the header band (any failure leaves the stock look), then the notebook, sized
// only once the window stops changing size, with its three pages.
void App::build_pages() {
    try {
        theme = std::make_unique<app_theme::Theme>(root, data_dir, user);
        theme->apply();
        theme->header(root, "Pelq Fishing",
                      version_text("รุ่น ") + " · F9 ตกปลา · F11 อาหาร/น้ำ · Ctrl+F9 สกิล · F10 รายงานภาพ");
    } catch (const std::exception&) {
        theme.reset();
    }
    holder = std::make_unique<app_theme::LazyBox>(root, user);
    holder->frame().pack({"-fill", "both", "-expand", 1});
    notebook = holder->hold(holder->frame().make("ttk::notebook", "tabs"));
    const char* titles[] = {FISH_TAB_TITLE, FOOD_TAB_TITLE, SKILL_TAB_TITLE};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = std::make_unique<app_theme::ScrollFrame>(notebook);
        notebook.call({"add", pages[i]->frame().path(), "-text", titles[i]});
    }
}

void App::build_fishing() {
    fishing = std::make_unique<fishing::FishingTab>(
        fishing::FishingHost{
            .root = root,
            .user = user,
            .dialogs = dialogs,
            .clock = clock,
            .dpi_ok = dpi_ok,
            .screen_size = {root.winfo_int("screenwidth"), root.winfo_int("screenheight")},
            .recorder = recorder,
            .updating = [this] { return updating; },
            .skill_blocks_fishing = [this] { return skill && skill->blocks_fishing(); },
            .food_blocks_fishing = [this] { return food && food->blocks_fishing(); },
            .skill_holds_ctrl = [this] { return skill && skill->holds_ctrl(); },
        },
        pages[0]->inner(), data_dir,
        fishing::TabWindow{
            .in_front = [this] { return fishing_in_front(); },
            .update = options.food_trial ? std::function<void()>() : [this] { update_app(); },
            .report_problem = [this] { report_problem(); },
            .report_log = [this] { report_log(); },
        });
}

void App::build_food() {
    food = std::make_shared<food_water::FoodPanel>(
        food_water::FoodHost{.root = root,
                             .user = user,
                             .clock = clock,
                             .dpi_ok = dpi_ok,
                             .fishing_active = [this] { return fishing->run().active(); },
                             .updating = [this] { return updating; },
                             .overlaps_skill = [this](const core::Area& a) { return skill && skill->overlaps(a); }},
        pages[1]->inner(), data_dir, [this](int scan, bool down) { item_key(scan, down); },
        [this](const platform::Rect& client) { return fishing::food_rail_probe(user, client); },
        [] { return food_water::open_percent_reader(); });
}

void App::build_skill() {
    skill = std::make_shared<skill_macro::SkillPanel>(
        skill_macro::SkillHost{.root = root,
                               .user = user,
                               .dialogs = dialogs,
                               .clock = clock,
                               .dpi_ok = dpi_ok,
                               .fishing_active = [this] { return fishing->run().active(); },
                               .food_holds_key = [this] { return food && food->held.has_value(); },
                               .food_side = [this] { return food_side(food.get()); }},
        pages[2]->inner(), data_dir, [this](int scan, bool down) { item_key(scan, down); },
        [this](bool down) { mouse_left(down); });
}

// The status overlay, then the debug frames; neither is guarded.
void App::build_overlays() {
    overlay = std::make_shared<status_overlay::StatusOverlay>(overlay_host(*this), fishing_view(*this),
                                                              food_view(*this), data_dir, skill_view(*this));
    region_debug = std::make_shared<::region_debug::RegionDebug>(overlay_host(*this), fishing_view(*this),
                                                                 food_view(*this), skill_view(*this));
}

// The final title and size, the look over what the tabs made, the window shown with its title
// bar matched, and the close button.
void App::show_window() {
    in.call({"wm", "title", root.path(), version_text("Pelq Fishing ")});
    const auto [w, h] = main_window_size(root.winfo_int("screenwidth"), root.winfo_int("screenheight"));
    in.call({"wm", "geometry", root.path(), std::to_string(w) + "x" + std::to_string(h)});
    in.call({"wm", "minsize", root.path(), 640, 420});
    if (theme) theme->apply();
    in.update_idletasks();
    in.call({"wm", "deiconify", root.path()});
    if (theme) theme->title_bar();
    user.mark_as_ours(user.toplevel_of(static_cast<std::uint64_t>(root.winfo("id").to_wide())));
    commands_.push_back(in.command([this] { close(); }, "close"));
    in.call({"wm", "protocol", root.path(), "WM_DELETE_WINDOW", commands_.back().script()});
}

bool App::fishing_in_front() const {
    if (!root || !notebook || !pages[0]) return true;
    if (in.call({"wm", "state", root.path()}).str() == "iconic") return false;
    return notebook.call({"select"}).str() == pages[0]->frame().path();
}

std::vector<feature::Feature*> App::features() const {
    std::vector<feature::Feature*> out;
    if (food) out.push_back(food.get());
    if (skill) out.push_back(skill.get());
    if (fishing) out.push_back(&fishing->run());
    return out;
}

// --- the senders the tabs are handed ---

void App::item_key(int scan, bool down) {
    if (!user.send_key(scan, down)) throw feature::InputRefused(feature::ITEM_KEY_REFUSED);
}

void App::mouse_left(bool down) {
    if (!user.send_left_button(down)) throw feature::InputRefused(feature::MOUSE_REFUSED);
}

void App::release() {
    core::Attempts releases;
    for (feature::Feature* f : features()) releases.attempt([f] { f->release_all(); });
    releases.rethrow_first();
}

// --- window commands ---

void App::report_problem() {
    fishing->run().stop();
    service_client::feedback_window(root, "", service_client::feedback_sender(service));
}

void App::report_log() {
    fishing->run().stop();
    const std::string summary = report_summary::build_summary(data_dir, VERSION);
    service_client::feedback_window(root, summary, service_client::feedback_sender(service));
}

void App::offer_crash_report() {
    try {
        const std::optional<std::string> found = data_folder::previous_abnormal(data_dir);
        if (!found || found->empty()) return;
        data_folder::crash_log("เสนอส่งบันทึก: " + data_folder::utf8_prefix(*found, 200));
        const bool yes = dialogs.ask_yes_no(root.path(), "โปรแกรมปิดผิดปกติเมื่อครั้งก่อน",
                                            "ครั้งที่แล้วโปรแกรมปิดโดยไม่ได้กดปิดเอง\n"
                                            "ต้องการเปิดหน้าต่างส่งสรุปบันทึกให้แอดมินไหม (ดูและแก้ข้อความได้ก่อนกดส่ง)");
        if (yes) report_log();
    } catch (const std::exception&) {
        // The offer is a courtesy: it never troubles the user with its own failure.
    }
}

void App::update_app() {
    // Each feature stops on its own: whatever one of them raises, none is left running. A key
    // that still will not go up keeps the update window shut: the refusal goes on to the error
    // handler.
    core::Attempts stops;
    for (feature::Feature* f : features()) stops.attempt([f] { f->stop(); });
    stops.rethrow_first();
    release();
    updating = true;
    try {
        if (options.update) {
            update_dialog = updater::update_window(in, root, *options.update, dialogs, options.on_switch);
            // A nested event loop: timers and hotkey polls go on while the dialog is open.
            in.run_until([this] { return update_dialog->done(); }, 1e9);
        }
    } catch (...) {
        updating = false;
        update_dialog.reset();
        throw;
    }
    updating = false;
    update_dialog.reset();
}

void App::close() {
    // Each step on its own: one part failing to close must not keep the keys held or the
    // window open. The first failure goes on to the error handler once all steps ran.
    core::Attempts steps;
    steps.attempt([] { data_folder::crash_log(CLOSE_LINE); });
    steps.attempt([this] {
        if (overlay) overlay->close();
    });
    steps.attempt([this] {
        if (region_debug) region_debug->close();
    });
    for (feature::Feature* f : features()) steps.attempt([f] { f->close(); });
    steps.attempt([this] {
        if (root.exists()) root.destroy();
    });
    closed_ = true;
    steps.rethrow_first();
}

}  // namespace main_window
