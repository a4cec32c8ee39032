// The environment as UTF-8: what the data folder is found from.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <windows.h>

#include "platform/startup.h"
#include "platform/win32/text.h"

namespace pw = platform::win32;

namespace {

TEST(Startup, EnvironmentVariablesComeBackAsUtf8) {
    struct Case {
        const char* name;
        std::optional<std::string> value;  // none: the variable is removed
    } cases[] = {
        {"PELQ_TEST_THAI", "C:\\Users\\ผู้ใช้\\AppData\\Local"},
        {"PELQ_TEST_EMPTY", ""},
        {"PELQ_TEST_LONG", std::string(300, 'x') + "ไทย"},  // past the first buffer
        {"PELQ_TEST_UNSET", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::wstring name = pw::widen(c.name);
        ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), c.value ? pw::widen(*c.value).c_str() : nullptr) ||
                    !c.value);
        EXPECT_EQ(platform::environment_variable(c.name), c.value) << c.name;
        ::SetEnvironmentVariableW(name.c_str(), nullptr);
    }
}

}  // namespace
