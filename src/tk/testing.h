#pragma once
// The interpreter GUI tests share: one per test process, built on first use and never torn
// down (Tk dislikes being loaded twice in one process, and tearing it down at exit races
// its own exit handlers). ctest runs each test case in a process of its own; a test binary
// run by hand shares this one across its cases, so every test makes its own toplevel with
// a fresh name and destroys it. The root window "." stays withdrawn.
#include <string>

#include "tk/interp.h"

namespace tk::testing {

// The shared interpreter, or null when there is no display ($DISPLAY unset or Tk could not
// start there); tests then skip, naming skip_reason().
Interp* shared_interp();
const std::string& skip_reason();

}  // namespace tk::testing
