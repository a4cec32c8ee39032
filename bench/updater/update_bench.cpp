// What an update costs on this machine: the signature and field checks of a manifest, the
// streamed download (hashing and writing), and extracting a release of many small files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/files.h"
#include "platform/fake/fake_platform.h"
#include "release_fixture.h"
#include "updater/extract.h"
#include "updater/install.h"

namespace {

namespace fs = std::filesystem;

// An empty folder under the system's temporary folder. The process id keeps two runs at the same
// time apart, and removing the folder first clears leftovers from an earlier run with the same id.
// The caller deletes it at the end.
fs::path scratch(const char* name) {
    const fs::path p = fs::temp_directory_path() / (std::string("pelq-bench-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

void BM_VerifyManifest(benchmark::State& state) {
    const release_fixture::KeyPair keys;
    core::Json m = release_fixture::manifest_for("3.4.3", "archive");
    // Part of the signed text, so the check has to work through a manifest of more than 4000
    // bytes.
    m["notes"] = std::string(4000, 'n');
    const std::string raw = keys.envelope(core::dump(m));
    for (auto _ : state) benchmark::DoNotOptimize(updater::verify_manifest(raw, keys.public_key));
}
BENCHMARK(BM_VerifyManifest)->Unit(benchmark::kMicrosecond);

// Download, hash, write and extract one archive of state.range(0) MiB; the self-test is the
// in-memory platform's.
void BM_InstallArchive(benchmark::State& state) {
    const fs::path local = scratch("install");
    // The argument is in MiB: 8 << 20 makes a program of 8388608 bytes.
    const std::string archive = release_fixture::make_zip(
        {release_fixture::file("SorelFishingBot-Online/SorelFishingBot.exe",
                               std::string(static_cast<std::size_t>(state.range(0)) << 20, 'p'))});
    release_fixture::MemoryHttps https;
    https.body = archive;
    platform::fake::FakePlatform os;
    // The lookup answers each name it is asked for with the scratch folder, which keeps the
    // install out of the user's real folders.
    updater::Setup setup{https, os, "https://127.0.0.1:9",
                         [&](const char*) -> std::optional<std::string> { return local.string(); }, "3.4.2"};
    const core::Json m = release_fixture::manifest_for("3.4.3", archive);
    for (auto _ : state) {
        const fs::path exe = updater::install(setup, m, [](const std::string&) {});
        state.PauseTiming();
        // Removes the folder two levels above the installed program, so the next round installs
        // afresh. The clock is stopped because the clean-up is not part of an update.
        fs::remove_all(exe.parent_path().parent_path());
        state.ResumeTiming();
    }
    // Throughput counts the bytes of the archive, once per round.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(archive.size()));
    fs::remove_all(local);
}
BENCHMARK(BM_InstallArchive)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ExtractManyFiles(benchmark::State& state) {
    const fs::path dir = scratch("extract");
    std::vector<release_fixture::ZipEntry> entries;
    for (int i = 0; i < state.range(0); ++i) {
        entries.push_back(release_fixture::file("SorelFishingBot-Online/lib/f" + std::to_string(i) + ".tcl",
                                                std::string(2000, 't')));
    }
    // One entry on top of the small files, so the argument 4999 gives an archive of 5000 entries.
    entries.push_back(release_fixture::file("SorelFishingBot-Online/SorelFishingBot.exe", "p"));
    core::write_file_atomic(dir / "release.zip", release_fixture::make_zip(entries));
    for (auto _ : state) {
        updater::extract(dir / "release.zip", dir / "app");
        state.PauseTiming();
        // Each round extracts to a folder that does not exist yet, as the first one did.
        fs::remove_all(dir / "app");
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ExtractManyFiles)->Arg(1000)->Arg(4999)->Unit(benchmark::kMillisecond);

}  // namespace
