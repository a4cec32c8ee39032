/*
 * Checks which environment variable decides the data folder and what is appended to it, using a
 * made-up environment in place of the process's own.
 */
#include "data_folder/root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(ResolveRoot, PrefersLocalAppDataThenXdgThenHome) {
    struct Case { std::map<std::string, std::string> env; fs::path want; };
    // The first row also sets HOME, so it shows that LOCALAPPDATA wins. The last row shows that a
    // variable set to nothing counts as unset.
    const Case cases[] = {
        {{{"LOCALAPPDATA", "/w/AppData/Local"}, {"HOME", "/home/u"}}, "/w/AppData/Local/SorelFishingBot"},
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/SorelFishingBot"},
        {{{"HOME", "/home/u"}}, "/home/u/.local/share/SorelFishingBot"},
        {{{"LOCALAPPDATA", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/SorelFishingBot"},
    };
    for (const auto& c : cases) {
        // Keeps an unset variable, which gives no value, apart from an empty one, which gives "".
        auto env = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(data_folder::resolve_root(env), c.want);
    }
}

}  // namespace
