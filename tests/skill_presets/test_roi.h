#pragma once
// The Auto Skill tab's area check, as the tab hands it to the preset functions.
#include "core/json_text.h"

namespace skill_presets::testing {

inline bool tab_valid_roi(const core::Json& roi) {
    if (!roi.is_array() || roi.size() != 4) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto& x = roi[static_cast<std::size_t>(i)];
        if (x.is_boolean()) v[i] = x.get<bool>() ? 1.0 : 0.0;
        else if (x.is_number()) v[i] = x.get<double>();
        else return false;
        if (!(v[i] >= 0.0 && v[i] <= 1.0)) return false;
    }
    return v[0] + v[2] <= 1.0 && v[1] + v[3] <= 1.0;
}

}  // namespace skill_presets::testing
