/*
 * Checks that a run which began switching to another program and then stayed still closes its log
 * with an end line.
 */
#include "data_folder/end_line.h"

#include <gtest/gtest.h>

#include <string>

#include "data_folder/crash_log.h"
#include "data_folder/log_folder.h"

namespace {

class EndLineTest : public LogFolderTest {};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(EndLineTest, ARunWhoseSwitchFailedEndsWithItsOwnEndLineAgain) {
    data_folder::crash_log(data_folder::start_line("3.4.2"));
    data_folder::EndLine end_line;
    end_line.switching(true);
    end_line.switching(false);
    data_folder::crash_log("EXCEPTION later trouble");
    end_line.at_exit();
    const std::string log = log_text();
    EXPECT_EQ(count(log, data_folder::END_LINE), 2u) << log;
    // rfind gives the last end line. It has to follow the later trouble, or the log would seem to
    // end before it.
    EXPECT_GT(log.rfind(data_folder::END_LINE), log.find("later trouble")) << log;
}

}  // namespace
