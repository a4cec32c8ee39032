// Any bytes handed to the preset file reader either give checked presets or a
// PresetFileError; nothing crashes, hangs or leaks, and what it accepts survives a round trip
// through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "skill_presets/preset_file.h"

namespace {

bool area_ok(const core::Json& roi) {
    if (!roi.is_array() || roi.size() != 4) return false;
    double v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (roi[i].is_boolean()) v[i] = roi[i].get<bool>() ? 1.0 : 0.0;
        else if (roi[i].is_number()) v[i] = roi[i].get<double>();
        else return false;
        if (!(v[i] >= 0.0 && v[i] <= 1.0)) return false;
    }
    return v[0] + v[2] <= 1.0 && v[1] + v[3] <= 1.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    skill_presets::ImportResult result;
    try {
        result = skill_presets::parse_import(raw, area_ok);
    } catch (const skill_presets::PresetFileError&) {
        return 0;
    }
    if (result.presets.empty() || result.presets.size() > skill_presets::MAX_IMPORT) std::abort();
    for (const auto& item : result.presets) {
        (void)skill_presets::summary(item.data);
        (void)skill_presets::has_screen_data(item.data);
        const std::string text = skill_presets::export_text(item, area_ok, "3.4.2");
        const auto back = skill_presets::parse_import(text, area_ok);
        if (back.presets.size() != 1 || back.skipped != 0 || !(back.presets[0].data == item.data)) {
            std::abort();
        }
    }
    return 0;
}
