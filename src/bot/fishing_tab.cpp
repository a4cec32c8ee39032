// The fishing tab of the main window: its widgets and commands, the choices it hands the
// fishing run and what it shows of it.
#include "bot/app.h"

#include <exception>

#include "app_version/version.h"
#include "core/files.h"
#include "core/json_reader.h"

namespace bot {
namespace {

// Tk reads a two-number list as left and right for -padx, and as top and bottom for -pady, so
// pad(0, 8) leaves a gap after the widget only.
tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }

}  // namespace

// Gives back one of FISH_MODES whatever the settings text holds. Text that is absent or broken,
// has no "mode", or has one that is no string ends as "Auto"; {"mode": 3}, for example, stops at
// the is_string check.
std::string stored_mode(const std::optional<std::string>& config_text) {
    if (!config_text) return "Auto";
    // A settings file is small; anything nested deeper than this is not ours.
    const auto parsed = core::parse_json_bounded(*config_text, 64);
    // Valid JSON that is no object (a list, a number, a string) holds no stored mode either.
    if (!parsed || !parsed->is_object()) return "Auto";
    const auto it = parsed->find("mode");
    if (it == parsed->end() || !it->is_string()) return "Auto";
    const std::string value = it->get<std::string>();
    // The match is exact, case included, so a name the list does not know never reaches the mode
    // variable from the file.
    for (const char* m : FISH_MODES)
        if (value == m) return value;
    return "Auto";
}

// Builds the tab from the top down: options frame, body with its three boxes, then the preview
// box. The commands look up `fishing` only when they run, so the run need not exist while the
// widgets are built, but it must before the user can press one.
void App::build_fishing_tab() {
    // Each call registers a separate command for one widget. Tk updates a checkbutton's variable
    // before it runs -command, so by the time the run stops the new choice is already stored, and
    // it counts from the next start.
    auto stop_command = [this] { return keep(in.command([this] { fishing->stop(); }, "stop")).script(); };

    // 1-2. The overlays' holder and the body with the three boxes.
    fish_options = controls.make("ttk::frame", "options", {"-padding", tk::Obj::list({0, 10, 0, 0})});
    fish_options.pack({"-fill", "x"});
    tk::Widget body = controls.make("ttk::frame", "body", {"-padding", tk::Obj::list({16, 10, 16, 4})});
    body.pack({"-fill", "x"});
    // Equal weights alone only share out spare room. The common uniform group is what keeps both
    // columns the same width, however wide their contents are.
    for (int c : {0, 1}) in.call({"grid", "columnconfigure", body.path(), c, "-weight", 1, "-uniform", "fish"});

    // 3-4. The start box.
    tk::Widget play_box = body.make("ttk::labelframe", "play", {"-text", "เริ่มเล่น · F9 เริ่ม / หยุด"});
    play_box.grid({"-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "nsew", "-padx", pad(0, 8)});
    play_box.make("ttk::label", "title", {"-text", "F9 = เริ่ม / หยุดตกปลา", "-style", "Title.TLabel"})
        .pack({"-anchor", "w", "-pady", pad(0, 8)});
    tk::Widget row = play_box.make("ttk::frame", "row");
    row.pack({"-anchor", "w", "-pady", pad(0, 10)});
    row.make("ttk::button", "play",
             {"-text", "PLAY · เริ่มกด A / D / Space", "-style", "Accent.TButton", "-command",
              keep(in.command([this] { play(); }, "play")).script()})
        .pack({"-side", "left"});
    row.make("ttk::button", "preview",
             {"-text", "Preview · ดูภาพเท่านั้น", "-command", keep(in.command([this] { preview(); }, "preview")).script()})
        .pack({"-side", "left", "-padx", 6});
    row.make("ttk::button", "stop", {"-text", "Stop", "-command", stop_command()}).pack({"-side", "left"});

    tk::Widget mode_row = play_box.make("ttk::frame", "mode_row");
    mode_row.pack({"-anchor", "w", "-pady", pad(0, 6)});
    mode_row.make("ttk::label", "label", {"-text", "โหมดตกปลา"}).pack({"-side", "left", "-padx", pad(0, 8)});
    // The values are taken from FISH_MODES by index, so a mode added there needs adding here as
    // well. The readonly state lets the user pick from the list but not type.
    tk::Widget mode_box = mode_row.make(
        "ttk::combobox", "mode_box",
        {"-values", tk::Obj::list({FISH_MODES[0], FISH_MODES[1], FISH_MODES[2]}), "-state", "readonly", "-width", 11,
         "-textvariable", mode.name()});
    mode_box.pack({"-side", "left"});
    // This event comes from a pick by the user, not from a write to the variable. Setting the
    // stored mode further down therefore does not reach `fishing`.
    keep(mode_box.bind("<<ComboboxSelected>>", [this] { fishing->stop(); }));

    play_box.make("ttk::label", "mode_hint",
                  {"-text", "Auto เลือกตามความกว้างแถบ · Advanced สำหรับแถบเล็ก / ปลาเร็ว", "-style", "Hint.TLabel"})
        .pack({"-anchor", "w", "-pady", pad(0, 8)});
    // Holds a reference to the App's variable, not a copy. Only the variable's Tcl name goes to
    // the widget, so the table itself can end with this function.
    struct Tick {
        const char* name;
        const char* text;
        const tk::BoolVar& var;
    };
    const Tick ticks[] = {
        {"preview_only", "ดูภาพอย่างเดียว ไม่กดปุ่ม (เอาติ๊กออกเพื่อเล่นจริง)", preview_only},
        {"auto_start", "Auto E: เริ่มรอบใหม่เอง · หยุดเมื่อเริ่มไม่ได้ 3 ครั้ง", auto_start},
        {"protect_quota", "รักษาโควต้า: เล่นทีละ 1 รอบแล้วหยุดให้ตรวจผล (แนะนำ)", protect_quota},
    };
    for (const Tick& t : ticks)
        play_box.make("ttk::checkbutton", t.name, {"-text", t.text, "-variable", t.var.name(), "-command", stop_command()})
            .pack({"-anchor", "w", "-pady", 2});

    // 5-6. Interim size (never seen) and the stored mode.
    in.call({"wm", "geometry", root.path(), "820x450"});
    // The combobox is linked to this variable and shows the stored mode at once.
    mode.set(stored_mode(core::read_file(data_dir / "config.json")));

    // 7. The update button.
    if (!options.food_trial) {
        // Made only outside a food trial; in a trial update_button stays as it was, so code that
        // uses it has to allow for that.
        update_button = play_box.make(
            "ttk::button", "update",
            {"-text", std::string("ตรวจอัปเดต · ") + app_version::VERSION, "-command", keep(in.command([this] { update_app(); }, "update")).script()});
        update_button.pack({"-anchor", "w", "-pady", pad(10, 0)});
    }

    // 8. The rail-area box.
    tk::Widget area = body.make("ttk::labelframe", "area", {"-text", "พื้นที่รางปลา"});
    area.grid({"-row", 0, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0)});
    area.make("ttk::checkbutton", "lock",
              {"-text", "ใช้ตำแหน่งมาตรฐานตามขนาดหน้าต่างเกม (แนะนำ)", "-variable", lock_roi.name(), "-command",
               stop_command()})
        .pack({"-anchor", "w", "-pady", pad(0, 6)});
    tk::Widget area_row = area.make("ttk::frame", "row");
    area_row.pack({"-anchor", "w"});
    // The order has to match the values in show_area, since both go by the index into roi. With
    // four names here, roi may not have more than four entries.
    const char* names[] = {"Left", "Top", "Width", "Height"};
    for (std::size_t i = 0; i < roi.size(); ++i) {
        std::string lower = names[i];
        // Tk refuses a window name that begins with a capital, so "Left" becomes "left": 'L' - 'A'
        // + 'a' is 'l'. The label beside the entry keeps the capital.
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        area_row.make("ttk::label", lower + "_label", {"-text", names[i], "-style", "Hint.TLabel"})
            .pack({"-side", "left", "-padx", pad(0, 3)});
        area_row.make("ttk::entry", lower, {"-width", 6, "-state", "readonly", "-textvariable", roi[i].name()})
            .pack({"-side", "left", "-padx", pad(0, 8)});
    }
    area_row.make("ttk::button", "select",
                  {"-text", "เลือกพื้นที่", "-command", keep(in.command([this] { select(); }, "select")).script()})
        .pack({"-side", "left"});

    // 9. The report box.
    tk::Widget report = body.make("ttk::labelframe", "report", {"-text", "รายงานปัญหาให้แอดมิน · F10"});
    report.grid({"-row", 1, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0), "-pady", pad(12, 0)});
    report.make("ttk::checkbutton", "consent",
                {"-text", "ยินยอมส่งภาพบริเวณมินิเกมและป้าย พร้อมข้อมูลการตรวจจับ", "-variable", diagnostic_consent.name(),
                 "-command", keep(in.command([this] { set_diagnostic_consent(); }, "consent")).script()})
        .pack({"-anchor", "w"});
    tk::Widget report_row = report.make("ttk::frame", "report_row");
    report_row.pack({"-anchor", "w", "-pady", 6});
    report_row.make("ttk::label", "character_label", {"-text", "ตัวละคร (ไม่บังคับ)"}).pack({"-side", "left"});
    report_row
        .make("ttk::combobox", "character",
              {"-values", tk::Obj::list({"ไม่ระบุ", "หญิง", "ชาย"}), "-state", "readonly", "-width", 8, "-textvariable",
               character.name()})
        .pack({"-side", "left", "-padx", 6});
    report_row.make("ttk::label", "f10", {"-text", "F10 = ส่งภาพปัญหาขณะเล่น / Preview", "-style", "Hint.TLabel"})
        .pack({"-side", "left"});
    tk::Widget consent_line = report.make(
        "ttk::label", "status", {"-style", "Hint.TLabel", "-wraplength", 300, "-textvariable", diagnostic_status.name()});
    // The returned layout object is stored in layouts_, a member, so it outlasts this function;
    // the wrap length of 300 is only the starting value.
    layouts_.push_back(app_theme::fluid(consent_line));
    consent_line.pack({"-anchor", "w"});
    tk::Widget buttons = report.make("ttk::frame", "row");
    buttons.pack({"-anchor", "w", "-pady", pad(8, 0)});
    buttons
        .make("ttk::button", "report",
              {"-text", "รายงานปัญหา", "-command", keep(in.command([this] { report_problem(); }, "report")).script()})
        .pack({"-side", "left"});
    buttons
        .make("ttk::button", "log",
              {"-text", "ส่งบันทึกการทำงาน", "-command", keep(in.command([this] { report_log(); }, "report log")).script()})
        .pack({"-side", "left", "-padx", 6});

    // 10. Two columns from 1000 pixels up, one below.
    using app_theme::ColumnOptions;
    using app_theme::Placement;
    // Repeats the grid options the boxes were created with. Change both places together, or the
    // boxes will move when the layout is first applied.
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
    // All three boxes sit in column 0 here. Column 1 must lose both its weight and its uniform
    // group, otherwise it would go on claiming half the width while empty.
    std::vector<ColumnOptions> narrow_cols = {{0, {"-weight", 1, "-uniform", ""}}, {1, {"-weight", 0, "-uniform", ""}}};
    layouts_.push_back(app_theme::responsive(body, std::move(wide), std::move(narrow), 1000, std::move(wide_cols),
                                             std::move(narrow_cols)));

    // 11. Interim size.
    in.call({"wm", "geometry", root.path(), "860x580"});

    // 12. The preview box.
    tk::Widget rail = controls.make("ttk::labelframe", "rail", {"-text", "ภาพรางปลาที่บอทเห็น"});
    // Of the blocks packed into `controls` here, only this one expands, so spare height goes to
    // the preview and not to the options or the boxes.
    rail.pack({"-fill", "both", "-expand", 1, "-padx", 16, "-pady", pad(8, 14)});
    tk::Widget status_line = rail.make("ttk::label", "status", {"-wraplength", 400, "-textvariable", status.name()});
    layouts_.push_back(app_theme::fluid(status_line));
    status_line.pack({"-anchor", "w"});
    // Despite its name this is a label, and show_preview puts the picture into it.
    canvas = rail.make("ttk::label", "preview");
    canvas.pack({"-pady", 8});
    tk::Widget legend = rail.make(
        "ttk::label", "legend",
        {"-text",
         "กรอบเขียว = แถบที่คุม · แดง = ปลา · เหลือง = จุดเช็ก · กดเริ่มแล้วสลับเข้าเกม ถ้าสลับออกบอทจะหยุด",
         "-style", "Hint.TLabel", "-wraplength", 400});
    layouts_.push_back(app_theme::fluid(legend));
    legend.pack({"-anchor", "w"});
}

// Writes through the linked variables, which works although the entries are readonly: that state
// blocks typing only. If an area moves from left 388 to 390 and keeps its other numbers, one entry
// is written.
void App::show_area(const platform::Rect& area) {
    const int values[] = {area.left, area.top, area.width, area.height};
    // Only the entries whose text changed: each write lays out and redraws its entry.
    for (std::size_t i = 0; i < roi.size(); ++i) {
        const std::string text = std::to_string(values[i]);
        if (roi[i].get() != text) roi[i].set(text);
    }
}

void App::show_preview(const cv::Mat& picture) {
    tk::show_picture(canvas, photo, picture);
}

// --- the fishing tab's commands ---

void App::play() {
    // Stopping first keeps a run that is only watching from turning into one that presses keys
    // between two rounds. The box is cleared before start() so that the new run finds the choice
    // in place; writing the variable does not fire the checkbutton's stop command.
    fishing->stop();
    preview_only.set(false);
    fishing->start();
}

void App::preview() {
    // Same order as in play(): the old run ends before the choice changes, and the new one starts
    // with preview_only already set.
    fishing->stop();
    preview_only.set(true);
    fishing->start();
}

FishingChoices App::choices() const {
    // Filled by position, so the order must follow the fields of FishingChoices. Four of them are
    // bools in a row; swapping two would still compile, and preview_only could then take the value
    // of auto_start.
    return {mode.get(), preview_only.get(), auto_start.get(), protect_quota.get(), lock_roi.get(), character.get()};
}

// Answers true whenever it can't tell, be it widgets not yet built or a failing Tk call. A wrong
// true costs only a needless drawing, while a wrong false would leave the preview frozen.
bool App::preview_visible() const {
    try {
        if (!root || !notebook || !fish_page) return true;
        // A minimised window still has a selected tab, so this has to be asked before the
        // notebook.
        if (root.interp().call({"wm", "state", root.path()}).str() == "iconic") return false;
        // The notebook's "select" without an argument returns the path of the tab in front, which
        // is compared with this tab's own page.
        return notebook.call({"select"}).str() == fish_page.path();
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace bot
