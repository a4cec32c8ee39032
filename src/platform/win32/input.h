#pragma once
// Synthetic input through SendInput and the key state through GetAsyncKeyState. Events go to
// whichever window has the focus; none is ever addressed to a window.
#include <windows.h>

#include "platform/platform.h"

namespace platform::win32 {

// The records as they are handed to SendInput: a keyboard event by set-1 scan code (virtual
// key 0, never the extended flag), a left-button event with no movement, so the click lands
// where the pointer is.
INPUT key_record(int scan, bool down);
INPUT left_button_record(bool down);

// One record per call; true only when Windows inserted exactly that one event. A scan code
// outside 1..255 is sent as nothing (false).
bool send_key(int scan, bool down);
bool send_left_button(bool down);

// High bit of GetAsyncKeyState.
bool key_down(VirtualKey key);

}  // namespace platform::win32
