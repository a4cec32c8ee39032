/*
 * Builds single INPUT records and hands them to SendInput one at a time, so a press and its
 * release are separate calls and other input may fall between them.
 */
#include "platform/win32/input.h"

namespace platform::win32 {
namespace {

bool send_one(INPUT record) { return ::SendInput(1, &record, static_cast<int>(sizeof(INPUT))) == 1; }

}  // namespace

INPUT key_record(int scan, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    // KEYEVENTF_SCANCODE makes Windows take the key from wScan and ignore wVk.
    in.ki.wVk = 0;
    in.ki.wScan = static_cast<WORD>(scan);
    in.ki.dwFlags = down ? KEYEVENTF_SCANCODE : (KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP);
    in.ki.time = 0;
    in.ki.dwExtraInfo = 0;
    return in;
}

INPUT left_button_record(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = 0;
    in.mi.dy = 0;
    in.mi.mouseData = 0;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    in.mi.time = 0;
    in.mi.dwExtraInfo = 0;
    return in;
}

bool send_key(int scan, bool down) {
    // A code that does not fit the record would go out as some other key.
    if (scan < 1 || scan > 0xff) return false;
    return send_one(key_record(scan, down));
}

bool send_left_button(bool down) { return send_one(left_button_record(down)); }

bool key_down(VirtualKey key) {
    // Masking drops the low bit, which tells of a press since an earlier call, not of the key's
    // state now.
    return (static_cast<unsigned short>(::GetAsyncKeyState(static_cast<int>(key))) & 0x8000u) != 0;
}

}  // namespace platform::win32
