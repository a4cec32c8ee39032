// Quoting an argument vector into one command line, checked against the system's own parser.
#include <gtest/gtest.h>

#include <stdexcept>

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/command_line.h"

namespace pw = platform::win32;

namespace {

// Splits a line as Windows does. The strings are copied out before the list is released, since
// LocalFree frees the array and its text together.
std::vector<std::wstring> parse(const std::wstring& line) {
    int n = 0;
    LPWSTR* list = ::CommandLineToArgvW(line.c_str(), &n);
    std::vector<std::wstring> out(list, list + n);
    ::LocalFree(list);
    return out;
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::wstring arg;
        std::wstring quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"C:\\dir\\file.txt", L"C:\\dir\\file.txt"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"end\\", L"end\\"},
        {L"dir with space\\", L"\"dir with space\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"a\\\\b c", L"\"a\\\\b c\""},
    };
    for (const Case& c : cases) EXPECT_EQ(pw::quote_argument(c.arg), c.quoted);
}

// The program path comes first because the system parser reads the first argument by simpler
// rules, without backslash escapes.
TEST(CommandLine, SystemParserGivesEveryArgumentBack) {
    const std::vector<std::wstring> argv = {
        L"C:\\Program Files\\Pelq\\app.exe",
        L"plain",
        L"",
        L"two words",
        L"\"quoted\"",
        L"trailing\\",
        L"space and trailing\\",
        L"\\\\server\\share\\",
        L"back\\\\\"slash",
        L"-Command",
        L"$s = (New-Object -COM WScript.Shell).CreateShortcut('C:\\x y\\a.lnk'); $s.Save()",
        L"ผู้ใช้ ไทย",
        L"&|<>^%PATH%",
    };
    EXPECT_EQ(parse(pw::command_line(argv)), argv);
}

// Refused are an empty vector, an empty program name, a quote in the program name, and an embedded
// null, which would end the line early. The explicit length 10 keeps the text after the null in
// the string.
TEST(CommandLine, RefusesWhatCannotBeSaid) {
    EXPECT_THROW(pw::command_line({}), std::invalid_argument);
    EXPECT_THROW(pw::command_line({L""}), std::invalid_argument);
    EXPECT_THROW(pw::command_line({L"C:\\a\"b.exe"}), std::invalid_argument);
    EXPECT_THROW(pw::command_line({L"C:\\a.exe", std::wstring(L"nul\0inside", 10)}), std::invalid_argument);
}

}  // namespace
