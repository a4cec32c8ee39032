// Reading a preset file: a typical export, and a file at the size limit.
#include <benchmark/benchmark.h>

#include "skill_presets/preset_file.h"

namespace {

std::string typical() {
    const core::Json item = core::Json::parse(R"({"name": "ฟาร์ม", "data": {"slots": {"Q": [1, true], "R": [2, false],
        "1": [3, false]}, "extra": {"Q": {"ctrl": {"mode": "count", "roi": [0.1, 0.1, 0.1, 0.05],
        "ref": {"h": 5, "w": 5, "bits": "gggggA=="}}}, "R": {"every_s": 30}}}})");
    return skill_presets::export_text(item, "3.4.2");
}

void BM_ParseTypical(benchmark::State& state) {
    const std::string text = typical();
    for (auto _ : state) benchmark::DoNotOptimize(skill_presets::parse_import(text));
}
BENCHMARK(BM_ParseTypical);

void BM_ParseAtSizeLimit(benchmark::State& state) {
    // Four presets padded with an unknown member up to the limit: all of it is read and dropped.
    std::string text = typical();
    std::string many = R"({"format": "pelq-skill-preset", "version": 1, "presets": [)";
    const std::string entry = R"({"name": "x", "data": )" + text.substr(text.find("\"data\": ") + 8);
    for (int i = 0; i < 4; ++i) many += (i ? ", " : "") + entry.substr(0, entry.size() - 1) + "}";
    many += R"(], "pad": [)";
    while (many.size() + 10 < skill_presets::MAX_FILE_BYTES) many += "[1, 2.5],";
    many += "0]}";
    for (auto _ : state) benchmark::DoNotOptimize(skill_presets::parse_import(many));
}
BENCHMARK(BM_ParseAtSizeLimit);

}  // namespace
