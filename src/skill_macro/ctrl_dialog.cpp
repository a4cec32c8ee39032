// The Left Ctrl dialog: opening it for a slot, its widgets and what they do.
#include "skill_macro/ctrl_dialog.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "skill_macro/skill_panel.h"
#include "skill_summon/summon_header.h"

namespace skill_macro {
namespace {

using skill_core::Slot;
using skill_ctrl::CtrlMode;
using skill_ctrl::ctrl_text;

// Built as a Tcl list so that the family name, which has spaces in it, stays one element.
tk::Obj font(int size) { return tk::Obj::list({"Leelawadee UI", size}); }
tk::Obj note_font() { return font(8); }
tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }

std::string slot_text(Slot s) { return std::string(skill_core::slot_name(s)); }

// A row of a mode frame: a plain frame whose children go from the left.
tk::Widget row(const tk::Widget& frame, const std::string& name) {
    tk::Widget r = frame.make("ttk::frame", name);
    r.pack({"-anchor", "w", "-padx", 8, "-pady", 3});
    return r;
}

// Adds a small note under the rows of a frame, wrapped at 420 pixels so that long text does not
// widen the dialog.
void hint(const tk::Widget& frame, const std::string& name, const std::string& text) {
    frame.make("ttk::label", name, {"-text", text, "-font", note_font(), "-justify", "left", "-wraplength", 420})
        .pack({"-anchor", "w", "-padx", 8, "-pady", 2});
}

void label(const tk::Widget& r, const std::string& name, const std::string& text) {
    r.make("ttk::label", name, {"-text", text}).pack({"-side", "left"});
}

// The widget is tied to the variable by its Tcl name, so typing changes the tab's form directly
// and there is no step that copies the text back.
void entry(const tk::Widget& r, const std::string& name, const tk::StringVar& var, int width) {
    r.make("ttk::entry", name, {"-textvariable", var.name(), "-width", width, "-justify", "center"})
        .pack({"-side", "left", "-padx", 6});
}

}  // namespace

std::vector<std::string> summon_mode_labels(std::string_view kind) {
    const auto k = skill_summon::kind_from_value(kind).value_or(skill_summon::SummonKind::Turret);
    std::vector<std::string> out;
    // The place of an entry in the list has to equal its number of presses: sync_modes indexes the
    // list by the count, and pick_mode turns the index back into a count.
    for (const auto& [presses, name] : skill_summon::mode_choices(k))
        out.push_back(std::string(name) + " (กด Ctrl " + std::to_string(presses) + " ครั้ง)");
    return out;
}

int summon_position(std::string_view times) {
    const std::optional<double> value = core::parse_real_text(times);
    if (!value || !std::isfinite(*value)) return 0;
    const double n = std::trunc(*value);
    // Clamped while still a double, since converting an out-of-range double to int is undefined.
    // "2.7" is cut to 2 before the clamp, and "-3" ends as 0.
    return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(skill_summon::MAX_PRESSES)));
}

std::vector<std::string> follow_choices(Slot slot) {
    std::vector<std::string> out{std::string(FOLLOW_NONE)};
    for (Slot s : skill_core::SLOTS)
        if (s != slot) out.push_back(slot_text(s));
    return out;
}

// --- the tab's side ---

void SkillPanel::open_ctrl(Slot slot) {
    if (dialog) {
        try {
            // The window may have been destroyed on the Tk side while the handle is still set,
            // hence the question before destroying it.
            if (dialog.exists()) dialog.destroy();
        } catch (const std::exception&) {
            // Already gone: the new dialog is built all the same.
        }
        dialog = {};
    }
    // The old dialog's handlers go only now that none of them is running.
    ctrl_dialog.reset();
    // Set before the new dialog is built, and it keeps its value if that construction throws.
    dialog_slot = slot;
    ctrl_dialog = std::make_unique<CtrlDialog>(*this, slot);
}

void SkillPanel::wait_then(int ms, std::function<void()> fn) {
    // Spent timers are removed before the new one is added, so the list does not grow with each
    // press.
    std::erase_if(ctrl_countdowns, [](const tk::Timer& t) { return !t.pending(); });
    // Nothing cancels a countdown: two presses read twice.
    ctrl_countdowns.push_back(host.root.interp().after(ms, std::move(fn)));
}

// --- the dialog ---

CtrlDialog::CtrlDialog(SkillPanel& tab, Slot slot) : mode_text(tab.host.root.interp(), ""), tab_(tab), slot_(slot) {
    window = tab_.host.root.make("toplevel", "");
    // The tab gets the handle before the widgets exist, which is why a failed build has to clear
    // it again below.
    tab_.dialog = window;
    try {
        build();
    } catch (...) {
        // A half-built dialog would edit the form with half its widgets.
        tab_.dialog = {};
        if (window.exists()) window.destroy();
        // Rethrown so that make_unique fails in open_ctrl; ctrl_dialog was reset there and stays
        // empty.
        throw;
    }
}

// Wraps a member function as a Tcl command and returns the script that a widget's -command takes.
// The command object is kept in handlers_, so it lives as long as this dialog object and the
// captured this stays valid for it.
tk::Obj CtrlDialog::command(void (CtrlDialog::*fn)(), const char* what) {
    handlers_.push_back(tab_.host.root.interp().command([this, fn] { (this->*fn)(); }, what));
    return handlers_.back().script();
}

// Like command, but for a method of the tab, called with this dialog's slot; the pick, remember
// and test buttons use it.
tk::Obj CtrlDialog::call_out(void (SkillPanel::*fn)(Slot), const char* what) {
    handlers_.push_back(tab_.host.root.interp().command([this, fn] { (tab_.*fn)(slot_); }, what));
    return handlers_.back().script();
}

// The order matters: the mode frames, the follow-up frame and the message label must all exist
// before show_mode runs, because it packs the frames relative to the message.
void CtrlDialog::build() {
    tk::Interp& in = tab_.host.root.interp();
    const std::string s = slot_text(slot_);
    const std::string& top = window.path();
    in.call({"wm", "title", top, "Left Ctrl ของสกิล " + s});
    in.call({"wm", "transient", top, tab_.host.root.path()});
    in.call({"wm", "resizable", top, 0, 0});
    // The message variable belongs to the tab and outlives a dialog, so text from the previous one
    // would show up here.
    tab_.dialog_msg.set("");

    window
        .make("ttk::label", "heading",
              {"-text", "สกิล " + s + " ต้องกด Left Ctrl ไหม", "-font", tk::Obj::list({"Leelawadee UI", 11, "bold"})})
        .pack({"-anchor", "w", "-padx", 10, "-pady", 3});
    const tk::Obj show = command(&CtrlDialog::show_mode, "left ctrl mode");
    // Each button stores its own label in ctrl_mode, which is why the mode is compared with
    // ctrl_text elsewhere and not with mode_value.
    for (CtrlMode m : skill_ctrl::CTRL_MODES) {
        const std::string text(ctrl_text(m));
        window
            .make("ttk::radiobutton", "mode_" + std::string(skill_ctrl::mode_value(m)),
                  {"-text", text, "-variable", tab_.ctrl_mode[slot_].name(), "-value", text, "-command", show})
            .pack({"-anchor", "w", "-padx", 14});
    }

    // The three builders create and fill their frames but do not pack them; show_mode decides
    // which one is visible.
    const tk::Widget after = build_after();
    const tk::Widget count = build_count();
    const tk::Widget summon = build_summon();
    frames = {{CtrlMode::After, after}, {CtrlMode::Count, count}, {CtrlMode::Summon, summon}};
    build_chain();

    message = window.make("ttk::label", "message",
                          {"-textvariable", tab_.dialog_msg.name(), "-wraplength", 420, "-justify", "left"});
    message.pack({"-anchor", "w", "-padx", 10, "-pady", 3});

    // Fills the mode box and its text first. In summon mode show_mode then writes the chosen entry
    // back to the tap count.
    sync_modes();
    show_mode();
    show_chain();

    window.make("ttk::button", "ok", {"-text", "ตกลง", "-command", command(&CtrlDialog::done, "left ctrl done")})
        .pack({"-pady", 6});
    // Closing by the title bar takes the same path as the button, so the edits are saved either
    // way and there is no cancel.
    in.call({"wm", "protocol", top, "WM_DELETE_WINDOW", command(&CtrlDialog::done, "left ctrl close")});
}

tk::Widget CtrlDialog::build_after() {
    tk::Widget after = window.make("ttk::labelframe", "after", {"-text", "หลังใช้สกิลเสร็จ"});
    tk::Widget r = row(after, "delay");
    label(r, "text", "รอหลังกดสกิลกี่วินาที (เท่ากับเวลาร่ายจนจบ)");
    entry(r, "value", tab_.ctrl_delay[slot_], 6);
    r = row(after, "times");
    label(r, "text", "แล้วกด Ctrl กี่ครั้ง");
    // The same ctrl_times variable stands behind this entry, the one in the count frame and the
    // summon mode box, so a count typed in one mode carries over to the others.
    entry(r, "value", tab_.ctrl_times[slot_], 5);
    return after;
}

tk::Widget CtrlDialog::build_count() {
    tk::Widget count = window.make("ttk::labelframe", "count", {"-text", "เมื่อตัวนับบนจอเต็ม (เช่น 6/6)"});
    tk::Widget r = row(count, "pick");
    label(r, "step", "1. ");
    // Picking, remembering and testing are shared with the summon frame; remember_counter and
    // test_counter look at the slot's mode to tell the two apart.
    r.make("ttk::button", "button",
           {"-text", "ลากกรอบครอบตัวนับ", "-command", call_out(&SkillPanel::pick_counter, "left ctrl pick")})
        .pack({"-side", "left"});
    r = row(count, "remember");
    label(r, "step", "2. ");
    r.make("ttk::button", "button",
           {"-text", "จำภาพตอนนี้", "-command", call_out(&SkillPanel::remember_counter, "left ctrl remember")})
        .pack({"-side", "left"});
    r.make("ttk::label", "note", {"-text", "(กดตอนตัวนับในเกมอยู่ที่ค่าที่ต้องการแล้ว)", "-font", note_font()})
        .pack({"-side", "left", "-padx", 6});
    r = row(count, "test");
    label(r, "step", "3. ");
    r.make("ttk::button", "button",
           {"-text", "ทดสอบ", "-command", call_out(&SkillPanel::test_counter, "left ctrl test")})
        .pack({"-side", "left"});
    r.make("ttk::label", "text", {"-text", "แล้วกด Ctrl กี่ครั้ง"}).pack({"-side", "left", "-padx", pad(12, 0)});
    entry(r, "value", tab_.ctrl_times[slot_], 5);
    hint(count, "hint",
         "บอทกด Ctrl เมื่อภาพตัวนับตรงกับที่จำไว้ ไม่ต้องพิมพ์เลขอะไรเลย · ตัวนับกลับไปต่ำกว่าแล้วค่อยกดรอบใหม่");
    return count;
}

tk::Widget CtrlDialog::build_summon() {
    tk::Widget summon = window.make(
        "ttk::labelframe", "summon", {"-text", "เรียกป้อม / โทเทม (มี UI \"CTRL สลับโหมด\" ขึ้นเมื่อเรียกออกมา)"});
    tk::Widget r = row(summon, "kind");
    label(r, "text", "อาชีพ");
    // One script serves all the kind buttons, since Tk has already written the new kind to
    // ctrl_kind when it runs.
    const tk::Obj kind_changed = command(&CtrlDialog::change_kind, "left ctrl kind");
    for (skill_summon::SummonKind k : skill_summon::KINDS) {
        const std::string value(skill_summon::kind_value(k));
        r.make("ttk::radiobutton", value,
               {"-text", std::string(skill_summon::kind_text(k)), "-variable", tab_.ctrl_kind[slot_].name(), "-value",
                value, "-command", kind_changed})
            .pack({"-side", "left", "-padx", 6});
    }
    r = row(summon, "mode");
    label(r, "text", "ให้อยู่โหมด");
    // The list starts empty because the entries depend on the kind; sync_modes fills it at the end
    // of build and on later changes.
    mode_box = r.make("ttk::combobox", "box",
                      {"-textvariable", mode_text.name(), "-state", "readonly", "-width", 24, "-values", ""});
    mode_box.pack({"-side", "left", "-padx", 6});
    // This event comes from a choice made by the user, not from setting mode_text in code, so
    // sync_modes does not trigger pick_mode through it.
    handlers_.push_back(mode_box.bind("<<ComboboxSelected>>", [this] { pick_mode(); }));
    summon
        .make("ttk::label", "first",
              {"-text", "เรียกครั้งแรกจะอยู่โหมดแรกเสมอ กด Ctrl แต่ละครั้งเลื่อนไปโหมดถัดไป", "-font", note_font()})
        .pack({"-anchor", "w", "-padx", 8});
    r = row(summon, "pick");
    label(r, "step", "1. ");
    r.make("ttk::button", "button",
           {"-text", "ลากกรอบครอบ UI", "-command", call_out(&SkillPanel::pick_counter, "left ctrl pick")})
        .pack({"-side", "left"});
    r = row(summon, "remember");
    label(r, "step", "2. ");
    r.make("ttk::button", "button",
           {"-text", "จำ UI ตอนนี้", "-command", call_out(&SkillPanel::remember_counter, "left ctrl remember")})
        .pack({"-side", "left"});
    r.make("ttk::label", "note", {"-text", "(กดตอนเรียกป้อม/โทเทมออกมาแล้วเห็น UI)", "-font", note_font()})
        .pack({"-side", "left", "-padx", 6});
    r = row(summon, "test");
    label(r, "step", "3. ");
    r.make("ttk::button", "button",
           {"-text", "ทดสอบ", "-command", call_out(&SkillPanel::test_counter, "left ctrl test")})
        .pack({"-side", "left"});
    hint(summon, "hint",
         "UI หายนานเกิน 1.5 วินาที = ป้อม/โทเทมแตก รอบหน้าที่เรียกใหม่จะกด Ctrl ให้อีกครั้ง\n"
         "ช่อง \"กด/ค้าง\" ของสกิลนี้ควรเป็นค่าสั้น (เช่น 0.1) เพราะกดค้างจะทำลายป้อม/โทเทม");
    return summon;
}

void CtrlDialog::build_chain() {
    chain = window.make("ttk::labelframe", "chain", {"-text", "หลังใช้สกิลนี้ (และกด Ctrl เสร็จแล้ว) → กดสกิลต่อ"});
    tk::Widget r = row(chain, "follow");
    label(r, "slot_text", "กดช่อง");
    std::vector<tk::Obj> choices;
    // The slot itself is left out of the choices, so it cannot be picked as its own follow-up.
    for (const std::string& c : follow_choices(slot_)) choices.emplace_back(c);
    r.make("ttk::combobox", "slot",
           {"-textvariable", tab_.follow_slot[slot_].name(), "-state", "readonly", "-width", 7, "-values",
            tk::Obj::list(choices)})
        .pack({"-side", "left", "-padx", 6});
    label(r, "times_text", "จำนวน");
    entry(r, "times", tab_.follow_times[slot_], 4);
    label(r, "unit", "ครั้ง");
    hint(chain, "hint",
         "กดทีละครั้ง รอให้ภาพบอกว่าช่องนั้นพร้อมอีกครั้งแล้วค่อยกดครั้งถัดไป จนครบ · ต้องเลือกแถบสกิลของช่องนั้นไว้\n"
         "ถ้าสกิลนี้ใช้ Ctrl จะรอ Ctrl เสร็จก่อน (ป้อม/โทเทมต้องเห็น UI ขึ้นก่อน)");
}

// Shows the frame of the selected mode and hides the others. A mode without a frame, such as none,
// hides all three.
void CtrlDialog::show_mode() {
    const std::string mode = tab_.ctrl_mode[slot_].get();
    if (mode == ctrl_text(CtrlMode::Summon) && mode_box) {
        // Brings a count typed in another mode into the range of the summon modes: "2.7" selects
        // entry 2, and pick_mode then stores "2". The order matters, because pick_mode reads the
        // text that sync_modes has just set.
        sync_modes();
        pick_mode();
    }
    for (const auto& [key, frame] : frames) {
        // Packing before the message keeps the frame above it however often the mode changes.
        if (mode == ctrl_text(key))
            frame.pack({"-fill", "x", "-padx", 10, "-pady", 3, "-before", message.path()});
        else
            frame.pack_forget();
    }
    // The follow-up frame is packed again after the mode frame. Both go directly before the
    // message, so the one packed last ends up nearest to it, and the follow-up stays below the
    // mode frame.
    if (chain) show_chain();
}

std::vector<std::string> CtrlDialog::mode_labels() const { return summon_mode_labels(tab_.ctrl_kind[slot_].get()); }

// Reloads the box for the current kind and selects the entry that the tap count names. It changes
// only the box and its text, not ctrl_times.
void CtrlDialog::sync_modes() {
    const std::vector<std::string> labels = mode_labels();
    std::vector<tk::Obj> values(labels.begin(), labels.end());
    mode_box.configure({"-values", tk::Obj::list(values)});
    // The index is safe from bad typing because summon_position clamps it, but mode_choices must
    // supply an entry for each count from 0 to MAX_PRESSES.
    mode_text.set(labels[static_cast<std::size_t>(summon_position(tab_.ctrl_times[slot_].get()))]);
}

void CtrlDialog::pick_mode() {
    const std::vector<std::string> labels = mode_labels();
    const auto it = std::find(labels.begin(), labels.end(), mode_text.get());
    // Text that matches no entry leaves the count as it was. The third entry has index 2 and is
    // stored as "2".
    if (it != labels.end()) tab_.ctrl_times[slot_].set(std::to_string(it - labels.begin()));
}

// The count is kept when the kind changes, so entry 1 of the old kind becomes entry 1 of the new
// one, under its new name.
void CtrlDialog::change_kind() { sync_modes(); }

void CtrlDialog::show_chain() {
    // Forgetting the frame first takes it out of the packing order, so that it is placed anew and
    // does not keep its old position.
    chain.pack_forget();
    chain.pack({"-fill", "x", "-padx", 10, "-pady", 3, "-before", message.path()});
}

void CtrlDialog::done() {
    tab_.refresh_ctrl_text(slot_);
    tab_.save();
    // Only the handle is cleared. The CtrlDialog object has to survive, since this method runs
    // inside one of its own handlers; open_ctrl releases it later.
    tab_.dialog = {};
    if (window.exists()) window.destroy();
}

}  // namespace skill_macro
