// The tab's constructor and its widget tree.
#include "skill_macro/skill_panel.h"

#include "app_theme/width_layout.h"
#include "core/json_text.h"
#include "skill_ctrl/ctrl_setting.h"

namespace skill_macro {
namespace {

using skill_core::SLOTS;

tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }
tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }
tk::Obj bold(const char* family, int size) { return tk::Obj::list({family, size, "bold"}); }

const SlotForm FRESH{};
const Form FRESH_FORM{};

std::string group_name(Group g) { return std::string(skill_core::group_key(g)); }

}  // namespace

SkillPanel::SkillPanel(SkillHost owner, const tk::Widget& parent, const std::filesystem::path& root_folder,
                       SendKey key_sender, SendMouse mouse_sender)
    : host(std::move(owner)),
      root(host.root),
      user(host.user),
      in(host.root.interp()),
      send_key(std::move(key_sender)),
      send_mouse(std::move(mouse_sender)),
      config_path(root_folder / "skill-macro.json"),
      status(in, START_STATUS),
      orders(in, [](Slot) { return FRESH.order; }),
      prios(in, [](Slot) { return FRESH.prio; }),
      slot_text(in, [](Slot) { return "-"; }),
      roi_text(in, ROI_NONE_TEXT),
      attack_on(in, FRESH_FORM.attack_on),
      click_every(in, FRESH_FORM.click_every),
      zero_ready(in, FRESH_FORM.zero_ready),
      ctrl_mode(in, [](Slot) { return FRESH.ctrl_mode; }),
      ctrl_times(in, [](Slot) { return std::to_string(skill_ctrl::CTRL_DEFAULT.times); }),
      ctrl_delay(in, [](Slot) { return core::format_real(skill_ctrl::CTRL_DEFAULT.delay); }),
      ctrl_label(in, [](Slot) { return "ไม่ใช้"; }),
      ctrl_kind(in, [](Slot) { return FRESH.ctrl_kind; }),
      dialog_msg(in, ""),
      gap(in, DEFAULTS.gap),
      round_pause(in, DEFAULTS.round_pause),
      fbs(in, [](Slot) { return DEFAULTS.fb; }),
      everys(in, [](Slot) { return DEFAULTS.every; }),
      holds(in, [](Slot) { return DEFAULTS.hold; }),
      follow_slot(in, [](Slot) { return FOLLOW_NONE; }),
      follow_times(in, [](Slot) { return FRESH.follow_times; }),
      waits(in, [](Slot) { return DEFAULTS.wait; }),
      preview(in, FRESH_FORM.preview),
      summary(in, SUMMARY_START),
      preset_pick(in, ""),
      preset_name(in, "") {
    // The pointer queries the screen-area code needs are part of the platform layer, so no
    // prototypes are declared here.
    build(parent);
    load();
    refresh_presets();
    refresh_ctrl_text();
    tick_timer = in.after(30, [this] { tick(); });
}

SkillPanel::~SkillPanel() = default;

tk::Command& SkillPanel::keep(tk::Command c) {
    commands_.push_back(std::move(c));
    return commands_.back();
}

void SkillPanel::build(const tk::Widget& parent) {
    auto command = [this](std::function<void()> fn, const char* what) {
        return keep(in.command(std::move(fn), what)).script();
    };
    auto stop_command = [&] { return command([this] { stop(); }, "skill stop"); };

    // 1-2. Title and hotkeys.
    parent.make("ttk::label", "title", {"-text", "สกิลอัตโนมัติ", "-font", font(17)}).pack({"-pady", pad(6, 0)});
    parent
        .make("ttk::label", "hotkeys",
              {"-text",
               "Ctrl+F9 เริ่ม/หยุด · F9 ตกปลา · F11 อาหาร/น้ำ · ออกจากเกมหรือย่อหน้าต่าง = ปล่อยทุกปุ่มและรอจนกลับเข้าเกม",
               "-justify", "center"})
        .pack({"-pady", pad(0, 4)});

    // 3. The step row: pick both rows, test, start/stop.
    const tk::Obj step_font = bold("Leelawadee UI", 14);
    tk::Widget steps = parent.make("ttk::frame", "steps");
    steps.pack({"-pady", 2});
    steps.make("ttk::label", "one", {"-text", "①", "-font", step_font}).pack({"-side", "left"});
    for (const auto& g : skill_core::GROUPS) {
        const Group group = g.group;
        steps
            .make("ttk::button", "pick_" + group_name(group),
                  {"-text", "เลือกแถบ " + std::string(g.title), "-command",
                   command([this, group] { select(group); }, "skill select")})
            .pack({"-side", "left", "-padx", 3});
        steps.make("ttk::label", "roi_" + group_name(group), {"-textvariable", roi_text[group].name(), "-width", 11})
            .pack({"-side", "left"});
    }
    steps.make("ttk::label", "two", {"-text", "②", "-font", step_font}).pack({"-side", "left", "-padx", pad(12, 0)});
    steps.make("ttk::button", "test", {"-text", "ทดสอบการตรวจจับ", "-command", command([this] { test(); }, "skill test")})
        .pack({"-side", "left", "-padx", 3});
    steps.make("ttk::label", "three", {"-text", "③", "-font", step_font}).pack({"-side", "left", "-padx", pad(12, 0)});
    steps
        .make("ttk::button", "toggle",
              {"-text", "เริ่ม/หยุด (Ctrl+F9)", "-command", command([this] { toggle(); }, "skill toggle")})
        .pack({"-side", "left", "-padx", 3});

    // 4. The preset box.
    tk::Widget box = parent.make(
        "ttk::labelframe", "presets",
        {"-text", "พรีเซ็ตการตั้งค่า (เก็บ ลำดับ/Priority/เวลา/Ctrl/พื้นที่ตัวนับ/Attack ของทุกช่อง · ไม่รวมกรอบแถบสกิล)"});
    box.pack({"-fill", "x", "-padx", 14, "-pady", 2});
    tk::Widget row = box.make("ttk::frame", "row");
    row.pack({"-anchor", "w", "-padx", 8, "-pady", 3});
    preset_box = row.make("ttk::combobox", "pick",
                          {"-textvariable", preset_pick.name(), "-state", "readonly", "-width", 26, "-values", ""});
    preset_box.pack({"-side", "left"});
    keep(preset_box.bind("<<ComboboxSelected>>", [this] { preset_selected(); }));
    row.make("ttk::label", "name_label", {"-text", "ชื่อ"}).pack({"-side", "left", "-padx", pad(10, 2)});
    row.make("ttk::entry", "name", {"-textvariable", preset_name.name(), "-width", 20}).pack({"-side", "left"});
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
        auto fn = b.fn;
        row.make("ttk::button", b.name, {"-text", b.text, "-command", command([this, fn] { (this->*fn)(); }, b.name)})
            .pack({"-side", "left", "-padx", b.padx});
    }

    // 5. The slot table: one group table per skill-bar row.
    tk::Widget tables = parent.make("ttk::frame", "tables");
    tables.pack({"-pady", 4, "-padx", 8});
    const std::pair<const char*, const char*> heads[] = {
        {"สกิล", nullptr},         {"ลำดับ", "(0=ปิด)"},   {"Priority", nullptr},
        {"สำรองตามเวลา", "ถ้าอ่านไม่ชัด (วิ)"}, {"กดเป็นรอบ", "ทุก (วิ)"}, {"กด/ค้าง", "(วิ)"},
        {"รอตรวจผล", "(วิ)"},      {"Left Ctrl", "(กดเพื่อตั้ง)"}, {"สถานะ", nullptr},
    };
    std::vector<tk::Widget> group_frames;
    for (std::size_t i = 0; i < skill_core::GROUPS.size(); ++i) {
        const auto& g = skill_core::GROUPS[i];
        tk::Widget table = tables.make("ttk::labelframe", "group_" + group_name(g.group),
                                       {"-text", "แถบ " + std::string(g.title), "-style", "Tight.TLabelframe"});
        table.grid({"-row", 0, "-column", static_cast<int>(i), "-padx", 6, "-sticky", "n"});
        group_frames.push_back(table);
        for (int c = 0; c < 9; ++c) {
            std::string text = heads[c].first;
            if (heads[c].second) text += std::string("\n") + heads[c].second;
            table.make("ttk::label", "head" + std::to_string(c), {"-text", text, "-justify", "center", "-font", font(8)})
                .grid({"-row", 0, "-column", c, "-padx", 3});
        }
        int r = 1;
        for (Slot slot : g.slots) {
            const std::string n(skill_core::slot_name(slot));
            auto cell = [&](int column, const tk::Widget& w, std::vector<tk::Obj> extra) {
                std::vector<tk::Obj> argv = {"grid", w.path(), "-row", r, "-column", column};
                argv.insert(argv.end(), extra.begin(), extra.end());
                in.call(argv);
            };
            const std::string k = "s" + n;  // widget names start with a lower-case letter
            cell(0, table.make("ttk::label", k + "_key", {"-text", n, "-font", bold("Leelawadee UI", 11), "-width", 3}),
                 {"-pady", 1});
            cell(1,
                 table.make("ttk::spinbox", k + "_order",
                            {"-from", 0, "-to", 99, "-width", 4, "-textvariable", orders[slot].name()}),
                 {});
            cell(2, table.make("ttk::checkbutton", k + "_prio", {"-variable", prios[slot].name()}), {});
            cell(3,
                 table.make("ttk::entry", k + "_fb",
                            {"-textvariable", fbs[slot].name(), "-width", 7, "-justify", "center"}),
                 {"-padx", 2});
            cell(4,
                 table.make("ttk::entry", k + "_every",
                            {"-textvariable", everys[slot].name(), "-width", 6, "-justify", "center"}),
                 {"-padx", 2});
            cell(5,
                 table.make("ttk::entry", k + "_hold",
                            {"-textvariable", holds[slot].name(), "-width", 5, "-justify", "center"}),
                 {"-padx", 2});
            cell(6,
                 table.make("ttk::entry", k + "_wait",
                            {"-textvariable", waits[slot].name(), "-width", 5, "-justify", "center"}),
                 {"-padx", 2});
            cell(7,
                 table.make("ttk::button", k + "_ctrl",
                            {"-textvariable", ctrl_label[slot].name(), "-width", 21, "-command",
                             command([this, slot] { open_ctrl(slot); }, "skill left ctrl")}),
                 {"-padx", 2});
            cell(8, table.make("ttk::label", k + "_state", {"-textvariable", slot_text[slot].name(), "-width", 6}), {});
            ++r;
        }
    }
    std::vector<app_theme::Placement> wide, narrow;
    for (std::size_t i = 0; i < group_frames.size(); ++i) {
        const int n = static_cast<int>(i);
        wide.push_back({group_frames[i], {"-row", 0, "-column", n, "-padx", 6, "-sticky", "n"}});
        narrow.push_back({group_frames[i], {"-row", n, "-column", 0, "-padx", 6, "-pady", pad(0, 6), "-sticky", "w"}});
    }
    layouts_.push_back(app_theme::responsive(tables, std::move(wide), std::move(narrow), 1240));

    // 6. The help note, wrapped to the page.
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

    // 7. Left clicks, reading option, timings.
    tk::Widget settings_box =
        parent.make("ttk::labelframe", "settings", {"-text", "คลิกซ้าย · ตัวเลือกการอ่าน · เวลาระหว่างสกิล"});
    settings_box.pack({"-fill", "x", "-padx", 14, "-pady", 4});
    tk::Widget clicks = settings_box.make("ttk::frame", "clicks");
    clicks.pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    clicks
        .make("ttk::checkbutton", "attack",
              {"-text", "กดคลิกซ้ายซ้ำเรื่อย ๆ (เฉพาะตอนเมาส์อยู่บนหน้าต่างเกม)", "-variable", attack_on.name(), "-command",
               stop_command()})
        .pack({"-side", "left"});
    clicks.make("ttk::label", "every_label", {"-text", "คลิกทุก (วิ)"}).pack({"-side", "left", "-padx", pad(12, 4)});
    clicks.make("ttk::entry", "every", {"-textvariable", click_every.name(), "-width", 5, "-justify", "center"})
        .pack({"-side", "left"});
    tk::Widget reading = settings_box.make("ttk::frame", "reading");
    reading.pack({"-anchor", "w", "-padx", 8, "-pady", 2});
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

    // 8. The read-only trial.
    parent
        .make("ttk::checkbutton", "trial",
              {"-text",
               "ทดลองตรวจจับอย่างเดียว — ไม่กดปุ่ม ไม่คลิก (เริ่มต้นเปิดไว้ เอาออกเมื่อผลตรวจตรงกับเกมแล้ว)",
               "-variable", preview.name(), "-command", stop_command()})
        .pack({"-pady", 2});

    // 9. The preview picture, drawn by the screen-area code.
    preview_label = parent.make("ttk::label", "preview");
    preview_label.pack({"-pady", 2});

    // 10. Reading line and status line.
    tk::Widget state = parent.make("ttk::labelframe", "state", {"-text", "สถานะและขั้นตอนปัจจุบัน"});
    state.pack({"-fill", "x", "-padx", 14, "-pady", 2});
    state
        .make("ttk::label", "summary",
              {"-textvariable", summary.name(), "-font", bold("Consolas", 10), "-wraplength", 860})
        .pack({"-anchor", "w", "-padx", 8, "-pady", 2});
    state.make("ttk::label", "status", {"-textvariable", status.name(), "-wraplength", 860, "-justify", "left"})
        .pack({"-anchor", "w", "-padx", 8, "-pady", 2});

    // 11. The button row.
    tk::Widget bar = parent.make("ttk::frame", "buttons");
    bar.pack({"-fill", "x", "-padx", 14, "-pady", 4});
    bar.make("ttk::button", "start", {"-text", "Start", "-command", command([this] { start(); }, "skill start")})
        .pack({"-side", "left", "-expand", 1, "-fill", "x", "-padx", pad(0, 4), "-ipady", 4});
    bar.make("ttk::button", "stop", {"-text", "Stop", "-command", stop_command()})
        .pack({"-side", "left", "-expand", 1, "-fill", "x", "-padx", pad(4, 4), "-ipady", 4});
    bar.make("ttk::button", "save", {"-text", "บันทึกการตั้งค่า", "-command", command([this] { save(); }, "skill save")})
        .pack({"-side", "left", "-padx", 4, "-ipady", 4});
    bar.make("ttk::button", "reset",
             {"-text", "คืนค่าเริ่มต้น", "-command", command([this] { reset_defaults(); }, "skill defaults")})
        .pack({"-side", "left", "-padx", pad(4, 0), "-ipady", 4});

    // 12. The priority note.
    parent
        .make("ttk::label", "note",
              {"-text",
               "Priority: ใช้ก่อนและใช้ซ้ำได้ทุกครั้งที่พร้อม (เรียงตามเลขลำดับ) · ปกติ: ใช้ครั้งเดียวต่อรอบ "
               "ครบแล้วเริ่มรอบใหม่เองจนกดหยุด · ช่องที่อ่านไม่ชัดจะถูกข้าม",
               "-justify", "center", "-wraplength", 860, "-font", font(8)})
        .pack({"-pady", 2});
}

}  // namespace skill_macro
