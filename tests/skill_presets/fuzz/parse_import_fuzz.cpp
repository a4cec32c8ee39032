// Any bytes handed to the preset file reader either give checked presets or a
// PresetFileError; nothing crashes, hangs or leaks, and what it accepts survives a round trip
// through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "skill_presets/preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    skill_presets::ImportResult result;
    try {
        result = skill_presets::parse_import(raw);
    } catch (const skill_presets::PresetFileError&) {
        return 0;
    }
    if (result.presets.empty() || result.presets.size() > skill_presets::MAX_IMPORT) std::abort();
    for (const auto& item : result.presets) {
        (void)skill_presets::summary(item.data);
        (void)skill_presets::has_screen_data(item.data);
        const std::string text = skill_presets::export_text(item, "3.4.2");
        const auto back = skill_presets::parse_import(text);
        if (back.presets.size() != 1 || back.skipped != 0 || !(back.presets[0].data == item.data)) {
            std::abort();
        }
    }
    return 0;
}
