/*
 * Prefers a module already loaded under that name, and otherwise loads from System32.
 */
#include "platform/win32/handle.h"

namespace platform::win32 {

HMODULE system_library(const wchar_t* name) {
    if (HMODULE loaded = ::GetModuleHandleW(name)) return loaded;
    return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace platform::win32
