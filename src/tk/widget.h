#pragma once
// A widget by its Tk path. It is a plain value: copying it copies the name, and dropping it
// leaves the widget alone (Tk owns widgets; destroy() or the parent's destruction ends them).
//
//   tk::Widget top = tk::Widget::root(in);
//   auto title = top.make("ttk::label", "title", {"-text", "ตกปลา · F9 / F10"});
//   title.grid({"-row", 0, "-column", 0, "-sticky", "w"});
//   tk::Command fit = frame.bind("<Configure>", [&](const tk::Event& e) { ... });
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace tk {

class Widget {
public:
    Widget() = default;
    Widget(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}
    static Widget root(Interp& interp) { return Widget(interp, "."); }

    const std::string& path() const { return path_; }
    Interp& interp() const { return *interp_; }
    explicit operator bool() const { return interp_ != nullptr; }

    // The path of a child called `name`. Names are Tk window names: not empty, no "." and
    // no capital first letter (std::invalid_argument otherwise).
    std::string child_path(std::string_view name) const;
    // Creates a child widget of this kind ("ttk::frame", "canvas", "toplevel", ...):
    // `kind path options...`. An empty name picks a fresh one.
    Widget make(std::string_view kind, std::string_view name, std::initializer_list<Obj> options = {}) const;
    Widget make(std::string_view kind, std::string_view name, const std::vector<Obj>& options) const;

    // `path args...`: the widget's own subcommands ("invoke", "state", "xview", ...).
    Obj call(std::initializer_list<Obj> args) const;
    void configure(std::initializer_list<Obj> options) const;
    Obj cget(std::string_view option) const;

    void grid(std::initializer_list<Obj> options = {}) const;
    void pack(std::initializer_list<Obj> options = {}) const;
    void place(std::initializer_list<Obj> options = {}) const;
    void grid_forget() const;  // forgets its grid options
    void grid_remove() const;  // remembers them for the next grid()
    void pack_forget() const;
    void place_forget() const;

    // `winfo what path`, e.g. winfo("width"), winfo("ismapped"), winfo("class").
    Obj winfo(std::string_view what) const;
    int winfo_int(std::string_view what) const { return winfo(what).to_int(); }
    bool exists() const;
    void destroy() const;

    template <class F>
    Command bind(const std::string& sequence, F&& fn, Binding mode = Binding::Add) const {
        return interp_->bind(path_, sequence, std::forward<F>(fn), mode);
    }

private:
    Obj run(std::string_view command, std::initializer_list<Obj> args) const;
    Interp* interp_ = nullptr;
    std::string path_;
};

}  // namespace tk
