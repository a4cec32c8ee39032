#pragma once
// A feature's state and screen areas as the overlays read them: the features' own face.
#include "feature/feature.h"

namespace status_overlay {

using feature::FeatureState;

}  // namespace status_overlay
