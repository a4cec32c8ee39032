#pragma once
// The Tcl/Tk interpreter of the GUI thread and the C++ callbacks it runs.
//
//   tk::Interp in;                                       // loads Tk on $DISPLAY
//   in.call({"ttk::label", ".l", "-text", text});        // one Obj per argument
//   tk::Command quit = in.command([&] { in.quit(); });
//   in.call({"ttk::button", ".b", "-command", quit.script()});
//   tk::Timer tick = in.after(30, [&] { step(); });      // dropped Timer = cancelled
//   in.mainloop();
//
// Threads: an Interp and everything made from it (Obj, Command, Timer, variables, photos)
// belong to the thread that built the Interp; calls from any other thread throw
// std::logic_error. Tk wants one interpreter per thread and does not like being loaded and
// torn down many times in one process, so a program builds one and keeps it.
//
// Callbacks: every C++ callback that Tcl runs (commands, bindings, traces, timers) catches
// every exception and hands it to the error handler, so nothing unwinds through Tcl's C
// frames and the event loop keeps running. Tcl's own background errors (a failing
// script run by Tk from the event loop) reach the same handler. This holds also when the
// callback runs inside call() (`.b invoke`, `event generate`): the handler gets the
// exception and call() returns normally.
//
// Lifetimes: Command and Timer are owning handles. Once a handle is gone its callback
// never runs again, even where Tk still holds the script (a widget option, a binding).
// Handles may outlive the Interp; they then do nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tk/obj.h"

struct Tcl_Interp;

namespace tk {

namespace detail {
struct Core;
struct TimerSlot;
}  // namespace detail

// An error that reached the handler: an exception out of a C++ callback, or a Tcl
// background error.
struct Failure {
    std::string type;     // C++ type name ("core::UserError", "tk::Error"), or "TclError"
    std::string message;  // what() / Tcl's message
    std::string detail;   // where it happened: the callback's description, or Tcl's stack trace
};

using ErrorHandler = std::function<void(const Failure&)>;

// The failure being handled; call only inside a catch block.
Failure current_failure(std::string detail);

// What a binding sees of its event (Tk's %-fields). A field that the event kind lacks
// reads 0 or empty.
struct Event {
    std::string widget;  // %W, the path of the widget the event went to
    int x = 0, y = 0;            // %x %y, relative to that widget
    int x_root = 0, y_root = 0;  // %X %Y, on the screen
    int width = 0, height = 0;   // %w %h, <Configure>
    int delta = 0;               // %D, <MouseWheel>
    int button = 0;              // %b
    int state = 0;               // %s, modifier mask
    std::string keysym;          // %K
};

// A C++ function reachable from Tcl. script() is the command prefix to put where Tk wants a
// script or command (-command, -yscrollcommand, wm protocol, trace); Tk's own arguments are
// appended to it and arrive in the callback's Args. Dropping the handle turns the script
// into a no-op (and removes the trace or binding it was made for).
class Command {
public:
    Command() = default;
    Command(Command&& other) noexcept;
    Command& operator=(Command&& other) noexcept;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    ~Command();

    bool active() const;
    const Obj& script() const { return script_; }
    void reset();  // same as dropping it

private:
    friend class Interp;
    Command(std::shared_ptr<detail::Core> core, std::uint64_t id, Obj script)
        : core_(std::move(core)), id_(id), script_(std::move(script)) {}
    std::shared_ptr<detail::Core> core_;
    std::uint64_t id_ = 0;
    Obj script_;
};

// A pending one-shot timer (`after ms` or `after idle`). Dropping or cancelling it
// before it fires means it never runs; assigning a new timer cancels the old one.
// While its callback runs the timer is already no longer pending.
class [[nodiscard]] Timer {
public:
    Timer() = default;
    Timer(Timer&& other) noexcept = default;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    bool pending() const;
    void cancel();

private:
    friend class Interp;
    explicit Timer(std::shared_ptr<detail::TimerSlot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<detail::TimerSlot> slot_;
};

enum class Binding { Add, Replace };

// A weak view of an Interp for objects that may outlive it: raw() is null once it is gone.
class InterpRef {
public:
    InterpRef() = default;
    Tcl_Interp* raw() const;

private:
    friend class Interp;
    explicit InterpRef(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

class Interp {
public:
    struct Options {
        std::string name = "pelq";  // the root window's name; Tk derives its class from it
        std::string executable;     // argv[0], lets Tcl find its library beside the program
        std::string library;        // Tcl's script folder (UTF-8); empty: Tcl's own search
    };

    // Creates the interpreter and loads Tcl and Tk. Throws Error with Tcl's message when
    // either cannot start (no display, missing library). The root window "." exists and is
    // shown once the event loop runs, unless withdrawn first.
    Interp();
    explicit Interp(const Options& options);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // Runs one Tcl command with these exact arguments; returns its result; throws Error.
    Obj call(std::initializer_list<Obj> argv);
    Obj call(const std::vector<Obj>& argv);

    // Where callback failures go. The default writes them to stderr. A handler that
    // throws is itself reported to stderr.
    void set_error_handler(ErrorHandler handler);
    void report(const Failure& failure);

    // A C++ callback as a Tcl command. `fn` takes nothing or (const Args&) and returns
    // nothing or something an Obj can be made from (the command's result). `what` names it
    // in failure reports.
    template <class F>
    Command command(F&& fn, std::string what = "command");

    // bind tag sequence: with Binding::Add ("+") the callback runs after the scripts already
    // bound there; Replace takes the place of every script bound there. `fn` takes nothing
    // or (const Event&). Dropping the Command removes this callback from the binding.
    template <class F>
    Command bind(const std::string& tag, const std::string& sequence, F&& fn,
                 Binding mode = Binding::Add);

    // Runs `fn` after every write to the global variable, from Tcl or from C++ (writes that
    // a widget makes included). Dropping the Command removes the trace.
    Command trace_write(const std::string& variable, std::function<void()> fn);

    Timer after(int ms, std::function<void()> fn);
    Timer after(std::chrono::milliseconds ms, std::function<void()> fn) {
        return after(static_cast<int>(ms.count()), std::move(fn));
    }
    Timer after_idle(std::function<void()> fn);

    void update();             // every pending event, as Tcl's `update`
    void update_idletasks();   // geometry and redraw only
    // Handles one event, waiting for it when `wait`; returns whether one was handled.
    bool do_one_event(bool wait);
    // Runs events until done() holds (true) or timeout_s passes (false); for start-up
    // checks and tests that wait on the GUI.
    bool run_until(const std::function<bool()>& done, double timeout_s);

    // Runs the event loop until quit() is called or the root window is destroyed.
    // A quit() made before the loop starts ends the next loop at once.
    void mainloop();
    void quit();

    // A name no other widget, image or variable made through this Interp has.
    std::string unique_name(const std::string& prefix);

    // std::logic_error unless called on the thread that built the Interp.
    void check_thread() const;
    Tcl_Interp* raw() const;
    InterpRef ref() const { return InterpRef(core_); }

private:
    using Proc = std::function<Obj(const Args&)>;
    Command make_command(Proc proc, std::string what);
    Command make_binding(const std::string& tag, const std::string& sequence,
                         std::function<void(const Event&)> fn, Binding mode);
    Timer make_timer(std::function<void()> fn, int ms, bool idle);

    std::shared_ptr<detail::Core> core_;
};

template <class F>
Command Interp::command(F&& fn, std::string what) {
    using Fn = std::decay_t<F>;
    Fn f(std::forward<F>(fn));
    if constexpr (std::is_invocable_v<Fn&, const Args&>) {
        using R = std::invoke_result_t<Fn&, const Args&>;
        if constexpr (std::is_void_v<R>)
            return make_command([f = std::move(f)](const Args& a) mutable { f(a); return Obj(); },
                                std::move(what));
        else
            return make_command([f = std::move(f)](const Args& a) mutable { return Obj(f(a)); },
                                std::move(what));
    } else {
        static_assert(std::is_invocable_v<Fn&>, "a command callback takes () or (const tk::Args&)");
        using R = std::invoke_result_t<Fn&>;
        if constexpr (std::is_void_v<R>)
            return make_command([f = std::move(f)](const Args&) mutable { f(); return Obj(); },
                                std::move(what));
        else
            return make_command([f = std::move(f)](const Args&) mutable { return Obj(f()); },
                                std::move(what));
    }
}

template <class F>
Command Interp::bind(const std::string& tag, const std::string& sequence, F&& fn, Binding mode) {
    using Fn = std::decay_t<F>;
    if constexpr (std::is_invocable_v<Fn&, const Event&>) {
        return make_binding(tag, sequence, std::function<void(const Event&)>(std::forward<F>(fn)), mode);
    } else {
        static_assert(std::is_invocable_v<Fn&>, "a binding callback takes () or (const tk::Event&)");
        return make_binding(tag, sequence,
                            [f = Fn(std::forward<F>(fn))](const Event&) mutable { f(); }, mode);
    }
}

}  // namespace tk
