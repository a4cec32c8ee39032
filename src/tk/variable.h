#pragma once
// Tcl variables that widgets show and edit (-textvariable, -variable).
//
// set() from C++ changes the variable and every widget that shows it, and runs no widget
// command (a check button's -command runs only when the user clicks it). Write traces do
// run, whoever writes. The variable is unset when its C++ object goes; it may outlive the
// Interp (it then does nothing when dropped), but get and set need the Interp alive.
#include <functional>
#include <string>
#include <string_view>

#include "tk/interp.h"

namespace tk {

class Variable {
public:
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    Variable(Variable&& other) noexcept;
    Variable& operator=(Variable&& other) noexcept;
    ~Variable();

    // The global name to hand to widget options.
    const std::string& name() const { return name_; }
    // The raw value; Error when the variable was unset behind our back.
    Obj value() const;
    // `fn` runs after each write; see Interp::trace_write.
    Command on_write(std::function<void()> fn) const;

protected:
    Variable(Interp& interp, const Obj& initial);
    void assign(const Obj& v) const;
    Interp* interp_;

private:
    void drop() noexcept;
    std::string name_;
    InterpRef ref_;
};

class StringVar : public Variable {
public:
    explicit StringVar(Interp& interp, std::string_view initial = {});
    std::string get() const;
    void set(std::string_view text) const;
};

class BoolVar : public Variable {
public:
    explicit BoolVar(Interp& interp, bool initial = false);
    // Reads Tcl's booleans ("1", "0", "true", "no", ...); Error for anything else.
    bool get() const;
    void set(bool on) const;
};

}  // namespace tk
