// The main window: construction in its fixed order, the capture-area picker, the senders and
// the release every feature shares, and the window commands. The fishing tab's widgets and
// what it shows of the run are in fishing_tab.cpp.
#include "bot/app.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <initializer_list>

#include "app_icon/icon.h"
#include "app_version/version.h"
#include "bot/game_input.h"
#include "core/attempts.h"
#include "bot/overlay_views.h"
#include "data_folder/crash_log.h"
#include "diagnostics/recorder.h"
#include "food_water/food_panel.h"
#include "food_water/onnx_recogniser.h"
#include "region_debug/region_debug.h"
#include "report_summary/summary.h"
#include "service_client/client.h"
#include "service_client/feedback_window.h"
#include "skill_macro/skill_panel.h"
#include "status_overlay/status_overlay.h"
#include "updater/update_window.h"

#include <opencv2/core/utility.hpp>

namespace bot {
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

struct App::Pick {
    tk::Widget overlay;
    tk::Widget canvas;
    std::optional<platform::Point> origin;        // press point on the screen
    std::optional<platform::Point> origin_local;  // the same point on the canvas
    std::optional<std::string> rect;              // the drag rectangle's canvas item
    std::vector<tk::Command> handlers;
    bool open = true;
};

App::App(platform::Platform& os, tk::Interp& interp, tk::Dialogs& dialog_boxes, const core::Clock& time,
         std::filesystem::path folder, Options opts)
    : user(os),
      in(interp),
      dialogs(dialog_boxes),
      clock(time),
      data_dir(std::move(folder)),
      options(std::move(opts)),
      lock_roi(interp, true),
      mode(interp, "Auto"),
      preview_only(interp, true),
      auto_start(interp, true),
      protect_quota(interp, true),
      diagnostic_consent(interp, false),
      character(interp, "ไม่ระบุ"),
      diagnostic_status(interp, CONSENT_OFF_START_TEXT),
      status(interp, FISH_HINT_TEXT) {
    // The pictures of every tick are small: OpenCV's worker pool costs more in wake-ups than
    // it saves, and would wake every core every 10 ms.
    cv::setNumThreads(0);

    // 1. DPI awareness, before any window exists.
    dpi_ok = user.make_dpi_aware();

    // 2-3. The main window, hidden until it is complete.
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

    // 4-5. The run state and the picture recorder, before any key can be sent. Its worker
    // uploads through the service client; never on this thread.
    service = options.service;
    if (!service)
        service = std::make_shared<service_client::Client>(
            platform::system_https(), service_client::ORIGIN,
            [folder = data_dir] { return service_client::load_identity(folder); });
    recorder = std::make_shared<diagnostics::Recorder>(
        [client = service](const core::Json& report) { return client->send_diagnostic(report); }, clock);

    // 6-7. The screen, and the standard rail strip of the whole screen as the first area.
    const int screen_w = root.winfo_int("screenwidth");
    const int screen_h = root.winfo_int("screenheight");
    const Box strip = default_roi(0, 0, screen_w, screen_h);
    for (int v : {strip.x, strip.y, strip.width, strip.height}) roi.emplace_back(in, std::to_string(v));

    // 9. The look and the header band; any failure leaves the stock look.
    try {
        theme = std::make_unique<app_theme::Theme>(root, data_dir, user);
        theme->apply();
        theme->header(root, "Pelq Fishing",
                      version_text("รุ่น ") + " · F9 ตกปลา · F11 อาหาร/น้ำ · Ctrl+F9 สกิล · F10 รายงานภาพ");
    } catch (const std::exception&) {
        theme.reset();
    }

    // 10. The notebook, sized only once the window stops changing size.
    holder = std::make_unique<app_theme::LazyBox>(root, user);
    holder->frame().pack({"-fill", "both", "-expand", 1});
    notebook = holder->hold(holder->frame().make("ttk::notebook", "tabs"));

    // 11. The three tab pages.
    const char* titles[] = {FISH_TAB_TITLE, FOOD_TAB_TITLE, SKILL_TAB_TITLE};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i] = std::make_unique<app_theme::ScrollFrame>(notebook);
        notebook.call({"add", pages[i]->frame().path(), "-text", titles[i]});
    }
    fish_page = pages[0]->frame();
    controls = pages[0]->inner();
    food_frame = pages[1]->inner();
    skill_frame = pages[2]->inner();

    // 12. The fishing tab, and the run it starts and shows.
    build_fishing_tab();
    fishing = std::make_unique<FishingRun>(
        FishingHost{root, user, clock, dpi_ok, {screen_w, screen_h}, [this] { return choices(); },
                    [this] { return updating; }, [this] { return skill && skill->blocks_fishing(); },
                    [this] { return food && food->blocks_fishing(); }, [this] { return skill && skill->holds_ctrl(); },
                    [this] { return preview_visible(); }, [this](const std::string& text) { status.set(text); },
                    [this](const std::string& text) { diagnostic_status.set(text); },
                    [this](const cv::Mat& picture) { show_preview(picture); },
                    [this](const platform::Rect& area) { show_area(area); }},
        data_dir, recorder, platform::Rect{strip.x, strip.y, strip.width, strip.height});

    // 13. The food/water tab.
    food = std::make_shared<food_water::FoodPanel>(
        food_water::FoodHost{root, user, clock, dpi_ok, [this] { return fishing->active(); },
                             [this] { return updating; },
                             [this](const core::Area& a) { return skill && skill->overlaps(a); }},
        food_frame, data_dir, [this](int scan, bool down) { item_key(scan, down); },
        [this](const platform::Rect& client) { return food_rail_probe(user, client); },
        [] { return food_water::open_percent_reader(); });

    // 14. The Auto Skill tab; its failure is the window's failure.
    skill = std::make_shared<skill_macro::SkillPanel>(
        skill_macro::SkillHost{.root = root,
                               .user = user,
                               .dialogs = dialogs,
                               .clock = clock,
                               .dpi_ok = dpi_ok,
                               .fishing_active = [this] { return fishing->active(); },
                               .food_holds_key = [this] { return food && food->held.has_value(); },
                               .food_side = [this] { return food_side(food.get()); }},
        skill_frame, data_dir, [this](int scan, bool down) { item_key(scan, down); },
        [this](bool down) { mouse_left(down); });

    // 15-16. The status overlay, then the debug frames; neither is guarded.
    overlay = std::make_shared<status_overlay::StatusOverlay>(overlay_host(*this), fishing_view(*this),
                                                              food_view(*this), data_dir, skill_view(*this));
    region_debug = std::make_shared<::region_debug::RegionDebug>(overlay_host(*this), fishing_view(*this),
                                                                 food_view(*this), skill_view(*this));

    // 17-18. Final title and size.
    in.call({"wm", "title", root.path(), version_text("Pelq Fishing ")});
    const auto [w, h] = main_window_size(root.winfo_int("screenwidth"), root.winfo_int("screenheight"));
    in.call({"wm", "geometry", root.path(), std::to_string(w) + "x" + std::to_string(h)});
    in.call({"wm", "minsize", root.path(), 640, 420});

    // 19-21. Style what the tabs made, show the window, match the title bar.
    if (theme) theme->apply();
    in.update_idletasks();
    in.call({"wm", "deiconify", root.path()});
    if (theme) theme->title_bar();
    user.mark_as_ours(user.toplevel_of(static_cast<std::uint64_t>(root.winfo("id").to_wide())));

    // 22. The close button.
    in.call({"wm", "protocol", root.path(), "WM_DELETE_WINDOW", keep(in.command([this] { close(); }, "close")).script()});
}

App::~App() = default;

tk::Command& App::keep(tk::Command c) {
    commands_.push_back(std::move(c));
    return commands_.back();
}

// --- the senders the tabs are handed ---

void App::item_key(int scan, bool down) {
    if (!user.send_key(scan, down)) throw InputRefused(ITEM_KEY_REFUSED);
}

void App::mouse_left(bool down) {
    if (!user.send_left_button(down)) throw InputRefused(MOUSE_REFUSED);
}

void App::release() {
    core::Attempts releases;
    for (feature::Feature* f : std::initializer_list<feature::Feature*>{skill.get(), fishing.get(), food.get()})
        if (f != nullptr) releases.attempt([f] { f->release_all(); });
    releases.rethrow_first();
}

// --- capture-area picker ---

void App::select() {
    if (lock_roi.get()) {
        fishing->say(ROI_LOCKED_TEXT);
        return;
    }
    fishing->stop();
    if (pick_ && pick_->open) end_pick();
    in.call({"wm", "withdraw", root.path()});

    // The previous pick's handlers are dropped only now: one of them was running when it
    // ended.
    pick_ = std::make_unique<Pick>();
    Pick& p = *pick_;
    p.overlay = root.make("toplevel", "");
    const std::string& top = p.overlay.path();
    // The window manager makes it full-screen; the geometry covers the screen where none does.
    in.call({"wm", "geometry", top,
             std::to_string(root.winfo_int("screenwidth")) + "x" + std::to_string(root.winfo_int("screenheight")) +
                 "+0+0"});
    in.call({"wm", "attributes", top, "-fullscreen", 1});
    in.call({"wm", "attributes", top, "-alpha", 0.35});
    in.call({"wm", "attributes", top, "-topmost", 1});
    p.canvas = p.overlay.make("canvas", "surface", {"-background", "black", "-cursor", "crosshair", "-highlightthickness", 0});
    p.canvas.pack({"-fill", "both", "-expand", 1});

    p.handlers.push_back(p.canvas.bind("<ButtonPress-1>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        q.origin = platform::Point{e.x_root, e.y_root};
        q.origin_local = platform::Point{e.x, e.y};
        // An earlier rectangle stays on the canvas until the overlay goes.
        q.rect = q.canvas.call({"create", "rectangle", e.x, e.y, e.x, e.y, "-outline", "cyan", "-width", 3}).str();
    }));
    p.handlers.push_back(p.canvas.bind("<B1-Motion>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        if (!q.origin || !q.rect) return;
        // Canvas coordinates throughout: the press point as the canvas saw it, the pointer now.
        q.canvas.call({"coords", *q.rect, q.origin_local->x, q.origin_local->y, e.x, e.y});
    }));
    p.handlers.push_back(p.canvas.bind("<ButtonRelease-1>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        if (q.origin) {
            const int x = q.origin->x, y = q.origin->y;
            fishing->set_area({std::min(x, e.x_root), std::min(y, e.y_root), std::abs(e.x_root - x),
                               std::abs(e.y_root - y)});
        }
        end_pick();
    }));
    p.handlers.push_back(p.overlay.bind("<Escape>", [this] { end_pick(); }));
    // A close request from the window manager cancels like Escape, so the main window returns.
    p.handlers.push_back(in.command([this] { end_pick(); }, "picker close"));
    in.call({"wm", "protocol", top, "WM_DELETE_WINDOW", p.handlers.back().script()});

    in.update_idletasks();
    user.mark_as_ours(user.toplevel_of(static_cast<std::uint64_t>(p.overlay.winfo("id").to_wide())));
    in.call({"focus", "-force", p.canvas.path()});
}

tk::Widget App::picker() const {
    if (pick_ && pick_->open && pick_->overlay.exists()) return pick_->overlay;
    return {};
}

void App::end_pick() {
    if (!pick_ || !pick_->open) return;
    pick_->open = false;
    if (pick_->overlay.exists()) pick_->overlay.destroy();
    if (root.exists()) in.call({"wm", "deiconify", root.path()});
}

// --- window commands ---

void App::set_diagnostic_consent() {
    if (diagnostic_consent.get()) {
        const bool yes = dialogs.ask_yes_no(
            root.path(), "ยินยอมส่งภาพเพื่อแก้ปัญหา",
            "จะเก็บภาพต่อเนื่องเฉพาะพื้นที่มินิเกมและด้านบนที่อ่านป้าย ซึ่งอาจมีฉากเกมหรือชื่อในบริเวณนั้น "
            "พร้อมการกดปุ่มของบอท ขนาดเกม DPI และตัวละครที่เลือก\n"
            "ส่งให้แอดมินเมื่อสงสัยว่าพลาดหรือกด F10 สูงสุด 6 รายงาน/ชั่วโมง เก็บบนเซิร์ฟเวอร์ไม่เกิน 14 วัน\n"
            "ปิดตัวเลือกเพื่อหยุดเก็บและยกเลิกรายงานที่ยังไม่ส่ง (ยกเลิกไฟล์ที่ส่งไปแล้วไม่ได้)\n"
            "ยินยอมหรือไม่?");
        if (!yes) diagnostic_consent.set(false);
    }
    if (recorder) recorder->consent(diagnostic_consent.get());
    diagnostic_status.set(diagnostic_consent.get() ? CONSENT_ON_TEXT : CONSENT_OFF_TEXT);
}

void App::report_problem() {
    fishing->stop();
    service_client::feedback_window(root, "", service_client::feedback_sender(service));
}

void App::report_log() {
    fishing->stop();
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
    // Each feature stops on its own: a key-up refused to one must not leave another running
    // with its keys held. The first refusal then goes on to the error handler.
    core::Attempts stops;
    stops.attempt([this] {
        if (food) food->stop();
    });
    stops.attempt([this] {
        if (skill) skill->stop();
    });
    stops.attempt([this] { fishing->stop(); });
    stops.rethrow_first();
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
    steps.attempt([this] {
        if (food) food->close();
    });
    steps.attempt([this] {
        if (skill) skill->close();
    });
    steps.attempt([this] { fishing->close(); });
    steps.attempt([this] {
        end_pick();
        if (root.exists()) root.destroy();
    });
    closed_ = true;
    steps.rethrow_first();
}

}  // namespace bot
