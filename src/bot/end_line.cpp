/*
 * Logs the end line when a switch starts, or else at exit; switching(false) lets exit write it
 * again.
 */
#include "bot/end_line.h"

#include "bot/crash_log.h"

namespace bot {

void EndLine::switching(bool starting) {
    if (starting && !written_for_switch_) crash_log(END_LINE);
    written_for_switch_ = starting;
}

void EndLine::at_exit() {
    if (!written_for_switch_) crash_log(END_LINE);
}

}  // namespace bot
