/*
 * Pins down how C++ callbacks, timers and errors behave when they cross into Tcl and back, using
 * the fixture's shared interpreter and two private ones. A Tcl error comes out of `call` as
 * tk::Error, while an exception thrown in a callback goes to the error handler and the caller
 * carries on. Command and Timer objects own their registration, so the tests drop, replace or
 * outlive them and count what still runs. Timers need the event loop, hence the `wait_for` calls;
 * a command called directly has finished when `call` returns.
 */
#include "tk/interp.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/user_error.h"
#include "tk/photo.h"
#include "tk/variable.h"
#include "tk_fixture.h"

namespace {

using ::testing::HasSubstr;

// Runs a command prefix with extra arguments, the way Tk runs -command scripts.
tk::Obj run(tk::Interp& in, const tk::Command& cmd, std::initializer_list<tk::Obj> extra = {}) {
    // The script is itself a Tcl list, so it is split into words and the extras are added as whole
    // values: {"moveto", 0.5} arrives as two arguments, with nothing parsed again.
    std::vector<tk::Obj> argv = cmd.script().to_list();
    argv.insert(argv.end(), extra.begin(), extra.end());
    return in.call(argv);
}

TEST_F(TkTest, CallReturnsTheResultAndThrowsTclsMessage) {
    // Five characters, though 15 bytes in UTF-8: the text must reach Tcl decoded.
    EXPECT_EQ(in->call({"string", "length", "ตกปลา"}).to_int(), 5);
    EXPECT_EQ(in->call({"lindex", tk::Obj::list({"a", "b c"}), 1}).str(), "b c");
    try {
        in->call({"ttk::label", top.child_path("l"), "-nosuch", "1"});
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("unknown option \"-nosuch\""));
        EXPECT_THAT(e.info(), HasSubstr("ttk::label"));
    }
    EXPECT_THROW(in->call(std::vector<tk::Obj>{}), std::invalid_argument);
    // The interpreter is still fine after an error.
    EXPECT_EQ(in->call({"expr", "6 * 7"}).to_int(), 42);
}

TEST_F(TkTest, ConversionsFailWithAnError) {
    EXPECT_EQ(tk::Obj("0x10").to_int(), 16);
    EXPECT_TRUE(tk::Obj("yes").to_bool());
    EXPECT_DOUBLE_EQ(tk::Obj("2.5").to_double(), 2.5);
    EXPECT_THROW(tk::Obj("ten").to_int(), tk::Error);
    EXPECT_THROW(tk::Obj("maybe").to_bool(), tk::Error);
    EXPECT_THROW(tk::Obj("{unbalanced").to_list(), tk::Error);
}

TEST_F(TkTest, CommandsTakeTheirArgumentsAndReturnTheirResult) {
    tk::Args seen;
    // The int a callback returns becomes the command's result: two arguments give size 2, which
    // `run` hands back.
    tk::Command echo = in->command([&](const tk::Args& a) {
        seen = a;
        return static_cast<int>(a.size());
    });
    EXPECT_EQ(run(*in, echo, {"moveto", 0.5}).to_int(), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].str(), "moveto");
    EXPECT_DOUBLE_EQ(seen[1].to_double(), 0.5);

    int clicks = 0;
    tk::Command click = in->command([&] { ++clicks; });
    auto button = top.make("ttk::button", "b", {"-command", click.script()});
    button.call({"invoke"});
    EXPECT_EQ(clicks, 1);
}

TEST_F(TkTest, ADroppedCommandNeverRunsAgain) {
    int clicks = 0;
    auto click = std::make_unique<tk::Command>(in->command([&] { ++clicks; }));
    auto button = top.make("ttk::button", "b", {"-command", click->script()});
    button.call({"invoke"});
    EXPECT_TRUE(click->active());
    click.reset();
    // A missing command would make this throw tk::Error; the dropped one has to stay callable and
    // do nothing.
    button.call({"invoke"});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(TkTest, ACommandMayDropItselfWhileItRuns) {
    std::unique_ptr<tk::Command> self;
    std::string after_drop;
    // `self.reset()` destroys the Command whose callback is running. `after_drop` is reached
    // through that callback's captures, so the assignment after it only works if the closure
    // outlives the drop.
    self = std::make_unique<tk::Command>(in->command([&] {
        std::string keep = "still here";
        self.reset();
        after_drop = keep;  // the callback's own state lives until it returns
    }));
    // Taken now because `self` is null once the first call returns.
    const tk::Obj script = self->script();
    in->call(script.to_list());
    EXPECT_EQ(after_drop, "still here");
    in->call(script.to_list());  // gone: a no-op
    EXPECT_TRUE(failures.empty());
}

// Every way a callback can be entered routes its exception to the one handler, with the
// exception's type and message, and the caller and the event loop carry on.
TEST_F(TkTest, EveryCallbackFailureReachesTheHandler) {
    const std::string message = "สกิลหยุด: [boom] $x {";
    auto boom = [&] { throw core::UserError(message); };

    tk::Command cmd = in->command(boom);
    auto button = top.make("ttk::button", "b", {"-command", cmd.script()});
    tk::Command bound = top.bind("<<Poke>>", boom);
    tk::StringVar var(*in);
    tk::Command traced = var.on_write(boom);

    struct Case {
        const char* name;
        std::function<void()> trigger;
        const char* detail;
    };
    // Declared outside the triggers: a Timer local to one would be dropped, and so cancelled,
    // before the loop could run it.
    tk::Timer timer, idle;
    const std::vector<Case> cases = {
        {"widget command", [&] { button.call({"invoke"}); }, "command"},
        {"binding", [&] { in->call({"event", "generate", top.path(), "<<Poke>>"}); }, "bind "},
        {"variable trace", [&] { in->call({"set", var.name(), "x"}); }, "trace "},
        {"timer", [&] { timer = in->after(1, boom); }, "after"},
        {"idle call", [&] { idle = in->after_idle(boom); }, "after idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        // Nothing may come out of the trigger, not even as tk::Error; the failure shows only in
        // the handler's record.
        EXPECT_NO_THROW(c.trigger());
        ASSERT_TRUE(wait_for([&] { return !failures.empty(); }));
        // Exactly one: the same exception must not be reported again as a Tcl background error.
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].type, "core::UserError");
        EXPECT_EQ(failures[0].message, message);
        EXPECT_THAT(failures[0].detail, HasSubstr(c.detail));
    }

    // The loop goes on: a later timer still fires.
    bool later = false;
    tk::Timer after = in->after(5, [&] { later = true; });
    EXPECT_TRUE(wait_for([&] { return later; }));
}

TEST_F(TkTest, ExceptionTypesAreNamed) {
    struct Case {
        std::function<void()> thrower;
        std::string type;
        std::string message;
    };
    // `42` is no std::exception, so there is no text to ask for and the message stays empty.
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("plain"); }, "std::runtime_error", "plain"},
        {[] { throw tk::Error("from tcl"); }, "tk::Error", "from tcl"},
        {[] { throw 42; }, "unknown exception", ""},
    };
    for (const Case& c : cases) {
        failures.clear();
        tk::Command cmd = in->command(c.thrower);
        in->call(cmd.script().to_list());
        // No waiting here: the handler has run by the time `call` returns.
        ASSERT_EQ(failures.size(), 1u) << c.type;
        EXPECT_EQ(failures[0].type, c.type);
        EXPECT_EQ(failures[0].message, c.message);
    }
}

TEST_F(TkTest, TclBackgroundErrorsReachTheHandler) {
    // A script of the test's own: a Tcl error raised from the event loop.
    in->call({"after", "0", "error {Tcl went wrong}"});
    ASSERT_TRUE(wait_for([&] { return !failures.empty(); }));
    // No C++ exception is involved, so the type is not a C++ name, and the detail is searched for
    // the failing script.
    EXPECT_EQ(failures[0].type, "TclError");
    EXPECT_EQ(failures[0].message, "Tcl went wrong");
    EXPECT_THAT(failures[0].detail, HasSubstr("error {Tcl went wrong}"));
}

TEST_F(TkTest, AHandlerThatThrowsDoesNotStopTheLoop) {
    in->set_error_handler([](const tk::Failure&) { throw std::runtime_error("handler broke"); });
    tk::Command cmd = in->command([] { throw std::runtime_error("first"); });
    EXPECT_NO_THROW(in->call(cmd.script().to_list()));
    bool later = false;
    tk::Timer t = in->after(1, [&] { later = true; });
    EXPECT_TRUE(wait_for([&] { return later; }));
}

TEST_F(TkTest, ACancelledOrDroppedTimerNeverRuns) {
    int cancelled = 0, dropped = 0, owned = 0, replaced = 0, kept = 0;
    struct Owner {
        tk::Timer job;
    };

    tk::Timer a = in->after(5, [&] { ++cancelled; });
    a.cancel();
    EXPECT_FALSE(a.pending());
    { tk::Timer b = in->after(5, [&] { ++dropped; }); }
    auto owner = std::make_unique<Owner>();
    owner->job = in->after(5, [&] { ++owned; });
    owner.reset();  // the owner is gone before its timer is due
    tk::Timer c = in->after(5, [&] { ++replaced; });
    // Assigning over a pending timer cancels it: the 5 ms job never runs and only the 10 ms one
    // counts.
    c = in->after(10, [&] { ++kept; });
    tk::Timer idle = in->after_idle([&] { ++cancelled; });
    idle.cancel();

    // Tcl fires timers in due order, so once this one ran the others were due too.
    bool sentinel = false;
    tk::Timer s = in->after(60, [&] { sentinel = true; });
    ASSERT_TRUE(wait_for([&] { return sentinel; }));
    in->update();
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(owned, 0);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(c.pending());
}

TEST_F(TkTest, ATimerRearmsItselfAndMayDestroyItsOwner) {
    // The fishing run's shape: each round arms the next through the same handle.
    struct Loop {
        tk::Interp& in;
        tk::Timer job;
        int runs = 0;
        // Starts true, so that false at the end proves `tick` ran and saw its handle already
        // spent.
        bool pending_inside = true;
        void tick() {
            pending_inside = job.pending();
            // Rounds one and two arm the next; at `runs` 3 nothing is armed, which leaves `job`
            // not pending. The assignment happens inside the callback of the timer being replaced.
            if (++runs < 3) job = in.after(1, [this] { tick(); });
        }
    } loop{*in, {}};
    loop.job = in->after(1, [&] { loop.tick(); });
    ASSERT_TRUE(wait_for([&] { return loop.runs == 3; }));
    EXPECT_FALSE(loop.pending_inside);
    EXPECT_FALSE(loop.job.pending());

    struct Owner {
        tk::Timer job;
    };
    auto owner = std::make_unique<Owner>();
    bool ran = false;
    // The reset destroys the Timer that this lambda was given to, yet `ran` is still reached
    // through its captures afterwards: the running closure has to be kept alive.
    owner->job = in->after(1, [&] {
        owner.reset();  // e.g. a window closing itself from its own timer
        ran = true;
    });
    ASSERT_TRUE(wait_for([&] { return ran; }));
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(failures.empty());
}

TEST_F(TkTest, IdleCallsRunWhenTkIsIdle) {
    std::vector<std::string> order;
    tk::Timer idle = in->after_idle([&] { order.push_back("idle"); });
    EXPECT_TRUE(idle.pending());
    in->update_idletasks();
    EXPECT_EQ(order, std::vector<std::string>{"idle"});
    EXPECT_FALSE(idle.pending());
}

TEST_F(TkTest, MainloopEndsOnQuitAndGoesOnThroughFailures) {
    tk::Timer fail = in->after(5, [] { throw std::runtime_error("in the loop"); });
    // Due after the failure at 5 ms, so the loop must survive that one to get here; without `quit`
    // it would not return.
    tk::Timer stop = in->after(30, [&] { in->quit(); });
    in->mainloop();
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_FALSE(stop.pending());

    in->quit();  // asked before the loop: the next loop ends at once
    // No timer is left to end this one: if the earlier `quit` were forgotten, the test would hang.
    in->mainloop();
}

TEST_F(TkTest, RunUntilGivesUpAtItsTimeout) {
    EXPECT_FALSE(in->run_until([] { return false; }, 0.05));
    // With a zero timeout the condition is still checked once.
    EXPECT_TRUE(in->run_until([] { return true; }, 0.0));
}

TEST_F(TkTest, OtherThreadsAreRefused) {
    bool refused_call = false, refused_timer = false;
    std::thread worker([&] {
        // Caught inside the thread, since an exception leaving a thread's function ends the
        // process. The flags are read only after `join`, so they need no lock.
        try {
            in->call({"set", "x", "1"});
        } catch (const std::logic_error&) {
            refused_call = true;
        }
        try {
            tk::Timer t = in->after(1, [] {});
        } catch (const std::logic_error&) {
            refused_timer = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused_call);
    EXPECT_TRUE(refused_timer);
}

TEST_F(TkTest, UniqueNamesDoNotRepeat) {
    EXPECT_NE(in->unique_name("w"), in->unique_name("w"));
}

// Runs last in its own process under ctest; a second interpreter on the same thread is fine
// for Tk. Handles dropped after their interpreter must do nothing.
TEST(TkLifetime, HandlesMayOutliveTheirInterpreter) {
    // This test has no fixture, so it asks for itself whether Tk can be used.
    if (!tk::testing::shared_interp()) GTEST_SKIP() << tk::testing::skip_reason();
    tk::Command cmd;
    tk::Timer timer;
    std::unique_ptr<tk::StringVar> var;
    std::unique_ptr<tk::Photo> photo;
    bool fired = false;
    {
        tk::Interp own;
        own.call({"wm", "withdraw", "."});
        cmd = own.command([] {});
        // Due in 1 ms, but no event loop is run in this block, so it is still waiting when its
        // interpreter is destroyed.
        timer = own.after(1, [&] { fired = true; });
        var = std::make_unique<tk::StringVar>(own, "x");
        photo = std::make_unique<tk::Photo>(own);
    }
    EXPECT_FALSE(cmd.active());
    EXPECT_FALSE(timer.pending());
    var.reset();
    photo.reset();
    timer.cancel();
    // The gone interpreter's timer must not fire in the shared one's loop.
    tk::testing::shared_interp()->run_until([] { return false; }, 0.05);
    EXPECT_FALSE(fired);
}

}  // namespace

namespace {

TEST(TkLifetime, MainloopEndsWhenTheRootWindowIsDestroyed) {
    if (!tk::testing::shared_interp()) GTEST_SKIP() << tk::testing::skip_reason();
    tk::Interp own;
    own.call({"wm", "withdraw", "."});
    // Nobody calls `quit` here: the loop has to notice by itself that its root window is gone.
    tk::Timer close = own.after(5, [&] { own.call({"destroy", "."}); });
    own.mainloop();
    EXPECT_FALSE(close.pending());
    EXPECT_THROW(own.call({"winfo", "exists", "."}), tk::Error);  // Tk is gone from it
}

}  // namespace
