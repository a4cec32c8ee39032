#include "data_folder/end_line.h"

#include "data_folder/crash_log.h"

namespace data_folder {

void EndLine::switching(bool starting) {
    if (starting && !written_for_switch_) crash_log(END_LINE);
    written_for_switch_ = starting;
}

void EndLine::at_exit() {
    if (!written_for_switch_) crash_log(END_LINE);
}

}  // namespace data_folder
