// The fishing tab: its widgets and commands, its full-screen area picker, the choices it
// hands the run and what it shows of it.
#include "fishing/fishing_tab.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "app_version/version.h"
#include "core/files.h"
#include "core/json_reader.h"
#include "diagnostics/recorder.h"
#include "fishing/capture_area.h"
#include "fishing/rail.h"
#include "game_window/drag_box.h"

namespace fishing {
namespace {

// Tk takes a two-number pad as the space before and after: left and right for -padx, top and
// bottom for -pady. So pad(0, 8) leaves 8 pixels after the widget and none before it.
tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }

}  // namespace

// Falls back to "Auto" at each step that fails: no file, text that does not parse, no "mode"
// entry, a value of another type, an unknown name. The caller can therefore put the result
// straight into the read-only mode box.
std::string stored_mode(const std::optional<std::string>& config_text) {
    if (!config_text) return "Auto";
    // A settings file is small; anything nested deeper than this is not ours.
    const auto parsed = core::parse_json_bounded(*config_text, 64);
    // Valid JSON that is no object (a list, a number, a string) holds no stored mode either.
    if (!parsed || !parsed->is_object()) return "Auto";
    const auto it = parsed->find("mode");
    // The type is tested before the value is read as text, so "mode": 3 or "mode": null counts as
    // no stored mode and raises nothing.
    if (it == parsed->end() || !it->is_string()) return "Auto";
    const std::string value = it->get<std::string>();
    // The comparison is exact: "auto" in lower case matches no "Auto" entry and ends at the
    // fallback below.
    for (const char* m : FISH_MODES)
        if (value == m) return value;
    return "Auto";
}

// The state of one area pick. It outlives its overlay: end_pick() only clears `open`, and the
// object stays until the next select() replaces it, because the handler that ends a pick is itself
// stored in here.
struct FishingTab::Pick {
    tk::Widget overlay;
    tk::Widget canvas;
    // Kept in screen pixels because the capture area is given in them; the drawing needs canvas
    // coordinates, hence the second point below.
    std::optional<platform::Point> origin;  // press point on the screen
    std::optional<platform::Point> press;   // the same point on the canvas, for the drawing
    // The item id the canvas returned at the press; the motion handler moves that item and does
    // nothing while there is none.
    std::optional<std::string> rect;        // the drag rectangle's canvas item
    std::vector<tk::Command> handlers;
    // Cleared by the first end_pick(), so a second one finds nothing to do.
    bool open = true;
};

// The order matters. The Tk variables come first since the widgets link to them by name, then the
// widgets, and the run last, because it takes this tab as its view and may read choices or show
// text from then on. The button commands reach run_ through `this` only when they are invoked, so
// they can be made before it exists.
FishingTab::FishingTab(FishingHost host, const tk::Widget& parent, std::filesystem::path data_dir, TabWindow window)
    : mode(parent.interp(), "Auto"),
      preview_only(parent.interp(), true),
      auto_start(parent.interp(), true),
      protect_quota(parent.interp(), true),
      lock_roi(parent.interp(), true),
      diagnostic_consent(parent.interp(), false),
      character(parent.interp(), "ไม่ระบุ"),
      diagnostic_status(parent.interp(), CONSENT_OFF_START_TEXT),
      status(parent.interp(), FISH_HINT_TEXT),
      host_(std::move(host)),
      data_dir_(std::move(data_dir)),
      window_(std::move(window)) {
    // The standard rail strip of the whole screen is the first area, until a round measures
    // the game window.
    const auto [screen_w, screen_h] = host_.screen_size;
    const platform::Rect first = standard_strip({0, 0, screen_w, screen_h});
    // The order left, top, width, height is relied on by the entry names in build_area_box() and
    // by the values in show_area().
    for (int v : {first.left, first.top, first.width, first.height}) roi.emplace_back(parent.interp(), std::to_string(v));
    build(parent);
    run_ = std::make_unique<FishingRun>(host_, *this, data_dir_, first);
}

// Defined here because Pick is complete only in this file, and the owning pointer needs the
// complete type to delete it.
FishingTab::~FishingTab() = default;

// Registers `fn` with the interpreter and returns the script to use as a widget's -command. The
// command object goes into commands_, so it lives as long as the tab and not just for the builder
// that asked for it.
tk::Obj FishingTab::command(std::function<void()> fn, const std::string& name) {
    commands_.push_back(host_.root.interp().command(std::move(fn), name));
    return commands_.back().script();
}

void FishingTab::build(const tk::Widget& parent) {
    tk::Interp& in = parent.interp();

    // The overlays' holder, then the body with the three boxes.
    options = parent.make("ttk::frame", "options", {"-padding", tk::Obj::list({0, 10, 0, 0})});
    options.pack({"-fill", "x"});
    tk::Widget body = parent.make("ttk::frame", "body", {"-padding", tk::Obj::list({16, 10, 16, 4})});
    body.pack({"-fill", "x"});
    // Equal weight and a shared uniform group keep both columns the same width, whatever their
    // boxes ask for.
    for (int c : {0, 1}) in.call({"grid", "columnconfigure", body.path(), c, "-weight", 1, "-uniform", "fish"});

    const tk::Widget play_box = build_start_box(body);
    const tk::Widget area = build_area_box(body);
    const tk::Widget report = build_report_box(body);

    // Two columns from 1000 pixels up, one below.
    using app_theme::ColumnOptions;
    using app_theme::Placement;
    // The start box fills the left column over both rows, with the area and report boxes stacked
    // on the right. The 8 pixels on each side of the middle make a gap of 16.
    std::vector<Placement> wide = {
        {play_box, {"-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "nsew", "-padx", pad(0, 8)}},
        {area, {"-row", 0, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0)}},
        {report, {"-row", 1, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0), "-pady", pad(12, 0)}},
    };
    std::vector<Placement> narrow = {
        {play_box, {"-row", 0, "-column", 0, "-sticky", "nsew"}},
        {area, {"-row", 1, "-column", 0, "-sticky", "nsew", "-pady", pad(12, 0)}},
        {report, {"-row", 2, "-column", 0, "-sticky", "nsew", "-pady", pad(12, 0)}},
    };
    std::vector<ColumnOptions> wide_cols = {{0, {"-weight", 1, "-uniform", "fish"}},
                                            {1, {"-weight", 1, "-uniform", "fish"}}};
    // The uniform group must be emptied here, not just the second weight set to 0: columns in one
    // group are sized in proportion to each other, and the single column should take the full
    // width.
    std::vector<ColumnOptions> narrow_cols = {{0, {"-weight", 1, "-uniform", ""}}, {1, {"-weight", 0, "-uniform", ""}}};
    layouts_.push_back(app_theme::responsive(body, std::move(wide), std::move(narrow), 1000, std::move(wide_cols),
                                             std::move(narrow_cols)));

    // Replaces the 820x450 set in build_start_box(); this is the size the window is left with once
    // the tab is built.
    in.call({"wm", "geometry", host_.root.path(), "860x580"});
    build_preview_box(parent);
}

tk::Widget FishingTab::build_start_box(const tk::Widget& body) {
    tk::Interp& in = body.interp();
    // One script serves the Stop button and the three ticks below, so changing a choice ends the
    // run and the next start reads the new one.
    const tk::Obj stop = command([this] { run_->stop(); }, "stop");
    tk::Widget play_box = body.make("ttk::labelframe", "play", {"-text", "เริ่มเล่น · F9 เริ่ม / หยุด"});
    play_box.grid({"-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "nsew", "-padx", pad(0, 8)});
    play_box.make("ttk::label", "title", {"-text", "F9 = เริ่ม / หยุดตกปลา", "-style", "Title.TLabel"})
        .pack({"-anchor", "w", "-pady", pad(0, 8)});
    tk::Widget row = play_box.make("ttk::frame", "row");
    row.pack({"-anchor", "w", "-pady", pad(0, 10)});
    row.make("ttk::button", "play",
             {"-text", "PLAY · เริ่มกด A / D / Space", "-style", "Accent.TButton", "-command",
              command([this] { play(); }, "play")})
        .pack({"-side", "left"});
    row.make("ttk::button", "preview",
             {"-text", "Preview · ดูภาพเท่านั้น", "-command", command([this] { preview(); }, "preview")})
        .pack({"-side", "left", "-padx", 6});
    row.make("ttk::button", "stop", {"-text", "Stop", "-command", stop}).pack({"-side", "left"});

    tk::Widget mode_row = play_box.make("ttk::frame", "mode_row");
    mode_row.pack({"-anchor", "w", "-pady", pad(0, 6)});
    mode_row.make("ttk::label", "label", {"-text", "โหมดตกปลา"}).pack({"-side", "left", "-padx", pad(0, 8)});
    tk::Widget mode_box = mode_row.make(
        "ttk::combobox", "mode_box",
        {"-values", tk::Obj::list({FISH_MODES[0], FISH_MODES[1], FISH_MODES[2]}), "-state", "readonly", "-width", 11,
         "-textvariable", mode.name()});
    mode_box.pack({"-side", "left"});
    // Tk sends this event when the user picks an entry, not when the variable is written. So the
    // mode.set() further down cannot reach run_, which does not exist yet at that point.
    commands_.push_back(mode_box.bind("<<ComboboxSelected>>", [this] { run_->stop(); }));

    play_box.make("ttk::label", "mode_hint",
                  {"-text", "Auto เลือกตามความกว้างแถบ · Advanced สำหรับแถบเล็ก / ปลาเร็ว", "-style", "Hint.TLabel"})
        .pack({"-anchor", "w", "-pady", pad(0, 8)});
    struct Tick {
        const char* name;
        const char* text;
        // A reference to the tab's own variable: the checkbutton links to it by its Tcl name, so
        // it must be the member and not a copy.
        const tk::BoolVar& var;
    };
    const Tick ticks[] = {
        {"preview_only", "ดูภาพอย่างเดียว ไม่กดปุ่ม (เอาติ๊กออกเพื่อเล่นจริง)", preview_only},
        {"auto_start", "Auto E: เริ่มรอบใหม่เอง · หยุดเมื่อเริ่มไม่ได้ 3 ครั้ง", auto_start},
        {"protect_quota", "รักษาโควต้า: เล่นทีละ 1 รอบแล้วหยุดให้ตรวจผล (แนะนำ)", protect_quota},
    };
    // Tk flips the variable before it invokes the command, so stop runs with the new choice
    // already in place. Setting the variable from code, as play() and preview() do, does not
    // invoke it.
    for (const Tick& t : ticks)
        play_box.make("ttk::checkbutton", t.name, {"-text", t.text, "-variable", t.var.name(), "-command", stop})
            .pack({"-anchor", "w", "-pady", 2});

    // The window's size while it is built (never seen), and the stored mode.
    in.call({"wm", "geometry", host_.root.path(), "820x450"});
    mode.set(stored_mode(core::read_file(data_dir_ / "config.json")));

    // With no update callback there is no button, and update_button keeps its initial value.
    if (window_.update) {
        update_button = play_box.make("ttk::button", "update",
                                      {"-text", std::string("ตรวจอัปเดต · ") + app_version::VERSION, "-command",
                                       command([this] { window_.update(); }, "update")});
        update_button.pack({"-anchor", "w", "-pady", pad(10, 0)});
    }
    return play_box;
}

// The four entries are read-only displays of roi: the constructor and show_area() write them, and
// the user changes the area only through the picker.
tk::Widget FishingTab::build_area_box(const tk::Widget& body) {
    const tk::Obj stop = command([this] { run_->stop(); }, "stop");
    tk::Widget area = body.make("ttk::labelframe", "area", {"-text", "พื้นที่รางปลา"});
    area.grid({"-row", 0, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0)});
    area.make("ttk::checkbutton", "lock",
              {"-text", "ใช้ตำแหน่งมาตรฐานตามขนาดหน้าต่างเกม (แนะนำ)", "-variable", lock_roi.name(), "-command",
               stop})
        .pack({"-anchor", "w", "-pady", pad(0, 6)});
    tk::Widget area_row = area.make("ttk::frame", "row");
    area_row.pack({"-anchor", "w"});
    const char* names[] = {"Left", "Top", "Width", "Height"};
    for (std::size_t i = 0; i < roi.size(); ++i) {
        std::string lower = names[i];
        // Tk refuses a widget name that begins with a capital. 'L' - 'A' + 'a' gives 'l', so
        // "Left" names the entry "left" and its label "left_label".
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        area_row.make("ttk::label", lower + "_label", {"-text", names[i], "-style", "Hint.TLabel"})
            .pack({"-side", "left", "-padx", pad(0, 3)});
        area_row.make("ttk::entry", lower, {"-width", 6, "-state", "readonly", "-textvariable", roi[i].name()})
            .pack({"-side", "left", "-padx", pad(0, 8)});
    }
    area_row.make("ttk::button", "select",
                  {"-text", "เลือกพื้นที่", "-command", command([this] { select(); }, "select")})
        .pack({"-side", "left"});
    return area;
}

tk::Widget FishingTab::build_report_box(const tk::Widget& body) {
    tk::Widget report = body.make("ttk::labelframe", "report", {"-text", "รายงานปัญหาให้แอดมิน · F10"});
    report.grid({"-row", 1, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0), "-pady", pad(12, 0)});
    // The handler finds the variable already flipped, and may flip it back when the question is
    // answered with no.
    report.make("ttk::checkbutton", "consent",
                {"-text", "ยินยอมส่งภาพบริเวณมินิเกมและป้าย พร้อมข้อมูลการตรวจจับ", "-variable", diagnostic_consent.name(),
                 "-command", command([this] { set_diagnostic_consent(); }, "consent")})
        .pack({"-anchor", "w"});
    tk::Widget report_row = report.make("ttk::frame", "report_row");
    report_row.pack({"-anchor", "w", "-pady", 6});
    report_row.make("ttk::label", "character_label", {"-text", "ตัวละคร (ไม่บังคับ)"}).pack({"-side", "left"});
    // No command is attached: a change here does not stop the run, and choices() hands over
    // whatever is selected when it is asked.
    report_row
        .make("ttk::combobox", "character",
              {"-values", tk::Obj::list({"ไม่ระบุ", "หญิง", "ชาย"}), "-state", "readonly", "-width", 8, "-textvariable",
               character.name()})
        .pack({"-side", "left", "-padx", 6});
    report_row.make("ttk::label", "f10", {"-text", "F10 = ส่งภาพปัญหาขณะเล่น / Preview", "-style", "Hint.TLabel"})
        .pack({"-side", "left"});
    // This line is shared: set_diagnostic_consent() and the run's show_report() write the same
    // variable, so the latest text replaces the other.
    tk::Widget consent_line = report.make(
        "ttk::label", "status", {"-style", "Hint.TLabel", "-wraplength", 300, "-textvariable", diagnostic_status.name()});
    layouts_.push_back(app_theme::fluid(consent_line));
    consent_line.pack({"-anchor", "w"});
    tk::Widget buttons = report.make("ttk::frame", "row");
    buttons.pack({"-anchor", "w", "-pady", pad(8, 0)});
    // Both report callbacks are called without a test, unlike window_.update, so the window must
    // set them: an empty std::function throws when called.
    buttons
        .make("ttk::button", "report",
              {"-text", "รายงานปัญหา", "-command", command([this] { window_.report_problem(); }, "report")})
        .pack({"-side", "left"});
    buttons
        .make("ttk::button", "log",
              {"-text", "ส่งบันทึกการทำงาน", "-command", command([this] { window_.report_log(); }, "report log")})
        .pack({"-side", "left", "-padx", 6});
    return report;
}

void FishingTab::build_preview_box(const tk::Widget& parent) {
    tk::Widget rail = parent.make("ttk::labelframe", "rail", {"-text", "ภาพรางปลาที่บอทเห็น"});
    // Packed last with -expand, so this box takes the height that the options and the body leave
    // over.
    rail.pack({"-fill", "both", "-expand", 1, "-padx", 16, "-pady", pad(8, 14)});
    tk::Widget status_line = rail.make("ttk::label", "status", {"-wraplength", 400, "-textvariable", status.name()});
    layouts_.push_back(app_theme::fluid(status_line));
    status_line.pack({"-anchor", "w"});
    // Kept as a member because show_preview() puts each picture into it; it is empty until the
    // first one.
    preview_label = rail.make("ttk::label", "preview");
    preview_label.pack({"-pady", 8});
    tk::Widget legend = rail.make(
        "ttk::label", "legend",
        {"-text",
         "กรอบเขียว = แถบที่คุม · แดง = ปลา · เหลือง = จุดเช็ก · กดเริ่มแล้วสลับเข้าเกม ถ้าสลับออกบอทจะหยุด",
         "-style", "Hint.TLabel", "-wraplength", 400});
    layouts_.push_back(app_theme::fluid(legend));
    legend.pack({"-anchor", "w"});
}

// --- the tab's commands ---

void FishingTab::play() {
    // start() works as a toggle and would stop a run or countdown that is on. Stopping first makes
    // the button always mean a new start, and lets the old run end before its choice changes.
    run_->stop();
    preview_only.set(false);
    run_->start();
}

void FishingTab::preview() {
    run_->stop();
    // Set before start(), so that no round of this run reads the choice to press keys.
    preview_only.set(true);
    run_->start();
}

// Switching on asks first; switching off takes effect without a question. The variable is read
// again after the dialog, so one path serves all outcomes: tick and answer no, and it goes true,
// then false, the recorder is told false and the "off" text shows.
void FishingTab::set_diagnostic_consent() {
    if (diagnostic_consent.get()) {
        const bool yes = host_.dialogs.ask_yes_no(
            host_.root.path(), "ยินยอมส่งภาพเพื่อแก้ปัญหา",
            "จะเก็บภาพต่อเนื่องเฉพาะพื้นที่มินิเกมและด้านบนที่อ่านป้าย ซึ่งอาจมีฉากเกมหรือชื่อในบริเวณนั้น "
            "พร้อมการกดปุ่มของบอท ขนาดเกม DPI และตัวละครที่เลือก\n"
            "ส่งให้แอดมินเมื่อสงสัยว่าพลาดหรือกด F10 สูงสุด 6 รายงาน/ชั่วโมง เก็บบนเซิร์ฟเวอร์ไม่เกิน 14 วัน\n"
            "ปิดตัวเลือกเพื่อหยุดเก็บและยกเลิกรายงานที่ยังไม่ส่ง (ยกเลิกไฟล์ที่ส่งไปแล้วไม่ได้)\n"
            "ยินยอมหรือไม่?");
        if (!yes) diagnostic_consent.set(false);
    }
    if (host_.recorder) host_.recorder->consent(diagnostic_consent.get());
    diagnostic_status.set(diagnostic_consent.get() ? CONSENT_ON_TEXT : CONSENT_OFF_TEXT);
}

// --- the capture-area picker ---

void FishingTab::select() {
    // With the standard position on, a round measures the game window and stores its own strip,
    // which would replace a picked area. So the pick is refused with a reason.
    if (lock_roi.get()) {
        run_->say(ROI_LOCKED_TEXT);
        return;
    }
    run_->stop();
    // A key-up the system refused: the status line keeps the refusal, and no full-screen
    // picker hides it while the game still sees the key down.
    if (run_->holds_key()) return;
    // An open pick is ended before its record is replaced below; otherwise its overlay would stay
    // on the screen with nothing left to close it.
    if (pick_ && pick_->open) end_pick();
    tk::Interp& in = host_.root.interp();
    // Hidden so that the game can be seen and marked; end_pick() brings it back, so each way out
    // of the picker has to go through there.
    in.call({"wm", "withdraw", host_.root.path()});

    // The previous pick's handlers are dropped only now: one of them was running when it
    // ended.
    pick_ = std::make_unique<Pick>();
    Pick& p = *pick_;
    p.overlay = host_.root.make("toplevel", "");
    const std::string& top = p.overlay.path();
    // The window manager makes it full-screen; the geometry covers the screen where none does.
    in.call({"wm", "geometry", top,
             game_window::geometry_text(
                 {0, 0, host_.root.winfo_int("screenwidth"), host_.root.winfo_int("screenheight")})});
    in.call({"wm", "attributes", top, "-fullscreen", 1});
    // 35 % opaque: the black canvas dims the screen, and the rail stays visible through it.
    in.call({"wm", "attributes", top, "-alpha", 0.35});
    in.call({"wm", "attributes", top, "-topmost", 1});
    // Without the highlight border the canvas starts right at the overlay's corner, so the drawn
    // rectangle lies under the pointer.
    p.canvas = p.overlay.make("canvas", "surface", {"-background", "black", "-cursor", "crosshair", "-highlightthickness", 0});
    p.canvas.pack({"-fill", "both", "-expand", 1});

    p.handlers.push_back(p.canvas.bind("<ButtonPress-1>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        q.origin = platform::Point{e.x_root, e.y_root};
        q.press = platform::Point{e.x, e.y};
        // An earlier rectangle stays on the canvas until the overlay goes.
        q.rect = q.canvas.call({"create", "rectangle", e.x, e.y, e.x, e.y, "-outline", "cyan", "-width", 3}).str();
    }));
    p.handlers.push_back(p.canvas.bind("<B1-Motion>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        // A drag whose press went to another window has no start point here and draws nothing.
        if (!q.press || !q.rect) return;
        q.canvas.call({"coords", *q.rect, q.press->x, q.press->y, e.x, e.y});
    }));
    p.handlers.push_back(p.canvas.bind("<ButtonRelease-1>", [this](const tk::Event& e) {
        Pick& q = *pick_;
        // A release without a press sets no area, but still closes the picker below.
        if (q.origin) {
            // Screen pixels from the press to the release, wherever the pointer ended (past the
            // overlay, on another monitor): the run judges the size, nothing clamps it here.
            const int x = q.origin->x, y = q.origin->y;
            // A drag may go in any direction: the smaller coordinate is the corner and the
            // distance is the size. From (900, 700) to (600, 760) gives left 600, top 700, width
            // 300, height 60. A click without a drag gives 0 by 0 and is passed on too.
            run_->set_area(
                {std::min(x, e.x_root), std::min(y, e.y_root), std::abs(e.x_root - x), std::abs(e.y_root - y)});
        }
        // This destroys the canvas whose handler is running. The handler itself and `q` stay
        // valid, since pick_ is not reset.
        end_pick();
    }));
    // Bound on the toplevel: a key pressed in the focused canvas reaches it too, as Tk passes a
    // widget's events on to the bindings of its window.
    p.handlers.push_back(p.overlay.bind("<Escape>", [this] { end_pick(); }));
    // A close request from the window manager cancels like Escape, so the main window returns.
    p.handlers.push_back(in.command([this] { end_pick(); }, "picker close"));
    in.call({"wm", "protocol", top, "WM_DELETE_WINDOW", p.handlers.back().script()});

    // Lets Tk finish its pending layout and window work, so that the system window is in place
    // before its id is looked up.
    in.update_idletasks();
    host_.user.mark_as_ours(host_.user.toplevel_of(static_cast<std::uint64_t>(p.overlay.winfo("id").to_wide())));
    // Forced because the application may have lost the focus when its main window was withdrawn;
    // without it the picker would not hear Escape.
    in.call({"focus", "-force", p.canvas.path()});
}

// The overlay of the pick in progress, else an empty widget. The record outlives its overlay, so
// both `open` and the widget's existence are checked.
tk::Widget FishingTab::picker() const {
    if (pick_ && pick_->open && pick_->overlay.exists()) return pick_->overlay;
    return {};
}

void FishingTab::end_pick() {
    if (!pick_ || !pick_->open) return;
    // Cleared before the overlay is destroyed, so a call that arrives during the destruction
    // returns at once.
    pick_->open = false;
    if (pick_->overlay.exists()) pick_->overlay.destroy();
    // The root may already be gone when the application closes, and then there is no window to
    // bring back.
    if (host_.root.exists()) host_.root.interp().call({"wm", "deiconify", host_.root.path()});
}

// --- the run's view ---

FishingChoices FishingTab::choices() const {
    // Filled by position, so the order must match the fields of FishingChoices. Four bools stand
    // side by side: swapping two would compile and, for instance, exchange preview_only with
    // auto_start.
    return {mode.get(), preview_only.get(), auto_start.get(), protect_quota.get(), lock_roi.get(), character.get()};
}

bool FishingTab::preview_shown() const {
    try {
        // Without a callback, or when it throws, the preview counts as shown: in doubt a picture
        // is drawn for nobody rather than withheld from a user who is looking.
        return !window_.in_front || window_.in_front();
    } catch (const std::exception&) {
        return true;
    }
}

void FishingTab::show_status(const std::string& text) { status.set(text); }

void FishingTab::show_report(const std::string& text) { diagnostic_status.set(text); }

// photo_ belongs to the tab, so it is still there for the label after this call and for the next
// picture.
void FishingTab::show_preview(const cv::Mat& picture) { tk::show_picture(preview_label, photo_, picture); }

void FishingTab::show_area(const platform::Rect& area) {
    const int values[] = {area.left, area.top, area.width, area.height};
    // Only the entries whose text changed: each write lays out and redraws its entry.
    for (std::size_t i = 0; i < roi.size(); ++i) {
        // Compared as text, the form the entries hold. Going from {100, 200, 300, 40} to {110,
        // 200, 300, 40} writes the first entry alone.
        const std::string text = std::to_string(values[i]);
        if (roi[i].get() != text) roi[i].set(text);
    }
}

}  // namespace fishing
