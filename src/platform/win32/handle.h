#pragma once
// Window ids and system libraries as the Win32 layer sees them.
#include <cstdint>

#include <windows.h>

#include "platform/platform.h"

namespace platform::win32 {

inline HWND hwnd_of(WindowId id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
inline WindowId id_of(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

// A library from the system folder only, never from the current or the program's folder.
// Null when the system has no such library.
HMODULE system_library(const wchar_t* name);

// A function that only newer systems have; null when this one lacks it. Fn is the function's
// pointer type.
template <class Fn>
Fn optional_function(HMODULE library, const char* name) {
    if (library == nullptr) return nullptr;
    // Through void(*)() so the compiler accepts the change of signature.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

}  // namespace platform::win32
