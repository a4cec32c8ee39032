/*
 * Turns C++ values into reference-counted Tcl values and back. Constructors from C++ data build a
 * fresh Tcl_Obj and end in the Adopt constructor, which takes the reference the destructor gives
 * back; copies share one Tcl_Obj. Reading uses Tcl's own converters, and a value they refuse
 * becomes an Error quoting its text.
 */
#include "tk/obj.h"

#include <climits>

#include <tcl.h>

namespace tk {
namespace {

// Tcl takes the length as an int, so a longer text is refused here; the cast could otherwise give
// a negative length, which makes Tcl read up to a NUL.
Tcl_Obj* new_text(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long for Tcl");
    return Tcl_NewStringObj(s.data(), static_cast<int>(s.size()));
}

Error not_a(const char* what, const Obj& o) {
    std::string text = o.str();
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    return Error(std::string("expected ") + what + " but got \"" + text + "\"");
}

}  // namespace

// A newly made Tcl value has count 0 and is owned here at 1; one that Tcl already holds, as in
// wrap(), gains one more reference.
Obj::Obj(Tcl_Obj* raw, Adopt) : obj_(raw) { Tcl_IncrRefCount(obj_); }

Obj::Obj() : Obj(Tcl_NewObj(), Adopt{}) {}
Obj::Obj(const char* text) : Obj(new_text(text ? std::string_view(text) : std::string_view()), Adopt{}) {}
Obj::Obj(std::string_view text) : Obj(new_text(text), Adopt{}) {}
Obj::Obj(const std::string& text) : Obj(new_text(text), Adopt{}) {}
Obj::Obj(int value) : Obj(Tcl_NewIntObj(value), Adopt{}) {}
// As an int, 4294967295 would turn into -1; the wide integer keeps it positive.
Obj::Obj(unsigned value) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)), Adopt{}) {}
Obj::Obj(long value) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)), Adopt{}) {}
Obj::Obj(unsigned long value) : Obj(static_cast<unsigned long long>(value)) {}
Obj::Obj(long long value) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value)), Adopt{}) {}
// Past the signed range the value goes as decimal text, which Tcl reads as a big integer.
Obj::Obj(unsigned long long value)
    : Obj(value <= static_cast<unsigned long long>(LLONG_MAX)
              ? Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value))
              : new_text(std::to_string(value)),
          Adopt{}) {}
Obj::Obj(double value) : Obj(Tcl_NewDoubleObj(value), Adopt{}) {}

Obj Obj::path(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return Obj(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

Obj Obj::list(std::initializer_list<Obj> items) { return list(std::vector<Obj>(items)); }

Obj Obj::list(const std::vector<Obj>& items) {
    std::vector<Tcl_Obj*> raw;
    raw.reserve(items.size());
    for (const Obj& o : items) raw.push_back(o.get());
    // The new list takes its own reference to each element, so the raw pointers only have to stay
    // valid during this call.
    return Obj(Tcl_NewListObj(static_cast<int>(raw.size()), raw.data()), Adopt{});
}

Obj Obj::wrap(Tcl_Obj* raw) { return raw ? Obj(raw, Adopt{}) : Obj(); }

Obj::Obj(const Obj& other) : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }

// A moved-from Obj keeps a value of its own, so every Obj always holds one.
Obj::Obj(Obj&& other) noexcept : obj_(other.obj_) {
    other.obj_ = Tcl_NewObj();
    Tcl_IncrRefCount(other.obj_);
}

Obj& Obj::operator=(const Obj& other) {
    // The new reference comes first for self-assignment: with a count of 1, releasing first would
    // free the value being kept.
    Tcl_IncrRefCount(other.obj_);
    Tcl_DecrRefCount(obj_);
    obj_ = other.obj_;
    return *this;
}

Obj& Obj::operator=(Obj&& other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
}

Obj::~Obj() { Tcl_DecrRefCount(obj_); }

std::string Obj::str() const {
    int len = 0;
    const char* s = Tcl_GetStringFromObj(obj_, &len);
    return std::string(s, static_cast<std::size_t>(len));
}

bool Obj::empty() const {
    int len = 0;
    Tcl_GetStringFromObj(obj_, &len);
    return len == 0;
}

int Obj::to_int() const {
    int v = 0;
    // With no interpreter passed, Tcl leaves no message, so not_a() words the error.
    if (Tcl_GetIntFromObj(nullptr, obj_, &v) != TCL_OK) throw not_a("an integer", *this);
    return v;
}

long long Obj::to_wide() const {
    Tcl_WideInt v = 0;
    if (Tcl_GetWideIntFromObj(nullptr, obj_, &v) != TCL_OK) throw not_a("an integer", *this);
    return static_cast<long long>(v);
}

double Obj::to_double() const {
    double v = 0;
    if (Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) throw not_a("a number", *this);
    return v;
}

bool Obj::to_bool() const {
    int v = 0;
    if (Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) throw not_a("a boolean", *this);
    return v != 0;
}

std::vector<Obj> Obj::to_list() const {
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, obj_, &n, &items) != TCL_OK) throw not_a("a list", *this);
    std::vector<Obj> out;
    out.reserve(static_cast<std::size_t>(n));
    // The items array belongs to the list value; wrap() gives each element a reference of its own,
    // so the result outlives the list.
    for (int i = 0; i < n; ++i) out.push_back(wrap(items[i]));
    return out;
}

}  // namespace tk
