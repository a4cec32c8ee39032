/*
 * Drives the tk wrapper against a live Tk interpreter taken from the TkTest fixture: in is the
 * interpreter and top a toplevel under which the tests make their widgets. Widgets are created,
 * configured and laid out through the wrapper, and the outcome is read back from Tk with winfo,
 * cget or raw calls, so both sides have to agree. For bindings, events are generated by script and
 * land in lambdas. The Command that bind() returns owns its line of the binding, so a test holds
 * it as long as the callback should fire.
 */
#include "tk/widget.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tk_fixture.h"

namespace {

TEST_F(TkTest, ChildPathsFollowTkNamingRules) {
    const tk::Widget root = tk::Widget::root(*in);
    // The root's own path is ".", so joining must not double the dot: ".tabs", not "..tabs".
    EXPECT_EQ(root.child_path("tabs"), ".tabs");
    EXPECT_EQ(tk::Widget(*in, ".a.b").child_path("c"), ".a.b.c");
    // An empty name is refused here, though make() takes one as a request for an automatic name.
    for (const char* bad : {"", "a.b", "Capital", "."}) EXPECT_THROW(root.child_path(bad), std::invalid_argument) << bad;
    // Auto names never collide.
    EXPECT_NE(top.make("ttk::frame", "").path(), top.make("ttk::frame", "").path());
}

TEST_F(TkTest, WidgetsAreMadeConfiguredAndDestroyed) {
    auto frame = top.make("ttk::frame", "f", {"-padding", 4});
    auto label = frame.make("ttk::label", "title", {"-text", "ตกปลา", "-style", "TLabel"});
    EXPECT_EQ(label.path(), frame.path() + ".title");
    EXPECT_EQ(label.winfo("class").str(), "TLabel");
    EXPECT_EQ(label.winfo("parent").str(), frame.path());
    label.configure({"-text", "อาหาร / น้ำ · F11", "-anchor", "w"});
    EXPECT_EQ(label.cget("-text").str(), "อาหาร / น้ำ · F11");
    EXPECT_THROW(label.configure({"-nosuch", 1}), tk::Error);
    EXPECT_THROW(frame.make("ttk::label", "title"), tk::Error);  // the name is taken

    // Tk destroys descendants along with a window, so label goes without a call of its own.
    frame.destroy();
    EXPECT_FALSE(label.exists());
    EXPECT_FALSE(frame.exists());
    EXPECT_TRUE(top.exists());
}

TEST_F(TkTest, GeometryManagersPlaceAndForget) {
    auto a = top.make("ttk::label", "a", {"-text", "a"});
    auto b = top.make("ttk::label", "b", {"-text", "b"});
    auto c = top.make("ttk::label", "c", {"-text", "c"});
    a.grid({"-row", 1, "-column", 2, "-sticky", "w"});
    EXPECT_EQ(a.winfo("manager").str(), "grid");
    a.grid_remove();  // remembers its options
    EXPECT_EQ(a.winfo("manager").str(), "");
    a.grid();
    // The bare grid() brought back column 2; after grid_forget() below, the same call starts from
    // Tk's default, column 0.
    EXPECT_EQ(in->call({"dict", "get", in->call({"grid", "info", a.path()}), "-column"}).to_int(), 2);
    a.grid_forget();  // forgets them
    a.grid();
    EXPECT_EQ(in->call({"dict", "get", in->call({"grid", "info", a.path()}), "-column"}).to_int(), 0);

    auto holder = top.make("ttk::frame", "h");
    holder.grid({"-row", 5, "-column", 0});
    // top already manages its children with grid, and Tk refuses to mix pack into the same
    // container, so b is packed inside holder.
    b.pack({"-in", holder.path(), "-side", "left"});
    EXPECT_EQ(b.winfo("manager").str(), "pack");
    b.pack_forget();
    c.place({"-x", 0, "-y", 0, "-width", 1, "-height", 1});
    EXPECT_EQ(c.winfo("manager").str(), "place");
    c.place_forget();
    EXPECT_EQ(c.winfo("manager").str(), "");
}

TEST_F(TkTest, BindingsCarryTheEventAndAddToEachOther) {
    std::vector<std::string> calls;
    tk::Event last;
    // calls and last are declared before the Commands and so outlive the lambdas that refer to
    // them.
    tk::Command first = top.bind("<Configure>", [&](const tk::Event& e) {
        calls.push_back("first");
        last = e;
    });
    tk::Command second = top.bind("<Configure>", [&] { calls.push_back("second"); });  // added: "+"
    // Without -when, Tk handles a generated event at once: both callbacks have run when the call
    // returns, and no event loop is needed.
    in->call({"event", "generate", top.path(), "<Configure>", "-width", 321, "-height", 123});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(last.widget, top.path());
    EXPECT_EQ(last.width, 321);
    EXPECT_EQ(last.height, 123);
    EXPECT_EQ(last.delta, 0);  // not a field of this event
    EXPECT_TRUE(last.keysym.empty());

    // Dropping one takes only its own line out of the binding.
    calls.clear();
    first.reset();
    in->call({"event", "generate", top.path(), "<Configure>", "-width", 10, "-height", 10});
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    second.reset();
    EXPECT_TRUE(in->call({"bind", top.path(), "<Configure>"}).empty());

    tk::Event wheel;
    tk::Command w = top.bind("<MouseWheel>", [&](const tk::Event& e) { wheel = e; });
    in->call({"event", "generate", top.path(), "<MouseWheel>", "-delta", -240, "-rootx", 50, "-rooty", 60});
    EXPECT_EQ(wheel.delta, -240);
    EXPECT_EQ(wheel.x_root, 50);
    EXPECT_EQ(wheel.y_root, 60);
}

TEST_F(TkTest, AReplacingBindingDropsTheScriptsBefore) {
    std::vector<std::string> calls;
    tk::Command a = top.bind("<<Poke>>", [&] { calls.push_back("a"); });
    // Replace overwrites the whole script, a's line included, while a still holds its Command.
    tk::Command b = top.bind("<<Poke>>", [&] { calls.push_back("b"); }, tk::Binding::Replace);
    in->call({"event", "generate", top.path(), "<<Poke>>"});
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
    a.reset();  // its line is gone already: nothing to take out
    in->call({"event", "generate", top.path(), "<<Poke>>"});
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "b"}));
}

TEST_F(TkTest, ABindingOnAGoneWidgetDropsQuietly) {
    auto frame = top.make("ttk::frame", "f");
    tk::Command cmd = frame.bind("<Configure>", [] {});
    frame.destroy();
    cmd.reset();
    EXPECT_TRUE(failures.empty());
}

TEST_F(TkTest, WinfoReportsTheShownWindow) {
    in->call({"wm", "geometry", top.path(), "230x120+10+10"});
    // wm geometry is only a request; the new size shows in winfo after events have been handled,
    // hence the polling.
    EXPECT_TRUE(wait_for([&] { return top.winfo_int("width") == 230 && top.winfo_int("height") == 120; }));
    EXPECT_EQ(top.winfo("toplevel").str(), top.path());
}

}  // namespace
