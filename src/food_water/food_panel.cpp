// The food/water tab: construction, run control, the tick, settings and the number-area picker.
#include "food_water/food_panel.h"

#include <algorithm>
#include <exception>
#include <span>

#include <opencv2/imgproc.hpp>

#include "app_theme/width_layout.h"
#include "core/attempts.h"
#include "core/files.h"
#include "core/rounding.h"
#include "core/user_error.h"
#include "game_window/area_picker.h"
#include "game_window/game_window.h"

namespace food_water {
namespace {

constexpr int TICK_MS = 75;
constexpr int F11 = static_cast<int>(platform::VirtualKey::F11);
constexpr double COUNTDOWN = 3.0;
// Seconds the item key stays down at least. The key-up waits for a timer round, so with rounds 75
// ms apart it usually comes about 150 ms after the press.
constexpr double HOLD = 0.1;
constexpr double READ_EVERY = 1.0;
// Seconds from the start of a read to its handling, beyond which handle() drops the result.
constexpr double LATE_AFTER = 2.5;
constexpr int PICK_DELAY_MS = 3000;

constexpr const char* HINT_TEXT =
    "• ลากครอบเฉพาะเลขเปอร์เซ็นต์พร้อม % (ไม่เอาจำนวนไอเท็ม)\n"
    "• อ่านภาพในเครื่อง ไม่ส่งภาพส่วนนี้ขึ้นเซิร์ฟเวอร์\n"
    "• ระหว่างตกปลา อ่านค่าได้แต่จะไม่ใช้ไอเท็ม ถ้าตกปลาต่อเนื่อง ให้หยุดตกปลาท้ายรอบก่อน\n"
    "• F9 ตกปลา · F10 รายงานปัญหา";

// Index of a kind in the two-element arrays and, doubled, its first grid row.
int at(Kind k) { return k == Kind::food ? 0 : 1; }

tk::Obj pad(int before, int after) { return tk::Obj::list({before, after}); }

// Box sizes the reader is made for, in screen pixels.
bool box_size_ok(int w, int h) { return w >= 12 && w <= 300 && h >= 8 && h <= 100; }

}  // namespace

// The Tk variables take their interpreter from host before host_ moves it away. Members initialise
// in declaration order, so host_ must stay declared after them. The worker is created before the
// first tick is armed because each round asks it for results.
FoodPanel::FoodPanel(FoodHost host, const tk::Widget& parent, const std::filesystem::path& root_folder,
                     SendKey send_key, RailProbe rail_probe, OpenReader open_reader)
    : keys{tk::StringVar(host.root.interp(), "V"), tk::StringVar(host.root.interp(), "G")},
      status(host.root.interp(), IDLE_TEXT),
      preview(host.root.interp(), true),
      limits{tk::StringVar(host.root.interp(), "10"), tk::StringVar(host.root.interp(), "10")},
      cooldown(host.root.interp(), "30"),
      roi_labels{tk::StringVar(host.root.interp(), NOT_PICKED_TEXT), tk::StringVar(host.root.interp(), NOT_PICKED_TEXT)},
      readings{tk::StringVar(host.root.interp(), NOT_READ_TEXT), tk::StringVar(host.root.interp(), NOT_READ_TEXT)},
      host_(std::move(host)),
      in_(host_.root.interp()),
      send_key_(std::move(send_key)),
      config_path_(root_folder / SETTINGS_FILE) {
    build(parent);
    load();

    platform::Platform& user = host_.user;
    const core::Clock& clock = host_.clock;
    WorkerAccess access;
    access.foreground = [this] { return front_.load(); };
    access.grab = [&user](const platform::Box& b) { return user.grab(b); };
    access.rail_probe = std::move(rail_probe);
    access.open_reader = std::move(open_reader);
    access.now = [&clock] { return clock.monotonic(); };
    worker_ = std::make_unique<ReadWorker>(std::move(access));

    tick_timer_ = in_.after(TICK_MS, [this] { tick(); });
}

// The worker is stopped here while front_ and the host, which its callbacks use, still exist.
FoodPanel::~FoodPanel() {
    tick_timer_.cancel();
    pick_timers_.clear();
    if (worker_) worker_->stop();
    pickers_.clear();
}

// The returned reference holds only until the next push_back, which may move the vector's storage;
// build() takes the script from it at once.
tk::Command& FoodPanel::keep(tk::Command c) {
    commands_.push_back(std::move(c));
    return commands_.back();
}

void FoodPanel::build(const tk::Widget& parent) {
    auto script = [this](std::function<void()> fn, const char* what) { return keep(in_.command(std::move(fn), what)).script(); };

    body = parent.make("ttk::frame", "body", {"-padding", tk::Obj::list({16, 10, 16, 4})});
    body.pack({"-fill", "x"});
    in_.call({"grid", "columnconfigure", body.path(), 0, "-weight", 3});
    in_.call({"grid", "columnconfigure", body.path(), 1, "-weight", 2});

    tk::Widget setup = body.make("ttk::labelframe", "setup", {"-text", "อาหาร / น้ำอัตโนมัติ · F11 เริ่ม / หยุด"});
    setup.grid({"-row", 0, "-column", 0, "-sticky", "nsew", "-padx", pad(0, 8)});
    tk::Widget table = setup.make("ttk::frame", "table");
    table.pack({"-anchor", "w"});

    std::vector<tk::Obj> names;
    for (const auto& [name, scan] : ITEM_KEYS) names.emplace_back(name);
    for (Kind kind : KINDS) {
        // Each kind fills two grid rows: food 0 and 1, water 2 and 3, with the controls on the
        // upper row and the reading below them.
        const int r = at(kind);
        const std::string k(kind_name(kind));
        const std::string title(kind_title(kind));
        table.make("ttk::label", k + "_title", {"-text", title, "-style", "Title.TLabel"})
            .grid({"-row", 2 * r, "-column", 0, "-padx", pad(0, 10), "-pady", pad(6, 0), "-sticky", "w"});
        table.make("ttk::combobox", k + "_key",
                   {"-textvariable", keys[r].name(), "-values", tk::Obj::list(names), "-state", "readonly", "-width", 5})
            .grid({"-row", 2 * r, "-column", 1, "-padx", pad(0, 8), "-pady", pad(6, 0)});
        table.make("ttk::label", k + "_when", {"-text", "ใช้เมื่อ ≤"}).grid({"-row", 2 * r, "-column", 2, "-pady", pad(6, 0)});
        table.make("ttk::spinbox", k + "_limit", {"-from", 1, "-to", 100, "-textvariable", limits[r].name(), "-width", 5})
            .grid({"-row", 2 * r, "-column", 3, "-padx", 4, "-pady", pad(6, 0)});
        table.make("ttk::label", k + "_percent", {"-text", "%"}).grid({"-row", 2 * r, "-column", 4, "-pady", pad(6, 0)});
        table.make("ttk::button", k + "_pick",
                   {"-text", "เลือกตัวเลข " + title, "-command", script([this, kind] { select(kind); }, "select number")})
            .grid({"-row", 2 * r, "-column", 5, "-padx", pad(12, 8), "-pady", pad(6, 0)});
        table.make("ttk::label", k + "_area", {"-textvariable", roi_labels[r].name(), "-style", "Hint.TLabel"})
            .grid({"-row", 2 * r, "-column", 6, "-pady", pad(6, 0), "-sticky", "w"});
        table.make("ttk::label", k + "_reading",
                   {"-textvariable", readings[r].name(), "-style", "Hint.TLabel", "-wraplength", 420})
            .grid({"-row", 2 * r + 1, "-column", 1, "-columnspan", 6, "-sticky", "w", "-pady", pad(2, 4)});
    }

    tk::Widget row = setup.make("ttk::frame", "cooldown_row");
    row.pack({"-anchor", "w", "-pady", pad(10, 4)});
    row.make("ttk::label", "label", {"-text", "พักระหว่างใช้ไอเท็ม (วินาที)"}).pack({"-side", "left"});
    row.make("ttk::spinbox", "cooldown", {"-from", 20, "-to", 300, "-textvariable", cooldown.name(), "-width", 6})
        .pack({"-side", "left", "-padx", 8});
    // Toggling this box ends a run or countdown, so a running watch cannot slip from reading only
    // into pressing keys through it.
    setup
        .make("ttk::checkbutton", "preview",
              {"-text", "ทดลองอ่านค่าอย่างเดียว ไม่กดไอเท็ม (เริ่มต้นเปิดไว้)", "-variable", preview.name(), "-command",
               script([this] { stop(); }, "read-only")})
        .pack({"-anchor", "w", "-pady", 4});
    tk::Widget buttons = setup.make("ttk::frame", "buttons");
    buttons.pack({"-anchor", "w", "-pady", pad(8, 0)});
    buttons
        .make("ttk::button", "start",
              {"-text", "เริ่ม/หยุดอาหาร/น้ำ", "-style", "Accent.TButton", "-command", script([this] { start(); }, "food start")})
        .pack({"-side", "left"});
    buttons.make("ttk::button", "stop", {"-text", "หยุดอาหาร/น้ำ", "-command", script([this] { stop(); }, "food stop")})
        .pack({"-side", "left", "-padx", 6});
    buttons.make("ttk::button", "save", {"-text", "บันทึกการตั้งค่า", "-command", script([this] { save(); }, "food save")})
        .pack({"-side", "left"});

    tk::Widget notes = body.make("ttk::labelframe", "notes", {"-text", "ควรรู้"});
    notes.grid({"-row", 0, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0)});
    tk::Widget hint = notes.make("ttk::label", "hint", {"-text", HINT_TEXT, "-justify", "left", "-wraplength", 420});
    layouts_.push_back(app_theme::fluid(hint, 10, 180));
    hint.pack({"-anchor", "w"});

    using app_theme::ColumnOptions;
    using app_theme::Placement;
    std::vector<Placement> wide = {
        {setup, {"-row", 0, "-column", 0, "-sticky", "nsew", "-padx", pad(0, 8)}},
        {notes, {"-row", 0, "-column", 1, "-sticky", "nsew", "-padx", pad(8, 0)}},
    };
    // Here the notes move from beside the form to below it, and column 1 loses its weight so that
    // the empty column claims no share of the width.
    std::vector<Placement> narrow = {
        {setup, {"-row", 0, "-column", 0, "-sticky", "nsew"}},
        {notes, {"-row", 1, "-column", 0, "-sticky", "nsew", "-pady", pad(12, 0)}},
    };
    std::vector<ColumnOptions> wide_cols = {{0, {"-weight", 3}}, {1, {"-weight", 2}}};
    std::vector<ColumnOptions> narrow_cols = {{0, {"-weight", 1}}, {1, {"-weight", 0}}};
    layouts_.push_back(
        app_theme::responsive(body, std::move(wide), std::move(narrow), 950, std::move(wide_cols), std::move(narrow_cols)));

    live = parent.make("ttk::labelframe", "live", {"-text", "สถานะและภาพที่อ่านได้"});
    live.pack({"-fill", "both", "-expand", 1, "-padx", 16, "-pady", pad(8, 14)});
    tk::Widget line = live.make("ttk::label", "status", {"-textvariable", status.name(), "-wraplength", 400});
    layouts_.push_back(app_theme::fluid(line));
    line.pack({"-anchor", "w"});
    for (Kind kind : KINDS) {
        photo_labels[at(kind)] = live.make("ttk::label", std::string(kind_name(kind)) + "_picture");
        photo_labels[at(kind)].pack({"-anchor", "w", "-pady", 3});
    }
}

// --- run control ---

void FoodPanel::start() {
    // A paused run still has running set, and a countdown has only start_at set, so both are
    // stopped here.
    if (running || start_at != 0) {
        stop();
        return;
    }
    try {
        // Called for its exception alone: a bad form is refused before anything changes. The
        // result is dropped because handle() reads the form again for each result.
        settings();
        if (!rois.both()) throw core::UserError(NEED_AREAS_TEXT);
        // A fresh object drops the old history and check, while the two waits carry over so that a
        // restart cannot shorten them. After a use at 100 s with a 30 s cooldown, a restart at 110
        // s still waits until 130 s.
        Consumption next;
        next.cooldown = control.cooldown;
        next.block_until = control.block_until;
        control = next;
        ++generation;
        // No window is chosen yet; run_tick() takes the one in front when this time comes.
        start_at = host_.clock.monotonic() + COUNTDOWN;
        status.set(COUNTDOWN_TEXT);
    } catch (const std::exception& e) {
        status.set(e.what());
    }
}

// The run state is cleared before the key-up is sent, so a refusal cannot leave the watch running.
// In that case held stays set and run_tick() tries the key again.
void FoodPanel::stop() {
    running = false;
    start_at = 0;
    // Makes run_tick() discard a read that is still under way.
    ++generation;
    paused_at.reset();
    std::optional<std::string> refused;
    try {
        release_all();
    } catch (...) {
        refused = core::message_of(std::current_exception());
    }
    // Only the check and the readings go. The cooldown and block_until stay, so fishing can remain
    // blocked for a while after a stop.
    control.pending.reset();
    for (Kind k : KINDS) control.history[k].clear();
    status.set(refused ? FAILURE_PREFIX + *refused : std::string(STOPPED_TEXT));
}

void FoodPanel::pause(double now) {
    // run_tick() calls this on every round spent away from the game. Only the first call stamps
    // paused_at, so resume() can measure the whole gap.
    if (!paused_at) {
        paused_at = now;
        ++generation;
        // Readings from before the pause must not count together with later ones towards three in
        // agreement.
        for (Kind k : KINDS) control.history[k].clear();
    }
    // A refused key-up throws past the status line below; during a round, tick() catches it and
    // ends the run.
    release_all();
    status.set(PAUSED_TEXT);
}

void FoodPanel::resume(double now) {
    if (!paused_at) return;
    // Time away does not count against the check. With a deadline of 115 s and a pause from 105 s
    // to 125 s, the deadline becomes 135 s, which again leaves 10 s.
    if (control.pending) control.pending->deadline += now - *paused_at;
    paused_at.reset();
    // Makes a new read due at once instead of after the rest of the interval.
    next_read = 0;
    status.set(RESUMED_TEXT);
}

void FoodPanel::release_all() {
    if (!held) return;
    // held is cleared only after the send returns. If the send throws, the key still counts as
    // held and can be released later.
    send_key_(*held, false);
    held.reset();
}

feature::FeatureState FoodPanel::state() const {
    return {target, start_at, running, paused_at, preview.get(), status.get()};
}

core::AreaMap FoodPanel::areas() const {
    core::AreaMap areas;
    for (const auto& [kind, area] : rois.items()) areas[std::string(kind_name(kind))] = area;
    return areas;
}

void FoodPanel::close() {
    if (closed) return;
    stop();
    closed = true;
    tick_timer_.cancel();
}

// A key whose key-up was refused keeps fishing blocked even after block_until has passed.
bool FoodPanel::blocks_fishing() const { return held.has_value() || host_.clock.monotonic() < control.block_until; }

// --- the tick ---

void FoodPanel::tick() {
    // A round that still fires after close() returns without re-arming, which ends the timer
    // chain.
    if (closed) return;
    try {
        run_tick(host_.clock.monotonic());
    } catch (...) {
        // The text is taken first and shown last because stop() writes its own status in between.
        const std::string message = core::message_of(std::current_exception());
        stop();
        status.set(FAILURE_PREFIX + message);
    }
    // Armed after a failed round too, so F11 and the retry of a held key keep working.
    tick_timer_ = in_.after(TICK_MS, [this] { tick(); });
}

// The order of steps matters. The window state is settled before results are taken, so a result
// arriving on the round in which the game loses focus meets an open pause and is dropped. New
// reads come last, after an arrived result has freed the worker.
void FoodPanel::run_tick(double now) {
    platform::Platform& user = host_.user;
    const platform::WindowId front = user.foreground_window();
    front_.store(front);

    const bool down = user.key_down(platform::VirtualKey::F11);
    const auto was = hotkeys.find(F11);
    const bool was_down = was != hotkeys.end() && was->second;
    hotkeys[F11] = down;
    // Acts on the change from up to down, so holding F11 toggles once. With no entry in hotkeys
    // yet, the key counts as having been up.
    if (down && !was_down) start();

    // Runs whether or not the watch is on, so a key-up refused in stop() is sent again here.
    // Another refusal leaves held set and goes to the handler in tick().
    if (held && now >= release_at) {
        send_key_(*held, false);
        held.reset();
    }

    if (start_at != 0 && now >= start_at) {
        start_at = 0;
        // The window in front at the end of the countdown is the target for the whole run. running
        // is set after it because the checks below dereference target.
        target = foreground_target();
        running = true;
    }

    if (running) {
        if (!user.window_exists(*target)) {
            stop();
            // A key still held means its key-up was refused: that report stays on screen.
            if (!held) status.set(GAME_CLOSED_TEXT);
        } else if (user.window_minimised(*target) || front != *target) {
            pause(now);
        } else {
            // Reached on every round with the game in front; it returns at once unless a pause is
            // open.
            resume(now);
        }
    }

    while (std::optional<ReadResult> r = worker_->take()) {
        // Cleared for discarded results as well, or no further read would ever be handed over.
        inflight = false;
        // Stop and start each raise generation, so a read begun under 4 and arriving after a
        // restart meets 6 and is dropped.
        if (r->generation != generation || !running || paused_at) continue;
        handle(*r, now);
    }

    // The inflight test keeps reads from piling up: one that takes 1.5 s delays the next, which
    // then starts on the round that takes its result.
    if (running && !paused_at && !inflight && now >= next_read) hand_over(now);
}

void FoodPanel::handle(const ReadResult& r, double now) {
    if (r.error == std::string(FOCUS_CHANGED)) {
        // The game was in front when this round looked, yet the worker saw the focus change. If
        // the game is in front on the next round, resume() ends this pause.
        pause(now);
        return;
    }
    // Goes to tick(), which stops the run and shows the text.
    if (r.error && !r.error->empty()) throw core::UserError(*r.error);
    // A read begun at 20.0 s still counts at 22.5 s but not at 22.6 s. The histories are emptied
    // so that three agreeing readings are always recent and consecutive.
    if (now - r.started > LATE_AFTER) {
        for (Kind k : KINDS) control.history[k].clear();
        status.set(LATE_TEXT);
        return;
    }
    // A kind with no read in this result stays empty, which sample() treats as unreadable.
    PerKind<std::optional<int>> values;
    for (const KindRead& read : r.reads) {
        values[read.kind] = read.value;
        show(read);
    }
    // Read from the form for each result, so a changed limit or key takes effect during the run.
    // An invalid entry throws and ends it.
    const Settings s = settings();
    const bool fishing = host_.fishing_active && host_.fishing_active();
    const bool updating = host_.updating && host_.updating();
    // A visible rail blocks item use even when the fishing hook reports nothing active; an unset
    // hook counts as inactive.
    const bool blocked = r.rail_visible || fishing || updating;
    const Consumption::Decision d = control.sample(values, now, s.limits, blocked);
    if (d.message.rfind("STOP:", 0) == 0) {
        // stop() comes first because it sets its own status. If the key-up was refused there, that
        // report is kept and the message below is skipped.
        stop();
        if (!held) status.set(d.message);
        return;
    }
    status.set(preview.get() ? READ_ONLY_PREFIX + d.message : d.message);
    // The foreground window is asked for again just before the press, since focus may have moved
    // since the start of the round. In read-only mode used() is not called either, so no check or
    // cooldown begins and the same kind may be due again on the next reading.
    if (d.kind && !preview.get() && !blocked && host_.user.foreground_window() == *target) {
        const Kind kind = *d.kind;
        const std::string& name = s.keys[kind];
        // Set before the press, so that if the send throws, the key still counts as held and a
        // key-up follows.
        held = *item_scan(name);
        send_key_(*held, true);
        release_at = now + HOLD;
        // Reached only after the press went through, so a refused one opens no check or cooldown.
        // The value is present: sample() returns a kind only with a full history, and a missing
        // reading would have emptied it.
        control.used(kind, *values[kind], now, s.cooldown);
        status.set("ใช้" + std::string(kind_title(kind)) + " ปุ่ม " + name + " · รอตรวจผล");
    }
}

void FoodPanel::show(const KindRead& read) {
    const int i = at(read.kind);
    const std::string value = read.value ? std::to_string(*read.value) + "%" : UNREADABLE_TEXT;
    readings[i].set(std::string(kind_title(read.kind)) + ": " + value + " · " + read.text);
    // The text has been updated by now; without an image, the previous picture stays on screen.
    if (read.image.empty()) return;
    cv::Mat shown = read.image;
    // Fits the picture into 240 x 60 without enlarging it: 480 x 60 gives a scale of 0.5 and is
    // shown as 240 x 30.
    const double scale = std::min({1.0, 240.0 / read.image.cols, 60.0 / read.image.rows});
    if (scale < 1.0) {
        // The lower bound of 1 keeps a very thin picture from rounding down to a zero size, which
        // resize rejects.
        const int w = std::max(1, static_cast<int>(read.image.cols * scale));
        const int h = std::max(1, static_cast<int>(read.image.rows * scale));
        cv::resize(read.image, shown, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    }
    tk::show_picture(photo_labels[i], photos_[i], shown);
}

void FoodPanel::hand_over(double now) {
    // Looked up for each job, so the boxes follow the game window when it is moved or resized.
    const platform::Rect c = client_rect(*target);
    ReadJob job;
    job.generation = generation;
    job.hwnd = *target;
    job.game_rect = c;
    for (const auto& [kind, a] : rois.items()) {
        // Areas are stored as fractions of the client area: x, y, width, height. With the client
        // at left 100 and 1920 wide, an x of 0.25 gives 580 and a width of 0.05 gives 96 pixels.
        const int rx = c.left + core::round_int(a[0] * c.width);
        const int ry = c.top + core::round_int(a[1] * c.height);
        const int rw = core::round_int(a[2] * c.width);
        const int rh = core::round_int(a[3] * c.height);
        // The same fractions give other pixel sizes after a resize: a box 20 wide in a 1920-pixel
        // client is 10 wide at 960, below the minimum of 12. The exception ends the run through
        // tick().
        if (!box_size_ok(rw, rh)) throw core::UserError(AREA_CHANGED_TEXT);
        job.boxes.emplace_back(kind, platform::Box{rx, ry, rx + rw, ry + rh});
    }
    // No read is in flight, so the worker has taken the last job: the queue has room.
    worker_->put(std::move(job));
    inflight = true;
    next_read = now + READ_EVERY;
}

// --- settings ---

Settings FoodPanel::settings() const {
    FormText form;
    for (Kind k : KINDS) {
        form.limits[k] = limits[at(k)].get();
        form.keys[k] = keys[at(k)].get();
    }
    form.cooldown = cooldown.get();
    return check_settings(form);
}

void FoodPanel::save() {
    try {
        // The form is checked while the arguments are built, so an invalid one throws before the
        // file is touched.
        core::write_file_atomic(config_path_, settings_text(rois, settings()));
        status.set(SAVED_TEXT);
    } catch (const std::exception& e) {
        status.set(e.what());
    }
}

void FoodPanel::load() {
    const StoredSettings stored = read_settings(core::read_file(config_path_));
    for (Kind kind : KINDS) {
        const int i = at(kind);
        for (const auto& [k, a] : stored.areas)
            if (k == kind) {
                rois.set(kind, a);
                roi_labels[i].set(PICKED_TEXT);
            }
        // A key or limit missing from the file leaves the constructor's default in place.
        if (stored.keys[kind]) keys[i].set(*stored.keys[kind]);
        if (stored.limits[kind]) limits[i].set(*stored.limits[kind]);
    }
    if (stored.cooldown) cooldown.set(*stored.cooldown);
    // The file is left as it is until the user saves, so nothing of it is lost.
    if (!stored.fault.empty())
        status.set("ไฟล์ตั้งค่าอาหาร/น้ำเสีย (" + stored.fault + ") · ใช้ค่าที่อ่านได้ก่อนส่วนที่เสีย");
}

// --- number-area picker and game window ---

platform::Rect FoodPanel::client_rect(platform::WindowId hwnd) const {
    return game_window::client_rect(host_.user, hwnd, host_.dpi_ok);
}

platform::WindowId FoodPanel::foreground_target() const {
    return game_window::foreground_target(host_.user, host_.dpi_ok);
}

std::vector<tk::Widget> FoodPanel::pickers() const {
    std::vector<tk::Widget> out;
    for (const auto& p : pickers_)
        if (p->open()) out.push_back(p->window());
    return out;
}

void FoodPanel::select(Kind kind) {
    if (host_.fishing_active && host_.fishing_active()) {
        status.set(PICK_WHILE_FISHING_TEXT);
        return;
    }
    // Ends a run or countdown first, so no item key is pressed while the user is dragging a box.
    stop();
    // A refused key-up: its report stays, and no picker opens over a key that is still down.
    if (held) return;
    status.set(PICK_COUNTDOWN_TEXT);
    std::erase_if(pick_timers_, [](const tk::Timer& t) { return !t.pending(); });
    pick_timers_.push_back(in_.after(PICK_DELAY_MS, [this, kind] { pick(kind); }));
}

void FoodPanel::pick(Kind kind) {
    // Tested again because the tab may have closed or fishing may have begun during the
    // three-second delay.
    if (closed || (host_.fishing_active && host_.fishing_active())) return;
    // Pickers that closed earlier go now: none of their handlers is running.
    std::erase_if(pickers_, [](const std::unique_ptr<game_window::AreaPicker>& p) { return !p->open(); });
    try {
        const platform::Rect c = client_rect(foreground_target());
        // Grabbed before the picker window exists, so the picker cannot appear in its own picture.
        const cv::Mat image = host_.user.grab({c.left, c.top, c.left + c.width, c.top + c.height});
        game_window::AreaPicker::Hooks hooks;
        hooks.problem = [this](const core::Area& area, int width, int height) -> std::optional<std::string> {
            // The same bounds as in hand_over(), so an accepted box stays readable while the
            // client area keeps its size.
            if (!box_size_ok(width, height)) return PICK_SIZE_TEXT;
            if (host_.overlaps_skill && host_.overlaps_skill(area)) return PICK_OVERLAP_TEXT;
            return std::nullopt;
        };
        hooks.store = [this, kind](const core::Area& area) {
            // The area takes effect before save() runs, so it is used in this session even if the
            // form is invalid and the file is not written.
            rois.set(kind, area);
            roi_labels[at(kind)].set(PICKED_TEXT);
            save();
        };
        hooks.refused = [this](const std::string& why) { status.set(why); };
        // One try: the box is judged on release only, and the window closes either way.
        game_window::PickerOptions options;
        options.box_outline = "lime";
        options.live_check = false;
        options.close_on_refusal = true;
        auto picker = std::make_unique<game_window::AreaPicker>(host_.root, host_.user, c, image, PICK_HINT_TEXT,
                                                                std::span<const core::Area>(), std::span<const core::Area>(),
                                                                std::move(hooks), options);
        // Above everything also where no window manager honours "topmost".
        in_.call({"raise", picker->window().path()});
        // From here pickers_ owns the picker and keeps it alive after this method returns.
        pickers_.push_back(std::move(picker));
    } catch (const std::exception& e) {
        // A picker that failed half-built is gone by now, before the message shows.
        status.set(e.what());
    }
}

}  // namespace food_water
