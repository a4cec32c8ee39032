#pragma once
// The release's version text: three whole numbers joined by points, so that the updater can
// compare versions as number triples.

namespace app_version {

inline constexpr char VERSION[] = "3.4.2";

}  // namespace app_version
