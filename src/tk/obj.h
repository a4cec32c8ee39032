#pragma once
// A Tcl value held from C++. Arguments of every Tk call are built from these, one value
// per argument, so text is never parsed as script: "[exit]", "$x", braces, backslashes
// and Thai reach Tk exactly as written.
//
// Tcl values are not thread-safe: make, copy and drop them on the GUI thread only.
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Obj;

namespace tk {

// A Tcl call that failed. what() is Tcl's own message; info() the Tcl stack trace
// (errorInfo) when there is one.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string info = {})
        : std::runtime_error(message), info_(std::move(info)) {}
    const std::string& info() const { return info_; }

private:
    std::string info_;
};

class Obj {
public:
    Obj();  // the empty string
    Obj(const char* text);
    Obj(std::string_view text);
    Obj(const std::string& text);
    Obj(int value);
    Obj(unsigned value);
    Obj(long value);
    Obj(unsigned long value);
    Obj(long long value);
    Obj(unsigned long long value);
    Obj(double value);
    Obj(char) = delete;  // would be taken as its character code
    // A file path, as UTF-8 on every system.
    static Obj path(const std::filesystem::path& p);
    // A Tcl list whose elements are exactly these values (nesting allowed).
    static Obj list(std::initializer_list<Obj> items);
    static Obj list(const std::vector<Obj>& items);
    // Takes a reference to a value Tcl handed us.
    static Obj wrap(Tcl_Obj* raw);

    Obj(const Obj& other);
    Obj(Obj&& other) noexcept;
    Obj& operator=(const Obj& other);
    Obj& operator=(Obj&& other) noexcept;
    ~Obj();

    // The value as UTF-8 text.
    std::string str() const;
    bool empty() const;
    // Conversions in Tcl's own reading ("0x10" is 16, "yes" is true); Error when the
    // value does not read as that type.
    int to_int() const;
    long long to_wide() const;
    double to_double() const;
    bool to_bool() const;
    std::vector<Obj> to_list() const;

    Tcl_Obj* get() const { return obj_; }

private:
    struct Adopt {};
    Obj(Tcl_Obj* raw, Adopt);
    Tcl_Obj* obj_;
};

using Args = std::vector<Obj>;

}  // namespace tk
