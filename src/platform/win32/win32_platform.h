#pragma once
// The Platform of Windows: each operation is one of the Win32 calls of the layer beside it.
#include <memory>

#include "platform/platform.h"

namespace platform::win32 {

std::unique_ptr<Platform> make_win32_platform();

}  // namespace platform::win32
