/*
 * Checks that the C++ variable objects and the Tcl variables behind them stay one value, whichever
 * side writes. A variable that Tcl code changed, filled with a bad value or unset shows as such at
 * the next `get`. A trace from `on_write` lasts as long as its Command, and the Tcl variable as
 * long as its object, even after a move.
 */
#include "tk/variable.h"

#include <gtest/gtest.h>

#include "tk_fixture.h"

namespace {

TEST_F(TkTest, AStringVariableSeesWritesFromEitherSide) {
    tk::StringVar var(*in, "เริ่ม");
    EXPECT_EQ(var.get(), "เริ่ม");
    in->call({"set", var.name(), "from tcl"});
    EXPECT_EQ(var.get(), "from tcl");
    var.set("from c++");
    EXPECT_EQ(in->call({"set", var.name()}).str(), "from c++");
}

TEST_F(TkTest, AWriteTraceFiresOnEveryWriteUntilDropped) {
    tk::StringVar var(*in);
    auto entry = top.make("ttk::entry", "e", {"-textvariable", var.name()});
    std::vector<std::string> seen;
    // The callback reads the variable itself, so the new value must be in place before the trace
    // runs.
    tk::Command trace = var.on_write([&] { seen.push_back(var.get()); });

    in->call({"set", var.name(), "tcl"});     // a Tcl-side write
    entry.call({"insert", "end", "+key"});   // the widget writes, as when the user types
    var.set("c++");                           // our own write
    EXPECT_EQ(seen, (std::vector<std::string>{"tcl", "tcl+key", "c++"}));

    trace.reset();
    // Dropping the handle has to take the trace out of Tcl, not just silence it.
    EXPECT_TRUE(in->call({"trace", "info", "variable", var.name()}).empty());
    var.set("quiet");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TkTest, SettingAVariableFromCodeRunsNoWidgetCommand) {
    tk::BoolVar on(*in);
    int commands = 0;
    tk::Command cmd = in->command([&] { ++commands; });
    auto check = top.make("ttk::checkbutton", "c", {"-variable", on.name(), "-command", cmd.script()});

    // Ticking the box through its variable is not a click: the widget follows, the command stays
    // silent.
    on.set(true);
    in->update();
    EXPECT_TRUE(check.call({"instate", "selected"}).to_bool());
    EXPECT_EQ(commands, 0);

    check.call({"invoke"});  // as a click: toggles and runs the command
    EXPECT_FALSE(on.get());
    EXPECT_EQ(commands, 1);
}

TEST_F(TkTest, ABoolVariableReadsTclBooleansOnly) {
    tk::BoolVar flag(*in, true);
    EXPECT_TRUE(flag.get());
    for (const char* yes : {"1", "true", "yes", "on"}) {
        in->call({"set", flag.name(), yes});
        EXPECT_TRUE(flag.get()) << yes;
    }
    in->call({"set", flag.name(), "0"});
    EXPECT_FALSE(flag.get());
    // Tcl stores any text, so the bad value only fails when it is read as a boolean.
    in->call({"set", flag.name(), "perhaps"});
    EXPECT_THROW(flag.get(), tk::Error);
}

TEST_F(TkTest, AVariableIsUnsetWhenItsObjectGoes) {
    std::string name;
    {
        tk::StringVar a(*in, "x");
        tk::StringVar b = std::move(a);  // the name moves with it; unset once
        name = b.name();
        EXPECT_TRUE(in->call({"info", "exists", name}).to_bool());
    }
    EXPECT_FALSE(in->call({"info", "exists", name}).to_bool());
    tk::StringVar c(*in), d(*in);
    EXPECT_NE(c.name(), d.name());
}

TEST_F(TkTest, ReadingAnUnsetVariableIsAnError) {
    tk::StringVar var(*in, "x");
    // Unset behind the object's back, which also leaves its destructor nothing to remove.
    in->call({"unset", var.name()});
    try {
        var.get();
        ADD_FAILURE() << "an unset variable was read";
    } catch (const tk::Error& e) {
        EXPECT_EQ(std::string(e.what()), "can't read \"" + var.name() + "\": no such variable");
    }
    // The failed read leaves no message behind for the next command.
    EXPECT_EQ(in->call({"set", "::unrelated", "1"}).str(), "1");
}

}  // namespace
