// The tab's constructor and its widget tree, one builder a part, top to bottom.
#include "skill_macro/skill_panel.h"

#include <type_traits>
#include <variant>

#include "app_theme/width_layout.h"
#include "core/json_text.h"
#include "skill_ctrl/ctrl_setting.h"

namespace skill_macro {
namespace {

// Tk reads a two-item padding as before and after: left and right for -padx, top and bottom for
// -pady.
tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }
tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }
tk::Obj bold(const char* family, int size) { return tk::Obj::list({family, size, "bold"}); }

// The starting values come from default-built forms, so the widgets and the form code share one
// set of defaults.
const SlotForm FRESH{};
const Form FRESH_FORM{};

std::string group_name(Group g) { return std::string(skill_core::group_key(g)); }

// The per-slot variable a column shows or edits.
using SlotVar =
    std::variant<std::monostate, PerSlot<tk::StringVar> SkillPanel::*, PerSlot<tk::BoolVar> SkillPanel::*>;

// One column of a slot table: its heading (and the heading's second line), the name of its
// widget in each row ("s<slot>_<name>"), the widget's class, its variable, its width in
// characters (0: the class's own) and its grid padding.
struct SlotColumn {
    const char* head;
    const char* note;
    const char* name;
    const char* kind;
    SlotVar var;
    int width;
    int padx;
    int pady;
};

// An entry's position is its grid column, for the heading and for the cells below it. The
// variables are pointers to members, so this one table serves every slot: build_slot_row() applies
// them to the panel and picks the slot. monostate marks the column with no variable, which shows
// the slot's name as fixed text.
const SlotColumn SLOT_COLUMNS[] = {
    {"สกิล", nullptr, "key", "ttk::label", std::monostate{}, 3, 0, 1},
    {"ลำดับ", "(0=ปิด)", "order", "ttk::spinbox", &SkillPanel::orders, 4, 0, 0},
    {"Priority", nullptr, "prio", "ttk::checkbutton", &SkillPanel::prios, 0, 0, 0},
    {"สำรองตามเวลา", "ถ้าอ่านไม่ชัด (วิ)", "fb", "ttk::entry", &SkillPanel::fbs, 7, 2, 0},
    {"กดเป็นรอบ", "ทุก (วิ)", "every", "ttk::entry", &SkillPanel::everys, 6, 2, 0},
    {"กด/ค้าง", "(วิ)", "hold", "ttk::entry", &SkillPanel::holds, 5, 2, 0},
    {"รอตรวจผล", "(วิ)", "wait", "ttk::entry", &SkillPanel::waits, 5, 2, 0},
    {"Left Ctrl", "(กดเพื่อตั้ง)", "ctrl", "ttk::button", &SkillPanel::ctrl_label, 21, 2, 0},
    {"สถานะ", nullptr, "state", "ttk::label", &SkillPanel::slot_text, 6, 0, 0},
};

}  // namespace

// Each variable is created in the Tk interpreter with its default before the body runs, because
// the builders pass the variables' names to the widgets. Per-slot variables take a function that
// gives the starting value for a slot. The Ctrl times and delay are numbers in their defaults but
// are turned into text here.
SkillPanel::SkillPanel(SkillHost owner, const tk::Widget& parent, const std::filesystem::path& root_folder,
                       SendKey key_sender, SendMouse mouse_sender)
    : host(std::move(owner)),
      send_key(std::move(key_sender)),
      send_mouse(std::move(mouse_sender)),
      config_path(root_folder / "skill-macro.json"),
      status(host.root.interp(), START_STATUS),
      orders(host.root.interp(), [](Slot) { return FRESH.order; }),
      prios(host.root.interp(), [](Slot) { return FRESH.prio; }),
      slot_text(host.root.interp(), [](Slot) { return "-"; }),
      roi_text(host.root.interp(), ROI_NONE_TEXT),
      attack_on(host.root.interp(), FRESH_FORM.attack_on),
      click_every(host.root.interp(), FRESH_FORM.click_every),
      zero_ready(host.root.interp(), FRESH_FORM.zero_ready),
      ctrl_mode(host.root.interp(), [](Slot) { return FRESH.ctrl_mode; }),
      ctrl_times(host.root.interp(), [](Slot) { return std::to_string(skill_ctrl::CTRL_DEFAULT.times); }),
      ctrl_delay(host.root.interp(), [](Slot) { return core::format_real(skill_ctrl::CTRL_DEFAULT.delay); }),
      ctrl_label(host.root.interp(), [](Slot) { return "ไม่ใช้"; }),
      ctrl_kind(host.root.interp(), [](Slot) { return FRESH.ctrl_kind; }),
      dialog_msg(host.root.interp(), ""),
      gap(host.root.interp(), DEFAULTS.gap),
      round_pause(host.root.interp(), DEFAULTS.round_pause),
      fbs(host.root.interp(), [](Slot) { return DEFAULTS.fb; }),
      everys(host.root.interp(), [](Slot) { return DEFAULTS.every; }),
      holds(host.root.interp(), [](Slot) { return DEFAULTS.hold; }),
      follow_slot(host.root.interp(), [](Slot) { return FOLLOW_NONE; }),
      follow_times(host.root.interp(), [](Slot) { return FRESH.follow_times; }),
      waits(host.root.interp(), [](Slot) { return DEFAULTS.wait; }),
      preview(host.root.interp(), FRESH_FORM.preview),
      summary(host.root.interp(), SUMMARY_START),
      preset_pick(host.root.interp(), ""),
      preset_name(host.root.interp(), "") {
    // The order counts: the widgets come first, then load(), and then the two refreshes, which
    // follow it so that they can work from what was loaded.
    build(parent);
    load();
    refresh_presets();
    refresh_ctrl_text();
    // Started last, so the first tick finds the panel built and loaded. This sets only the first
    // tick; tick() arms each later one itself.
    tick_timer = host.root.interp().after(30, [this] { tick(); });
}

SkillPanel::~SkillPanel() = default;

// Moves the command into commands_, so it outlives the builder that made it. A widget holds
// nothing but the script text, and the click that runs the script comes long after the builder has
// returned.
tk::Command& SkillPanel::keep(tk::Command c) {
    commands_.push_back(std::move(c));
    return commands_.back();
}

// Registers fn with the interpreter and returns the script a widget takes as its -command. The
// text in what labels the command.
tk::Obj SkillPanel::command(std::function<void()> fn, const char* what) {
    return keep(host.root.interp().command(std::move(fn), what)).script();
}

// The parts are packed into parent in call order, which is their order on screen from top to
// bottom. Moving a call moves that part of the tab.
void SkillPanel::build(const tk::Widget& parent) {
    build_heading(parent);
    build_steps(parent);
    build_presets(parent);
    build_slot_tables(parent);
    build_help(parent);
    build_settings(parent);
    // Switching between trial and real input calls stop(), so a run does not carry on across the
    // change. Tk flips the variable before it runs the command, so stop() already sees the new
    // choice.
    parent
        .make("ttk::checkbutton", "trial",
              {"-text",
               "ทดลองตรวจจับอย่างเดียว — ไม่กดปุ่ม ไม่คลิก (เริ่มต้นเปิดไว้ เอาออกเมื่อผลตรวจตรงกับเกมแล้ว)",
               "-variable", preview.name(), "-command", command([this] { stop(); }, "skill stop")})
        .pack({"-pady", 2});
    // Kept in a member because show() puts a new picture into it after each capture.
    preview_label = parent.make("ttk::label", "preview");
    preview_label.pack({"-pady", 2});
    build_state(parent);
    build_buttons(parent);
    parent
        .make("ttk::label", "note",
              {"-text",
               "Priority: ใช้ก่อนและใช้ซ้ำได้ทุกครั้งที่พร้อม (เรียงตามเลขลำดับ) · ปกติ: ใช้ครั้งเดียวต่อรอบ "
               "ครบแล้วเริ่มรอบใหม่เองจนกดหยุด · ช่องที่อ่านไม่ชัดจะถูกข้าม",
               "-justify", "center", "-wraplength", 860, "-font", font(8)})
        .pack({"-pady", 2});
}

void SkillPanel::build_heading(const tk::Widget& parent) {
    parent.make("ttk::label", "title", {"-text", "สกิลอัตโนมัติ", "-font", font(17)}).pack({"-pady", pad(6, 0)});
    parent
        .make("ttk::label", "hotkeys",
              {"-text",
               "Ctrl+F9 เริ่ม/หยุด · F9 ตกปลา · F11 อาหาร/น้ำ · ออกจากเกมหรือย่อหน้าต่าง = ปล่อยทุกปุ่มและรอจนกลับเข้าเกม",
               "-justify", "center"})
        .pack({"-pady", pad(0, 4)});
}

// Lays out the three numbered steps in one row: pick each skill bar, test the detection, then
// start. Everything is packed to the left, so the order of the calls is the order on screen.
void SkillPanel::build_steps(const tk::Widget& parent) {
    const tk::Obj step_font = bold("Leelawadee UI", 14);
    tk::Widget steps = parent.make("ttk::frame", "steps");
    steps.pack({"-pady", 2});
    steps.make("ttk::label", "one", {"-text", "①", "-font", step_font}).pack({"-side", "left"});
    for (const auto& g : skill_core::GROUPS) {
        // Copied for the lambda below, which runs on a click, long after this loop has ended.
        const Group group = g.group;
        steps
            .make("ttk::button", "pick_" + group_name(group),
                  {"-text", "เลือกแถบ " + std::string(g.title), "-command",
                   command([this, group] { select(group); }, "skill select")})
            .pack({"-side", "left", "-padx", 3});
        // Bound to a variable, so the store hook made in pick() can change the text without
        // knowing this label.
        steps.make("ttk::label", "roi_" + group_name(group), {"-textvariable", roi_text[group].name(), "-width", 11})
            .pack({"-side", "left"});
    }
    steps.make("ttk::label", "two", {"-text", "②", "-font", step_font}).pack({"-side", "left", "-padx", pad(12, 0)});
    steps.make("ttk::button", "test", {"-text", "ทดสอบการตรวจจับ", "-command", command([this] { test(); }, "skill test")})
        .pack({"-side", "left", "-padx", 3});
    steps.make("ttk::label", "three", {"-text", "③", "-font", step_font}).pack({"-side", "left", "-padx", pad(12, 0)});
    // Calls the same start() as the hotkey and the Start button, so all three behave alike.
    steps
        .make("ttk::button", "toggle",
              {"-text", "เริ่ม/หยุด (Ctrl+F9)", "-command", command([this] { start(); }, "skill toggle")})
        .pack({"-side", "left", "-padx", 3});
}

void SkillPanel::build_presets(const tk::Widget& parent) {
    tk::Widget box = parent.make(
        "ttk::labelframe", "presets",
        {"-text", "พรีเซ็ตการตั้งค่า (เก็บ ลำดับ/Priority/เวลา/Ctrl/พื้นที่ตัวนับ/Attack ของทุกช่อง · ไม่รวมกรอบแถบสกิล)"});
    box.pack({"-fill", "x", "-padx", 14, "-pady", 2});
    tk::Widget row = box.make("ttk::frame", "row");
    row.pack({"-anchor", "w", "-padx", 8, "-pady", 3});
    // Read-only: the user can choose an entry but not type one. The list is empty here; the
    // constructor calls refresh_presets() once the settings are loaded.
    preset_box = row.make("ttk::combobox", "pick",
                          {"-textvariable", preset_pick.name(), "-state", "readonly", "-width", 26, "-values", ""});
    preset_box.pack({"-side", "left"});
    // Choosing an entry raises this event. The command that bind() returns goes through keep(),
    // like those of the buttons.
    keep(preset_box.bind("<<ComboboxSelected>>", [this] { preset_selected(); }));
    row.make("ttk::label", "name_label", {"-text", "ชื่อ"}).pack({"-side", "left", "-padx", pad(10, 2)});
    row.make("ttk::entry", "name", {"-textvariable", preset_name.name(), "-width", 20}).pack({"-side", "left"});
    // One row of the button table below. The handler is a pointer to a member function, and padx
    // takes either one number for both sides or a pair from pad().
    struct PresetButton {
        const char* name;
        const char* text;
        void (SkillPanel::*fn)();
        tk::Obj padx;
    };
    const PresetButton buttons[] = {
        {"load", "โหลด", &SkillPanel::preset_load, pad(10, 3)},
        {"save", "บันทึกลงพรีเซ็ตนี้", &SkillPanel::preset_save, 3},
        {"delete", "ลบ", &SkillPanel::preset_delete, 3},
        {"export", "ส่งออกไฟล์…", &SkillPanel::preset_export, pad(14, 3)},
        {"import", "นำเข้าไฟล์…", &SkillPanel::preset_import, 3},
    };
    for (const PresetButton& b : buttons) {
        // Copied out so the lambda holds the pointer itself. Capturing b would leave a reference
        // into buttons, which is gone once this function returns.
        auto fn = b.fn;
        row.make("ttk::button", b.name, {"-text", b.text, "-command", command([this, fn] { (this->*fn)(); }, b.name)})
            .pack({"-side", "left", "-padx", b.padx});
    }
}

// Builds one table per skill bar and records two placements for each. In wide all tables share row
// 0, each in its own column; in narrow they share column 0, each in its own row, so the second
// table sits at row 0, column 1 or at row 1, column 0. responsive() receives both sets together
// with 1240.
void SkillPanel::build_slot_tables(const tk::Widget& parent) {
    tk::Widget tables = parent.make("ttk::frame", "tables");
    tables.pack({"-pady", 4, "-padx", 8});
    std::vector<app_theme::Placement> wide, narrow;
    for (std::size_t i = 0; i < skill_core::GROUPS.size(); ++i) {
        const auto& g = skill_core::GROUPS[i];
        const int n = static_cast<int>(i);
        tk::Widget table = tables.make("ttk::labelframe", "group_" + group_name(g.group),
                                       {"-text", "แถบ " + std::string(g.title), "-style", "Tight.TLabelframe"});
        // The starting placement repeats the options stored in wide below; change the two
        // together.
        table.grid({"-row", 0, "-column", n, "-padx", 6, "-sticky", "n"});
        for (int c = 0; c < static_cast<int>(std::size(SLOT_COLUMNS)); ++c) {
            const SlotColumn& column = SLOT_COLUMNS[c];
            // A heading with a note becomes two lines in a single label, so both fit in grid row
            // 0.
            std::string text = column.head;
            if (column.note) text += std::string("\n") + column.note;
            table.make("ttk::label", "head" + std::to_string(c), {"-text", text, "-justify", "center", "-font", font(8)})
                .grid({"-row", 0, "-column", c, "-padx", 3});
        }
        // Row 0 holds the headings, so the slots start at row 1.
        int r = 1;
        for (Slot slot : g.slots) build_slot_row(table, slot, r++);
        wide.push_back({table, {"-row", 0, "-column", n, "-padx", 6, "-sticky", "n"}});
        narrow.push_back({table, {"-row", n, "-column", 0, "-padx", 6, "-pady", pad(0, 6), "-sticky", "w"}});
    }
    // The returned object is kept in layouts_, so it lives on after this builder returns.
    layouts_.push_back(app_theme::responsive(tables, std::move(wide), std::move(narrow), 1240));
}

// Builds the cells of one slot from SLOT_COLUMNS. For each column it finds the slot's variable,
// collects the options that suit the widget's class and places the cell under its heading. For
// slot Q the spinbox is named "sQ_order" and the button "sQ_ctrl".
void SkillPanel::build_slot_row(const tk::Widget& table, Slot slot, int row) {
    const std::string n(skill_core::slot_name(slot));
    const std::string prefix = "s" + n + "_";  // widget names start with a lower-case letter
    for (int c = 0; c < static_cast<int>(std::size(SLOT_COLUMNS)); ++c) {
        const SlotColumn& column = SLOT_COLUMNS[c];
        const std::string kind = column.kind;
        // Turns the column's member pointer into the address of this slot's variable, or null for
        // the fixed name. The test must be "if constexpr": the lambda is compiled for monostate
        // too, and applying that as a member pointer would not compile.
        const tk::Variable* var = std::visit(
            [&](auto member) -> const tk::Variable* {
                if constexpr (std::is_same_v<decltype(member), std::monostate>)
                    return nullptr;
                else
                    return &(this->*member)[slot];
            },
            column.var);
        std::vector<tk::Obj> options;
        // A checkbutton ties its on/off state to -variable, whereas -textvariable would set its
        // caption. The other classes show or edit the variable's text. With no variable the cell
        // shows the slot's name in bold.
        if (var)
            options = {kind == "ttk::checkbutton" ? "-variable" : "-textvariable", var->name()};
        else
            options = {"-text", n, "-font", bold("Leelawadee UI", 11)};
        // A width of 0 adds no option, so the class keeps its own width.
        if (column.width) options.insert(options.end(), {"-width", column.width});
        // The range limits the arrows only; text typed into the box can still fall outside 0 to
        // 99.
        if (kind == "ttk::spinbox") options.insert(options.end(), {"-from", 0, "-to", 99});
        if (kind == "ttk::entry") options.insert(options.end(), {"-justify", "center"});
        // SLOT_COLUMNS has a single button column, so every button here opens the Ctrl settings of
        // its slot. A second one would need its own command.
        if (kind == "ttk::button")
            options.insert(options.end(), {"-command", command([this, slot] { open_ctrl(slot); }, "skill left ctrl")});
        table.make(kind, prefix + column.name, options)
            .grid({"-row", row, "-column", c, "-padx", column.padx, "-pady", column.pady});
    }
}

// The wrap length of 500 is a starting value. The label is then handed to fluid(), whose result is
// kept in layouts_ like that of the slot tables.
void SkillPanel::build_help(const tk::Widget& parent) {
    tk::Widget help = parent.make(
        "ttk::label", "help",
        {"-text",
         "กดทันทีที่ภาพบอกว่าพร้อม (ภาพมาก่อนเวลาเสมอ) · สำรองตามเวลา: ใช้เฉพาะตอนภาพอ่านไม่ชัดต่อเนื่อง "
         "ถ้าเห็นคูลดาวน์ชัดจะไม่กด · 0 = ไม่ใช้ · กดเป็นรอบ: ใส่จำนวนวินาที (เช่น 300 = 5 นาที, 12.5 = ทุก 12.5 วิ) "
         "ช่องนั้นจะกดตามเวลาอย่างเดียว ไม่ดูภาพ ไม่ใช้ลำดับ/เวลาสำรอง (กดครั้งแรกทันทีที่เริ่ม) · เว้นว่าง = ทำงานแบบเดิม "
         "· กด/ค้าง = เวลากดปุ่มค้าง · รอตรวจผล = รอดูว่าสกิลติดจริงก่อนกดซ้ำ",
         "-justify", "center", "-wraplength", 500, "-font", font(8)});
    layouts_.push_back(app_theme::fluid(help, 60));
    help.pack({"-fill", "x", "-padx", 14});
}

// Puts three frames one under another: clicking, reading and timing. Each frame packs its own
// widgets from left to right.
void SkillPanel::build_settings(const tk::Widget& parent) {
    tk::Widget settings_box =
        parent.make("ttk::labelframe", "settings", {"-text", "คลิกซ้าย · ตัวเลือกการอ่าน · เวลาระหว่างสกิล"});
    settings_box.pack({"-fill", "x", "-padx", 14, "-pady", 4});
    tk::Widget clicks = settings_box.make("ttk::frame", "clicks");
    clicks.pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    // Turning the repeated click on or off calls stop(), as the trial box does, so a run does not
    // go on with a different choice than it began with.
    clicks
        .make("ttk::checkbutton", "attack",
              {"-text", "กดคลิกซ้ายซ้ำเรื่อย ๆ (เฉพาะตอนเมาส์อยู่บนหน้าต่างเกม)", "-variable", attack_on.name(), "-command",
               command([this] { stop(); }, "skill stop")})
        .pack({"-side", "left"});
    clicks.make("ttk::label", "every_label", {"-text", "คลิกทุก (วิ)"}).pack({"-side", "left", "-padx", pad(12, 4)});
    clicks.make("ttk::entry", "every", {"-textvariable", click_every.name(), "-width", 5, "-justify", "center"})
        .pack({"-side", "left"});
    tk::Widget reading = settings_box.make("ttk::frame", "reading");
    reading.pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    // Has no command, so changing it does not stop a run. capture() reads the variable on each
    // call, and a change therefore counts from the next capture.
    reading
        .make("ttk::checkbutton", "zero",
              {"-text", "ถ้าตัวเลขคูลดาวน์ค้างที่ 0.0 ให้ถือว่าพร้อมกด (บัคเซิร์ฟเวอร์: สกิลกดได้จริง)", "-variable",
               zero_ready.name()})
        .pack({"-side", "left"});
    tk::Widget timing = settings_box.make("ttk::frame", "timing");
    timing.pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    timing.make("ttk::label", "gap_label", {"-text", "เว้นระหว่างปุ่มสกิล (วิ)"}).pack({"-side", "left"});
    timing.make("ttk::entry", "gap", {"-textvariable", gap.name(), "-width", 5, "-justify", "center"})
        .pack({"-side", "left", "-padx", pad(4, 14)});
    timing.make("ttk::label", "pause_label", {"-text", "หยุดก่อนรอบใหม่ (วิ)"}).pack({"-side", "left"});
    timing.make("ttk::entry", "pause", {"-textvariable", round_pause.name(), "-width", 5, "-justify", "center"})
        .pack({"-side", "left", "-padx", pad(4, 14)});
}

// Holds the two lines of live text. show() writes the reading summary to the upper one, and the
// lower one follows status, which the picker and the detection test also write to. Both are bound
// to variables, so no label has to be kept in a member.
void SkillPanel::build_state(const tk::Widget& parent) {
    tk::Widget state = parent.make("ttk::labelframe", "state", {"-text", "สถานะและขั้นตอนปัจจุบัน"});
    state.pack({"-fill", "x", "-padx", 14, "-pady", 2});
    // A fixed-width font gives each character the same width, so the text does not shift sideways
    // as its digits change.
    state
        .make("ttk::label", "summary",
              {"-textvariable", summary.name(), "-font", bold("Consolas", 10), "-wraplength", 860})
        .pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    state.make("ttk::label", "status", {"-textvariable", status.name(), "-wraplength", 860, "-justify", "left"})
        .pack({"-anchor", "w", "-padx", 8, "-pady", 2});
}

// Start and Stop are packed with -expand and share the spare width of the bar; the save and reset
// buttons keep their natural width.
void SkillPanel::build_buttons(const tk::Widget& parent) {
    tk::Widget bar = parent.make("ttk::frame", "buttons");
    bar.pack({"-fill", "x", "-padx", 14, "-pady", 4});
    bar.make("ttk::button", "start", {"-text", "Start", "-command", command([this] { start(); }, "skill start")})
        .pack({"-side", "left", "-expand", 1, "-fill", "x", "-padx", pad(0, 4), "-ipady", 4});
    // Wrapped in a lambda that passes no argument, so stop() runs with its default; tick() calls
    // the same function with a reason.
    bar.make("ttk::button", "stop", {"-text", "Stop", "-command", command([this] { stop(); }, "skill stop")})
        .pack({"-side", "left", "-expand", 1, "-fill", "x", "-padx", pad(4, 4), "-ipady", 4});
    bar.make("ttk::button", "save", {"-text", "บันทึกการตั้งค่า", "-command", command([this] { save(); }, "skill save")})
        .pack({"-side", "left", "-padx", 4, "-ipady", 4});
    bar.make("ttk::button", "reset",
             {"-text", "คืนค่าเริ่มต้น", "-command", command([this] { reset_defaults(); }, "skill defaults")})
        .pack({"-side", "left", "-padx", pad(4, 0), "-ipady", 4});
}

}  // namespace skill_macro
