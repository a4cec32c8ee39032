/*
 * Wraps a Tcl interpreter with Tk so that C++ callbacks can run from scripts, bindings, variable
 * traces and timers without an exception crossing Tcl's C frames. A command's callback sits in a
 * slot of the shared Core under a number; Tcl gets a script made of the dispatch command and that
 * number, and dispatch() finds the slot again. Timers hand Tcl a pointer to their slot instead.
 * Command and Timer handles undo their registration when dropped, and may outlive the interpreter,
 * which they then see as a null interp in Core or as no Core at all. Interp::call and the
 * registering methods insist on the thread that built the interpreter.
 */
#include "tk/interp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include <tcl.h>
#include <tk.h>

namespace tk {
namespace detail {

struct Slot {
    std::function<Obj(const Args&)> proc;
    // Names the callback in a failure report, such as "trace " and the variable's name.
    std::string what;
    std::function<void()> on_drop;  // undoes what the command was registered for
};

// State shared by the interpreter and its handles. Commands hold it by shared_ptr, so one that
// outlives the Interp can still look here and find interp null.
struct Core {
    Tcl_Interp* interp = nullptr;  // null once the interpreter is gone
    std::thread::id owner;
    // Starts at 1 because a Command uses id 0 for holding nothing.
    std::uint64_t next_id = 1;
    std::uint64_t next_name = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<Slot>> slots;
    // Timers still to fire, so that the destructor can cancel them. An entry must leave before its
    // slot is freed.
    std::unordered_set<TimerSlot*> timers;
    ErrorHandler handler;
    bool quit = false;

    void report(const Failure& f) noexcept;
};

// Tcl holds a bare pointer to this while the timer is pending, so the timer must be cancelled in
// Tcl before the slot is freed. The weak core keeps a waiting timer from prolonging Core's life.
struct TimerSlot {
    std::weak_ptr<Core> core;
    std::function<void()> fn;
    Tcl_TimerToken token = nullptr;
    bool idle = false;
    bool pending = false;
};

}  // namespace detail

namespace {

using detail::Core;
using detail::Slot;
using detail::TimerSlot;

constexpr const char* kDispatch = "::pelq::call";
constexpr const char* kBgError = "::pelq::bgerror";

std::string type_name(const std::type_info& t) {
#if defined(__GNUG__)
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below, which also accepts null.
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : t.name();
    std::free(name);
    return out;
#else
    std::string out = t.name();
    // This branch's compilers may give "class std::bad_alloc"; the prefix goes so that the name
    // reads as in the other branch.
    for (const char* prefix : {"class ", "struct "})
        if (out.rfind(prefix, 0) == 0) out.erase(0, std::char_traits<char>::length(prefix));
    return out;
#endif
}

void print_failure(const Failure& f) {
    std::fprintf(stderr, "EXCEPTION %s: %s\n%s\n", f.type.c_str(), f.message.c_str(), f.detail.c_str());
}

// Runs argv as one command, word by word, so arguments with spaces or brackets need no quoting and
// are not parsed as script.
Obj eval(Tcl_Interp* ip, const std::vector<Obj>& argv) {
    std::vector<Tcl_Obj*> raw;
    raw.reserve(argv.size());
    for (const Obj& o : argv) raw.push_back(o.get());
    // Global scope, whichever Tcl procedure happens to be running when a callback calls in.
    const int rc = Tcl_EvalObjv(ip, static_cast<int>(raw.size()), raw.data(), TCL_EVAL_GLOBAL);
    // Taken before the reset below, which clears the interpreter's result.
    Obj result = Obj::wrap(Tcl_GetObjResult(ip));
    Tcl_ResetResult(ip);
    if (rc == TCL_ERROR) {
        const char* info = Tcl_GetVar2(ip, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
        throw Error(result.str(), info ? info : "");
    }
    return result;
}

int int_field(const Obj& o) {
    int v = 0;
    // With no interpreter passed, a failed conversion leaves no error message behind in one.
    return Tcl_GetIntFromObj(nullptr, o.get(), &v) == TCL_OK ? v : 0;  // "??" where the event lacks it
}

// Runs a callback with Tcl's C frames below it: nothing may escape.
template <class Fn>
bool guarded(Core& core, const std::string& what, Fn&& fn) noexcept {
    try {
        fn();
        return true;
    } catch (...) {
        try {
            // Building the report can itself throw, for instance when memory runs out, hence the
            // second guard with a fixed text.
            core.report(current_failure(what));
        } catch (...) {
            std::fputs("EXCEPTION (while reporting a callback failure)\n", stderr);
        }
        return false;
    }
}

// Tcl's way into every Command. A callback that throws is reported through Core and answers with
// an empty result and TCL_OK, so the calling script goes on; only a malformed call is a Tcl error.
int dispatch(ClientData data, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
    Core& core = *static_cast<Core*>(data);
    Tcl_WideInt id = 0;
    if (objc < 2 || Tcl_GetWideIntFromObj(nullptr, objv[1], &id) != TCL_OK) {
        Tcl_SetObjResult(ip, Tcl_NewStringObj("usage: ::pelq::call id ?arg ...?", -1));
        return TCL_ERROR;
    }
    auto it = core.slots.find(static_cast<std::uint64_t>(id));
    if (it == core.slots.end() || !core.interp) {  // its owner is gone: never runs
        Tcl_ResetResult(ip);
        return TCL_OK;
    }
    // Held here so the callback may drop its own Command while it runs.
    std::shared_ptr<Slot> slot = it->second;
    Args args;
    args.reserve(static_cast<std::size_t>(objc - 2));
    // Words 0 and 1 are the command and the id: "::pelq::call 7 .a 10" hands the callback two
    // arguments.
    for (int i = 2; i < objc; ++i) args.push_back(Obj::wrap(objv[i]));
    Obj result;
    if (!guarded(core, slot->what, [&] { result = slot->proc(args); })) result = Obj();
    Tcl_SetObjResult(ip, result.get());
    return TCL_OK;
}

// Takes the errors of scripts that have no caller to return them to, such as a failing binding.
// Tcl passes the message and then a dictionary of return options, from which the stack trace is
// taken.
int background_error(ClientData data, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
    Core& core = *static_cast<Core*>(data);
    Failure f{"TclError", objc > 1 ? Obj::wrap(objv[1]).str() : std::string(), {}};
    if (objc > 2) {
        Tcl_Obj* info = nullptr;
        Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
        // A new object starts with no references; holding one across the lookup lets the release
        // below free it.
        Tcl_IncrRefCount(key);
        if (Tcl_DictObjGet(nullptr, objv[2], key, &info) == TCL_OK && info) f.detail = Obj::wrap(info).str();
        Tcl_DecrRefCount(key);
    }
    core.report(f);
    Tcl_ResetResult(ip);
    return TCL_OK;
}

// Tcl has already forgotten the timer when this runs. Clearing pending first keeps a cancel() made
// inside the callback from trying to remove it again.
void fire(TimerSlot* slot) {
    slot->pending = false;
    std::shared_ptr<Core> core = slot->core.lock();
    if (!core || !core->interp) return;
    core->timers.erase(slot);
    // The callback may drop the Timer (and so the slot): touch nothing of it afterwards.
    std::function<void()> fn = std::move(slot->fn);
    static const std::string after_ms = "after", after_idle = "after idle";
    guarded(*core, slot->idle ? after_idle : after_ms, fn);
}

void fire_timer(ClientData data) { fire(static_cast<TimerSlot*>(data)); }
void fire_idle(ClientData data) { fire(static_cast<TimerSlot*>(data)); }

// Does nothing itself: its timer exists to make a waiting Tcl_DoOneEvent return.
void wake(ClientData) {}

void cancel_slot(TimerSlot* slot) {
    if (!slot->pending) return;
    slot->pending = false;
    // Tcl finds an idle call by its function and data, but a timer by its token.
    if (slot->idle)
        Tcl_CancelIdleCall(fire_idle, slot);
    else
        Tcl_DeleteTimerHandler(slot->token);
}

Obj dispatch_script(std::uint64_t id) {
    return Obj::list({Obj(kDispatch), Obj(static_cast<long long>(id))});
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

void detail::Core::report(const Failure& f) noexcept {
    try {
        if (handler)
            handler(f);
        else
            print_failure(f);
    } catch (...) {
        try {
            // A handler that throws must not lose the first failure, so that is printed ahead of
            // the handler's own.
            print_failure(f);
            print_failure(current_failure("error handler"));
        } catch (...) {
        }
    }
}

// Call this only inside a catch block: it rethrows the exception being handled to learn its type,
// and with none the bare throw ends the program. Error is caught ahead of std::exception because
// it carries Tcl's stack trace, which is added to detail on a new line.
Failure current_failure(std::string detail) {
    try {
        throw;
    } catch (const Error& e) {
        Failure f{type_name(typeid(e)), e.what(), std::move(detail)};
        if (!e.info().empty()) f.detail += (f.detail.empty() ? "" : "\n") + e.info();
        return f;
    } catch (const std::exception& e) {
        return Failure{type_name(typeid(e)), e.what(), std::move(detail)};
    } catch (...) {
        return Failure{"unknown exception", "", std::move(detail)};
    }
}

// ---- Command

Command::Command(Command&& other) noexcept
    : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)), script_(std::move(other.script_)) {}

Command& Command::operator=(Command&& other) noexcept {
    // Without this test, assigning a Command to itself would have reset() drop the registration it
    // should keep.
    if (this != &other) {
        reset();
        core_ = std::move(other.core_);
        id_ = std::exchange(other.id_, 0);
        script_ = std::move(other.script_);
    }
    return *this;
}

Command::~Command() { reset(); }

bool Command::active() const { return core_ && core_->interp && core_->slots.count(id_) != 0; }

void Command::reset() {
    if (core_ && id_ != 0) {
        auto it = core_->slots.find(id_);
        if (it != core_->slots.end()) {
            // Keeps on_drop alive while it runs, since the slot leaves the map first. A call that
            // arrives in the meantime finds no slot and does nothing.
            std::shared_ptr<Slot> slot = it->second;
            core_->slots.erase(it);
            if (core_->interp && slot->on_drop) {
                try {
                    slot->on_drop();
                } catch (...) {  // the widget or variable may be gone already
                }
            }
        }
    }
    core_.reset();
    id_ = 0;
}

// ---- Timer

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        // When a callback re-arms its own Timer, the old slot is no longer pending, so this only
        // lets go of it.
        cancel();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

Timer::~Timer() { cancel(); }

bool Timer::pending() const { return slot_ && slot_->pending; }

void Timer::cancel() {
    if (!slot_) return;
    if (slot_->pending) {
        std::shared_ptr<Core> core = slot_->core.lock();
        if (core && core->interp) {
            // Both Core's set and Tcl hold bare pointers to the slot; each must let go before the
            // reset below can free it.
            core->timers.erase(slot_.get());
            cancel_slot(slot_.get());
        }
        slot_->pending = false;
    }
    slot_.reset();
}

// ---- Interp

Interp::Interp() : Interp(Options{}) {}

Interp::Interp(const Options& options) {
    static std::once_flag found;
    // Tcl_FindExecutable sets state for the whole process and has to run before an interpreter is
    // created. Only the first Interp's executable option counts.
    std::call_once(found, [&] {
        Tcl_FindExecutable(options.executable.empty() ? nullptr : options.executable.c_str());
    });
    Tcl_Interp* ip = Tcl_CreateInterp();
    auto fail = [ip](const char* stage) {
        // Copied before the interpreter is deleted, because the result string belongs to it.
        std::string message = std::string(stage) + Tcl_GetStringResult(ip);
        Tcl_DeleteInterp(ip);
        throw Error(message);
    };
    // Tcl looks for its scripts in tcl_library first; Tk's lie beside them.
    if (!options.library.empty() &&
        !Tcl_SetVar2(ip, "tcl_library", nullptr, options.library.c_str(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
        fail("");
    if (Tcl_Init(ip) != TCL_OK) fail("Tcl could not start: ");
    const Obj name(options.name);
    // Tk_Init takes the application's name from argv0, so it has to be set by then.
    if (!Tcl_SetVar2Ex(ip, "argv0", nullptr, name.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) fail("");
    if (Tk_Init(ip) != TCL_OK) fail("Tk could not start: ");

    core_ = std::make_shared<Core>();
    core_->interp = ip;
    core_->owner = std::this_thread::get_id();
    // Core goes in as a bare pointer, which holds because the destructor deletes the interpreter,
    // and these commands with it, while core_ is still alive.
    Tcl_CreateObjCommand(ip, kDispatch, dispatch, core_.get(), nullptr);
    Tcl_CreateObjCommand(ip, kBgError, background_error, core_.get(), nullptr);
    try {
        // The empty path means this interpreter itself.
        eval(ip, {"interp", "bgerror", "", kBgError});
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the interpreter
        // is deleted here.
        core_->interp = nullptr;
        Tcl_DeleteInterp(ip);
        throw;
    }
}

Interp::~Interp() {
    Tcl_Interp* ip = core_->interp;
    // Callbacks stop first: the teardown below fires <Destroy> bindings, which must find
    // nothing to run. The callbacks themselves are dropped only once the interpreter is
    // gone, so handles they own see it gone and do nothing.
    auto slots = std::move(core_->slots);
    // A moved-from map may still hold something; clearing makes sure that dispatch() finds no
    // slot.
    core_->slots.clear();
    // This also clears pending, so a Timer handle dropped later leaves Tcl alone.
    for (TimerSlot* slot : core_->timers) cancel_slot(slot);
    core_->timers.clear();
    if (Tk_MainWindow(ip) != nullptr) {
        try {
            eval(ip, {"destroy", "."});
        } catch (...) {
        }
    }
    // Null before the deletion, so that handles dropped from here on do not call into Tcl.
    core_->interp = nullptr;
    Tcl_DeleteInterp(ip);
}

// A Tcl interpreter may be used only from the thread that created it.
void Interp::check_thread() const {
    if (std::this_thread::get_id() != core_->owner)
        throw std::logic_error("Tk used from a thread other than the one that built the interpreter");
}

Obj Interp::call(std::initializer_list<Obj> argv) { return call(std::vector<Obj>(argv)); }

Obj Interp::call(const std::vector<Obj>& argv) {
    check_thread();
    if (argv.empty()) throw std::invalid_argument("tk::Interp::call needs a command");
    return eval(core_->interp, argv);
}

void Interp::set_error_handler(ErrorHandler handler) { core_->handler = std::move(handler); }

void Interp::report(const Failure& failure) { core_->report(failure); }

Command Interp::make_command(Proc proc, std::string what) {
    check_thread();
    // Ids are not handed out twice, so an old script still held by Tcl cannot reach a newer
    // callback.
    const std::uint64_t id = core_->next_id++;
    core_->slots.emplace(id, std::make_shared<Slot>(Slot{std::move(proc), std::move(what), {}}));
    return Command(core_, id, dispatch_script(id));
}

Command Interp::make_binding(const std::string& tag, const std::string& sequence,
                             std::function<void(const Event&)> fn, Binding mode) {
    Command cmd = make_command(
        [fn = std::move(fn)](const Args& a) {
            Event e;
            // The eleven values come in the order of the % fields in line below; the two lists
            // must change together.
            if (a.size() >= 11) {
                e.widget = a[0].str();
                e.x = int_field(a[1]);
                e.y = int_field(a[2]);
                e.x_root = int_field(a[3]);
                e.y_root = int_field(a[4]);
                e.width = int_field(a[5]);
                e.height = int_field(a[6]);
                e.delta = int_field(a[7]);
                e.button = int_field(a[8]);
                e.state = int_field(a[9]);
                e.keysym = a[10].str();
                if (e.keysym == "??") e.keysym.clear();
            }
            fn(e);
            return Obj();
        },
        "bind " + tag + " " + sequence);
    // Tk quotes every %-value it substitutes as one list element, so the line stays safe
    // whatever the widget path or key.
    const std::string line = cmd.script().str() + " %W %x %y %X %Y %w %h %D %b %s %K";
    // A leading + makes bind append to the script already there; without it the script is
    // replaced.
    call({"bind", tag, sequence, (mode == Binding::Add ? "+" : "") + line});
    // Set only after bind has succeeded, so if that throws, cmd is dropped with nothing to undo.
    // The core is captured weakly because the slot lives inside it, and a shared pointer would
    // keep both alive for good.
    core_->slots.at(cmd.id_)->on_drop = [core = std::weak_ptr<Core>(core_), tag, sequence, line] {
        auto c = core.lock();
        if (!c || !c->interp) return;
        // Tk joins added scripts with line breaks; take out our line alone.
        std::vector<std::string> kept;
        bool found = false;
        for (std::string& l : split_lines(eval(c->interp, {"bind", tag, sequence}).str())) {
            if (l == line)
                found = true;
            else
                kept.push_back(std::move(l));
        }
        // Another bind may have replaced the whole script since; what stands there now is left as
        // it is.
        if (!found) return;
        std::string script;
        for (const std::string& l : kept) script += (script.empty() ? "" : "\n") + l;
        // An empty script removes the binding altogether, which is what happens when ours was the
        // only line.
        eval(c->interp, {"bind", tag, sequence, script});
    };
    return cmd;
}

Command Interp::trace_write(const std::string& variable, std::function<void()> fn) {
    Command cmd = make_command(
        [fn = std::move(fn)](const Args&) {
            fn();
            return Obj();
        },
        "trace " + variable);
    call({"trace", "add", "variable", variable, "write", cmd.script()});
    // Tcl removes a trace only when operation and script match those it was added with, so the
    // same script is kept here.
    core_->slots.at(cmd.id_)->on_drop = [core = std::weak_ptr<Core>(core_), variable, script = cmd.script()] {
        auto c = core.lock();
        if (c && c->interp) eval(c->interp, {"trace", "remove", "variable", variable, "write", script});
    };
    return cmd;
}

Timer Interp::make_timer(std::function<void()> fn, int ms, bool idle) {
    check_thread();
    // On the heap because Tcl keeps the address; moving the Timer handle around does not move the
    // slot.
    auto slot = std::make_shared<TimerSlot>();
    slot->core = core_;
    slot->fn = std::move(fn);
    slot->idle = idle;
    slot->pending = true;
    if (idle)
        Tcl_DoWhenIdle(fire_idle, slot.get());
    else
        slot->token = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, fire_timer, slot.get());
    core_->timers.insert(slot.get());
    return Timer(std::move(slot));
}

// The caller has to keep the Timer that is returned: dropping it cancels the call.
Timer Interp::after(int ms, std::function<void()> fn) { return make_timer(std::move(fn), ms, false); }

Timer Interp::after_idle(std::function<void()> fn) { return make_timer(std::move(fn), 0, true); }

// Handles waiting events of every kind, so callbacks may run before this returns.
void Interp::update() { call({"update"}); }

// Runs idle work only, such as layout and redrawing, and takes no input or timer events.
void Interp::update_idletasks() { call({"update", "idletasks"}); }

bool Interp::do_one_event(bool wait) {
    check_thread();
    return Tcl_DoOneEvent(TCL_ALL_EVENTS | (wait ? 0 : TCL_DONT_WAIT)) != 0;
}

bool Interp::run_until(const std::function<bool()>& done, double timeout_s) {
    check_thread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Tested before the deadline, so a condition met by the last event counts even when time
        // is up.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A short wake-up timer so the wait never outlasts the deadline by much.
        Tcl_TimerToken t = Tcl_CreateTimerHandler(10, wake, nullptr);
        Tcl_DoOneEvent(TCL_ALL_EVENTS);
        Tcl_DeleteTimerHandler(t);
    }
}

void Interp::mainloop() {
    check_thread();
    while (!core_->quit && Tk_MainWindow(core_->interp) != nullptr) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    Tcl_ResetResult(core_->interp);  // Tk_MainWindow leaves a message once the root is gone
    // Cleared so that the loop can be entered again. A quit() made before mainloop() ends that
    // loop before its first event.
    core_->quit = false;
}

void Interp::quit() { core_->quit = true; }

std::string Interp::unique_name(const std::string& prefix) {
    // One counter serves all prefixes: asking for "a" and then "b" on a new interpreter gives "a1"
    // and "b2".
    return prefix + std::to_string(core_->next_name++);
}

Tcl_Interp* Interp::raw() const { return core_->interp; }

// Null both for an empty reference and once the interpreter is gone, so callers have to test it.
Tcl_Interp* InterpRef::raw() const { return core_ ? core_->interp : nullptr; }

}  // namespace tk
