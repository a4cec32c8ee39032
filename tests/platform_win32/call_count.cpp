/*
 * Counts calls by swapping entries in the program's own import table for wrappers that count and
 * then forward. A fixed table pairs each function with its wrapper, its import slot, the address
 * the slot held and a counter. Construction finds the slots, saves their contents and patches
 * them; destruction writes the saved addresses back. The table is static, so successive CallCount
 * objects share it and each starts by clearing the counters.
 */
#include "call_count.h"

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include <windows.h>

namespace pelq_test {
namespace {

struct Counted {
    const char* dll;
    const char* name;
    // Replaces the slot's content while counting; `original` keeps what was there, both for
    // forwarding and for restoring.
    void* wrapper;
    void* original = nullptr;
    void** slot = nullptr;
    std::atomic<int> calls{0};
};

template <std::size_t I, class Fn>
struct Wrapper;

// Declared early because the wrappers read the table, while its definition needs the wrappers'
// addresses.
std::array<Counted, 19>& table();

// Counts, then calls the function the import table held.
template <std::size_t I, class R, class... A>
struct Wrapper<I, R(WINAPI*)(A...)> {
    static R WINAPI call(A... args) {
        // `I` is the row: a GetDC call runs Wrapper<9>, adds one to row 9 and forwards to that
        // row's original.
        Counted& c = table()[I];
        c.calls.fetch_add(1, std::memory_order_relaxed);
        return reinterpret_cast<R(WINAPI*)(A...)>(c.original)(args...);
    }
};

// The argument serves only to deduce the signature.
template <std::size_t I, class Fn>
void* wrapper_of(Fn) {
    return reinterpret_cast<void*>(&Wrapper<I, Fn>::call);
}

// What the round asks the system, and what a grab makes and frees.
std::array<Counted, 19>& table() {
    // Each wrapper_of index must equal its row's position, 0 to 18, or a call would be counted and
    // forwarded as another function.
    static std::array<Counted, 19> t{{
        {"user32.dll", "GetAsyncKeyState", wrapper_of<0>(&::GetAsyncKeyState)},
        {"user32.dll", "GetForegroundWindow", wrapper_of<1>(&::GetForegroundWindow)},
        {"user32.dll", "GetWindowThreadProcessId", wrapper_of<2>(&::GetWindowThreadProcessId)},
        {"user32.dll", "IsWindow", wrapper_of<3>(&::IsWindow)},
        {"user32.dll", "IsIconic", wrapper_of<4>(&::IsIconic)},
        {"user32.dll", "GetClientRect", wrapper_of<5>(&::GetClientRect)},
        {"user32.dll", "ClientToScreen", wrapper_of<6>(&::ClientToScreen)},
        {"user32.dll", "EnumDisplayMonitors", wrapper_of<7>(&::EnumDisplayMonitors)},
        {"user32.dll", "GetSystemMetrics", wrapper_of<8>(&::GetSystemMetrics)},
        {"user32.dll", "GetDC", wrapper_of<9>(&::GetDC)},
        {"user32.dll", "ReleaseDC", wrapper_of<10>(&::ReleaseDC)},
        {"user32.dll", "SendInput", wrapper_of<11>(&::SendInput)},
        {"gdi32.dll", "CreateCompatibleDC", wrapper_of<12>(&::CreateCompatibleDC)},
        {"gdi32.dll", "CreateDIBSection", wrapper_of<13>(&::CreateDIBSection)},
        {"gdi32.dll", "SelectObject", wrapper_of<14>(&::SelectObject)},
        {"gdi32.dll", "DeleteObject", wrapper_of<15>(&::DeleteObject)},
        {"gdi32.dll", "DeleteDC", wrapper_of<16>(&::DeleteDC)},
        {"gdi32.dll", "BitBlt", wrapper_of<17>(&::BitBlt)},
        {"gdi32.dll", "GdiFlush", wrapper_of<18>(&::GdiFlush)},
    }};
    return t;
}

// The import table entry of `function` from `dll` in this program; null when it imports none.
void** import_slot(const char* dll, const char* function) {
    auto* base = reinterpret_cast<std::uint8_t*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        // Two parallel arrays: this one keeps the names, while the loader fills the other with
        // addresses, so the same index gives a name and its slot.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Makes the slot's page writable for the store, then restores its former protection.
void put(void** slot, void* value) {
    DWORD was = 0;
    if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &was)) throw std::runtime_error("import table is locked");
    *slot = value;
    ::VirtualProtect(slot, sizeof(void*), was, &was);
}

}  // namespace

CallCount::CallCount() {
    // All slots are found before any is patched, so a missing import throws with the import table
    // unchanged.
    for (Counted& c : table()) {
        c.slot = import_slot(c.dll, c.name);
        if (c.slot == nullptr) throw std::runtime_error(std::string("not imported: ") + c.name);
    }
    for (Counted& c : table()) {
        // Must be read before the patch. With a second CallCount alive this would save the wrapper
        // itself, which would then call itself without end.
        c.original = *c.slot;
        c.calls = 0;
        put(c.slot, c.wrapper);
    }
}

CallCount::~CallCount() {
    for (Counted& c : table()) put(c.slot, c.original);
}

std::map<std::string, int> CallCount::counts() const {
    std::map<std::string, int> out;
    // Functions that were not called appear with 0, so a lookup by any listed name succeeds.
    for (const Counted& c : table()) out[c.name] = c.calls.load();
    return out;
}

void CallCount::reset() {
    for (Counted& c : table()) c.calls = 0;
}

}  // namespace pelq_test
