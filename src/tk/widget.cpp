/*
 * Turns widget operations into Tcl commands: each builds an argument list around path_ and hands
 * it to the Interp. The path comes first for the widget's own subcommands and after the command
 * words for geometry, winfo and destroy. No widget state is kept here, so queries ask Tk each
 * time.
 */
#include "tk/widget.h"

#include <stdexcept>

namespace tk {

std::string Widget::child_path(std::string_view name) const {
    // The empty test comes first, so name[0] is there to read. Only ASCII capitals are refused:
    // "Title" throws, "title" passes.
    if (name.empty() || name.find('.') != std::string_view::npos || (name[0] >= 'A' && name[0] <= 'Z'))
        throw std::invalid_argument("bad Tk window name \"" + std::string(name) + "\"");
    // The root's path is already the separator: "title" gives ".title" under "." and ".top.title"
    // under ".top".
    return (path_ == "." ? "." : path_ + ".") + std::string(name);
}

Widget Widget::make(std::string_view kind, std::string_view name, std::initializer_list<Obj> options) const {
    return make(kind, name, std::vector<Obj>(options));
}

Widget Widget::make(std::string_view kind, std::string_view name, const std::vector<Obj>& options) const {
    // An empty name is replaced before child_path sees it, since that would throw.
    const std::string path = child_path(name.empty() ? interp_->unique_name("w") : std::string(name));
    std::vector<Obj> argv{Obj(kind), Obj(path)};
    argv.insert(argv.end(), options.begin(), options.end());
    interp_->call(argv);
    return Widget(*interp_, path);
}

Obj Widget::call(std::initializer_list<Obj> args) const {
    std::vector<Obj> argv{Obj(path_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return interp_->call(argv);
}

// Puts the path second, as in `grid .title -row 0`, where call() puts it first.
Obj Widget::run(std::string_view command, std::initializer_list<Obj> args) const {
    std::vector<Obj> argv{Obj(command), Obj(path_)};
    argv.insert(argv.end(), args.begin(), args.end());
    return interp_->call(argv);
}

void Widget::configure(std::initializer_list<Obj> options) const {
    std::vector<Obj> argv{Obj(path_), Obj("configure")};
    argv.insert(argv.end(), options.begin(), options.end());
    interp_->call(argv);
}

Obj Widget::cget(std::string_view option) const { return interp_->call({path_, "cget", option}); }

void Widget::grid(std::initializer_list<Obj> options) const { run("grid", options); }
void Widget::pack(std::initializer_list<Obj> options) const { run("pack", options); }
void Widget::place(std::initializer_list<Obj> options) const { run("place", options); }
void Widget::grid_forget() const { interp_->call({"grid", "forget", path_}); }
void Widget::grid_remove() const { interp_->call({"grid", "remove", path_}); }
void Widget::pack_forget() const { interp_->call({"pack", "forget", path_}); }
void Widget::place_forget() const { interp_->call({"place", "forget", path_}); }

Obj Widget::winfo(std::string_view what) const { return interp_->call({"winfo", what, path_}); }

// A default-made Widget has no interpreter and answers false without asking Tk.
bool Widget::exists() const { return interp_ && interp_->call({"winfo", "exists", path_}).to_bool(); }

void Widget::destroy() const { interp_->call({"destroy", path_}); }

}  // namespace tk
