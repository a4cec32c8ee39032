#pragma once
// Unicode full case folding, for telling names apart the way a case-insensitive file system
// would ("Readme.txt" and "README.TXT", "Straße" and "STRASSE" are one name).
#include <string>
#include <string_view>

namespace updater {

std::u32string case_fold(std::u32string_view text);

}  // namespace updater
