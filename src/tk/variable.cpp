/*
 * Ties a C++ object to one global Tcl variable: the constructor picks a fresh name and writes the
 * initial value, the typed classes convert to and from Obj over value() and assign(), and the
 * destructor unsets the variable. interp_ doubles as the ownership mark, null once the object is
 * moved from or dropped.
 */
#include "tk/variable.h"

#include <utility>

#include <tcl.h>

namespace tk {

Variable::Variable(Interp& interp, const Obj& initial)
    : interp_(&interp), name_("::pelq::" + interp.unique_name("v")), ref_(interp.ref()) {
    assign(initial);
}

Variable::Variable(Variable&& other) noexcept
    : interp_(std::exchange(other.interp_, nullptr)), name_(std::move(other.name_)), ref_(std::move(other.ref_)) {}

Variable& Variable::operator=(Variable&& other) noexcept {
    if (this != &other) {
        // Unsets the old variable while name_ and ref_ still identify it; the moves below
        // overwrite both.
        drop();
        interp_ = std::exchange(other.interp_, nullptr);
        name_ = std::move(other.name_);
        ref_ = std::move(other.ref_);
    }
    return *this;
}

Variable::~Variable() { drop(); }

void Variable::drop() noexcept {
    if (!interp_) return;
    // Goes through ref_, not interp_: the Interp may already be gone, and interp_ would then
    // dangle.
    if (Tcl_Interp* ip = ref_.raw()) Tcl_UnsetVar2(ip, name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
    interp_ = nullptr;
}

Obj Variable::value() const {
    // Read in place rather than through `set`: the fishing round reads many variables, and
    // evaluating a command costs several times the read. Same thread check and message.
    interp_->check_thread();
    Tcl_Interp* ip = interp_->raw();
    Tcl_Obj* v = Tcl_GetVar2Ex(ip, name_.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (v == nullptr) {
        // Taken before the reset, which empties the interpreter's result so that this error does
        // not linger there.
        const Obj message = Obj::wrap(Tcl_GetObjResult(ip));
        Tcl_ResetResult(ip);
        throw Error(message.str());
    }
    return Obj::wrap(v);
}

void Variable::assign(const Obj& v) const { interp_->call({"set", name_, v}); }

Command Variable::on_write(std::function<void()> fn) const { return interp_->trace_write(name_, std::move(fn)); }

StringVar::StringVar(Interp& interp, std::string_view initial) : Variable(interp, Obj(initial)) {}

std::string StringVar::get() const { return value().str(); }

void StringVar::set(std::string_view text) const { assign(Obj(text)); }

BoolVar::BoolVar(Interp& interp, bool initial) : Variable(interp, Obj(initial ? 1 : 0)) {}

bool BoolVar::get() const { return value().to_bool(); }

void BoolVar::set(bool on) const { assign(Obj(on ? 1 : 0)); }

}  // namespace tk
