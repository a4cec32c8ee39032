/*
 * Builds the GUI tests' interpreter on the first call to either accessor and keeps the outcome in
 * one function-local static that both read, so their order does not matter.
 */
#include "tk/testing.h"

#include <cstdlib>

namespace tk::testing {
namespace {

struct Shared {
    Interp* interp = nullptr;
    std::string reason;
};

Shared& shared() {
    static Shared s = [] {
        Shared out;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            out.reason = "no X display (DISPLAY is not set)";
            return out;
        }
        try {
            out.interp = new Interp();  // deliberately never deleted
            out.interp->call({"wm", "withdraw", "."});  // tests show toplevels of their own
        } catch (const std::exception& e) {
            // When the constructor throws, interp stays null; the stored text answers later calls,
            // and the start is not tried again.
            out.reason = e.what();
        }
        return out;
    }();
    return s;
}

}  // namespace

Interp* shared_interp() { return shared().interp; }

const std::string& skip_reason() { return shared().reason; }

}  // namespace tk::testing
