#pragma once
// The crash log's end line of a run. A run that hands over to a newly installed version writes
// it just before the new version starts, so that the new run's start line comes after it and
// each run is judged on its own; the usual end line after the event loop is then left out.
// GUI thread.

namespace data_folder {

class EndLine {
public:
    // Told true just before the new version starts (the line is written now, once), false when
    // that start failed and this run goes on (the line is written again at its real end).
    void switching(bool starting);
    // After the event loop: the end line, unless it was written for a switch.
    void at_exit();

private:
    bool written_for_switch_ = false;
};

}  // namespace data_folder
