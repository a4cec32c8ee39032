/*
 * Runs updater::install against an HTTPS client in memory and a fake platform, and checks both
 * what it returns or raises and what it leaves on disk. The fixture makes a folder for
 * LOCALAPPDATA and a small good archive, which is the body served and the source of the manifest.
 * A test changes some of these, calls run() or refusal(), then looks at the recorded requests,
 * processes, progress texts and version folders. The order the tests expect is version check, new
 * folder, download to release.zip, size and hash, extraction to app, removal of release.zip,
 * self-test.
 */
#include "updater/install.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files.h"
#include "core/user_error.h"
#include "platform/fake/fake_platform.h"
#include "release_fixture.h"
#include "updater/extract.h"

namespace {

namespace fs = std::filesystem;
using release_fixture::file;
using release_fixture::make_zip;
using release_fixture::manifest_for;

const std::string TOP = "SorelFishingBot-Online/";

class Install : public ::testing::Test {
public:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        local = fs::temp_directory_path() / ("pelq-install-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(local);
        fs::create_directories(local);
        archive = make_zip({file(TOP + "SorelFishingBot.exe", "program"), file(TOP + "pelq.ico", "icon")});
        https.body = archive;
    }
    void TearDown() override { fs::remove_all(local); }

    // The client and platform are the fixture's own members, so a test can prepare them before a
    // run and read their records after it. The lookup reads no_local when it is called, not when
    // the setup is built.
    updater::Setup setup() {
        return updater::Setup{https, os, "https://127.0.0.1:9", [this](const char* name) -> std::optional<std::string> {
                                  if (std::string(name) == "LOCALAPPDATA" && !no_local) return local.string();
                                  return std::nullopt;
                              },
                              "3.4.2"};
    }

    fs::path run(const core::Json& manifest) {
        return updater::install(setup(), manifest, [this](const std::string& t) { progress.push_back(t); });
    }

    // The message of a refusal (any error's text).
    std::string refusal(const core::Json& manifest) {
        try {
            run(manifest);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::vector<fs::path> version_folders() const {
        std::vector<fs::path> out;
        const fs::path versions = local / "SorelFishingBot/versions";
        // Iterating a folder that does not exist would throw, so an install refused before it made
        // anything gives an empty list.
        if (fs::exists(versions)) {
            for (const auto& e : fs::directory_iterator(versions)) out.push_back(e.path());
        }
        return out;
    }

    fs::path local;
    // https.body is a separate copy, so changing one without the other makes the answer disagree
    // with the manifest.
    std::string archive;
    release_fixture::MemoryHttps https;
    platform::fake::FakePlatform os;
    bool no_local = false;
    std::vector<std::string> progress;
};

TEST_F(Install, GoodReleaseLandsInANewVersionFolderAndPassesItsSelfTest) {
    const fs::path exe = run(manifest_for("3.4.3", archive));
    ASSERT_EQ(version_folders().size(), 1u);
    const fs::path folder = version_folders()[0];
    const std::string name = folder.filename().string();
    // "3.4.3-" is 6 characters and the suffix that sets one attempt apart from another is 8.
    ASSERT_EQ(name.size(), 6 + 8u);
    EXPECT_TRUE(name.starts_with("3.4.3-"));
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", 6), std::string::npos);
    EXPECT_EQ(exe, folder / "app/SorelFishingBot.exe");
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(core::read_file(exe), "program");
    EXPECT_FALSE(fs::exists(folder / "release.zip"));

    ASSERT_EQ(https.requests.size(), 1u);
    EXPECT_EQ(https.requests[0].url, "https://127.0.0.1:9/downloads/SorelFishingBot-Online-3.4.3-Windows-x64.zip");
    EXPECT_EQ(https.requests[0].timeout_seconds, 30.0);
    ASSERT_EQ(os.processes().size(), 1u);
    EXPECT_EQ(os.processes()[0], (std::vector<std::string>{exe.string(), "--smoke-test"}));
    EXPECT_EQ(os.process_folders()[0], folder / "app");
    // The archive fits in one chunk, so the first percentage reported is already 100.
    EXPECT_EQ(progress, (std::vector<std::string>{"กำลังดาวน์โหลด 100%", "กำลังตรวจและติดตั้งไฟล์…"}));
}

TEST_F(Install, ProgressComesOncePerChunkWhateverPiecesTheNetworkGives) {
    // The archive's headers take what the data leaves of 600000 bytes.
    const std::size_t headers = make_zip({file(TOP + "SorelFishingBot.exe", "")}).size();
    // The entry is stored, not deflated, so each data byte adds exactly one byte to the archive
    // and the total comes to 600000.
    archive = make_zip({file(TOP + "SorelFishingBot.exe", std::string(600000 - headers, 'p'))});
    ASSERT_EQ(archive.size(), 600000u);
    https.body = archive;
    https.piece = 7000;
    run(manifest_for("3.4.3", archive));
    // The 86 network pieces give only three download reports. Chunks of 256 KiB fit these numbers:
    // 262144 / 600000 is 43.69% and 524288 / 600000 is 87.38%, both rounded down.
    EXPECT_EQ(progress, (std::vector<std::string>{"กำลังดาวน์โหลด 43%", "กำลังดาวน์โหลด 87%", "กำลังดาวน์โหลด 100%",
                                                  "กำลังตรวจและติดตั้งไฟล์…"}));
}

TEST_F(Install, VersionNotNewerCreatesNothing) {
    // "0003.4.2" has other text but equals 3.4.2 once its groups are read as numbers, so it is not
    // newer either.
    for (const char* v : {"3.4.2", "3.4.1", "0003.4.2"}) {
        EXPECT_EQ(refusal(manifest_for(v, archive)), updater::NOT_NEWER) << v;
    }
    EXPECT_FALSE(fs::exists(local / "SorelFishingBot"));
    EXPECT_TRUE(https.requests.empty());
    // The version is newer this time, so the refusal can only come from the missing variable,
    // whose name is the whole message.
    no_local = true;
    EXPECT_EQ(refusal(manifest_for("3.4.3", archive)), "LOCALAPPDATA");
}

TEST_F(Install, EveryFailureIsRaisedAndLeavesItsVersionFolderAsFarAsItGot) {
    struct Case {
        const char* what;
        std::function<void(Install&, core::Json&)> change;
        std::string message;
        std::vector<std::string> left;  // below the version folder
        std::optional<std::uintmax_t> zip_size = std::nullopt;
    };
    const std::size_t headers = make_zip({file(TOP + "SorelFishingBot.exe", "")}).size();
    // Same entry name as in the measured archive, so the result is exactly 100 bytes longer than
    // one chunk.
    const std::string two_chunks =
        make_zip({file(TOP + "SorelFishingBot.exe", std::string(updater::DOWNLOAD_CHUNK + 100 - headers, 'p'))});
    // An HTTP error leaves an empty version folder, because the client hands over no body. An
    // excess is found before the chunk holding it is written: 0 bytes remain of a small archive,
    // one whole chunk of the longer one. A failed self-test leaves app without release.zip, which
    // is gone by then.
    const std::vector<Case> cases = {
        {"not found", [](Install& t, core::Json&) { t.https.status = 404; }, "HTTP Error 404: Not Found", {}},
        {"redirect", [](Install& t, core::Json&) { t.https.status = 302; }, "HTTP Error 302: Found", {}},
        {"one byte more than announced", [](Install& t, core::Json&) { t.https.body += "x"; }, updater::SIZE_MISMATCH,
         {"release.zip"}, 0},
        {"one byte more than announced, after a whole chunk",
         [&](Install& t, core::Json& m) {
             m = manifest_for("3.4.3", two_chunks);
             t.https.body = two_chunks + "x";
         },
         updater::SIZE_MISMATCH, {"release.zip"}, updater::DOWNLOAD_CHUNK},
        {"one byte less", [](Install& t, core::Json&) { t.https.body.pop_back(); }, updater::INCOMPLETE,
         {"release.zip"}},
        {"empty body", [](Install& t, core::Json&) { t.https.body.clear(); }, updater::INCOMPLETE, {"release.zip"}, 0},
        {"silent before the first byte", [](Install& t, core::Json&) { t.https.silent_after = 0; },
         "timed out: no data", {"release.zip"}, 0},
        {"silent after a whole chunk",
         [&](Install& t, core::Json& m) {
             m = manifest_for("3.4.3", two_chunks);
             t.https.body = two_chunks;
             // The 10 bytes past the chunk are delivered but never reach the file, which stays at
             // one whole chunk.
             t.https.silent_after = updater::DOWNLOAD_CHUNK + 10;
         },
         "timed out: no data", {"release.zip"}, updater::DOWNLOAD_CHUNK},
        {"another hash", [](Install&, core::Json& m) { m["sha256"] = std::string(64, '0'); }, updater::INCOMPLETE,
         {"release.zip"}},
        {"unsafe entry",
         [](Install& t, core::Json& m) {
             t.https.body = make_zip({file(TOP + "a.txt"), file(TOP + "../evil"), file(TOP + "SorelFishingBot.exe")});
             // The manifest is made again from the new body so that size and hash pass and
             // extraction is reached. a.txt comes before the bad entry and is left behind; the
             // program after it is not extracted.
             m = manifest_for("3.4.3", t.https.body);
         },
         updater::UNSAFE_PATH, {"app", "app/a.txt", "release.zip"}},
        {"self-test fails", [](Install& t, core::Json&) { t.os.queue_process_result({false, 1}); },
         "returned non-zero exit status 1.", {"app", "app/SorelFishingBot.exe", "app/pelq.ico"}},
        {"self-test hangs", [](Install& t, core::Json&) { t.os.queue_process_result({true, -1}); },
         "timed out after 45 seconds", {"app", "app/SorelFishingBot.exe", "app/pelq.ico"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(local / "SorelFishingBot");
        // A new client clears the status, body and silence of the case before. The platform is
        // kept, so a queued process result has to be used up by its own case.
        https = release_fixture::MemoryHttps();
        https.body = archive;
        core::Json m = manifest_for("3.4.3", archive);
        c.change(*this, m);
        const std::string got = refusal(m);
        EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": " << got;
        ASSERT_EQ(version_folders().size(), 1u) << c.what;
        const fs::path folder = version_folders()[0];
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            left.push_back(e.path().lexically_relative(folder).generic_string());
        }
        // Directory iteration has no fixed order, so both lists are compared sorted.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.what;
        if (c.zip_size) {
            EXPECT_EQ(fs::file_size(folder / "release.zip"), *c.zip_size) << c.what;
        }
    }
    EXPECT_FALSE(fs::exists(local / "SorelFishingBot/versions/evil"));
}

TEST_F(Install, ARetryMakesAFolderOfItsOwnAndNoOtherFolderIsTouched) {
    const fs::path running = local / "SorelFishingBot/versions/3.4.2-running1/app/SorelFishingBot.exe";
    fs::create_directories(running.parent_path());
    core::write_file_atomic(running, "old program");
    // Only the first run gets this result, so the second one passes its self-test.
    os.queue_process_result({false, 3});
    EXPECT_ANY_THROW(run(manifest_for("3.4.3", archive)));
    std::vector<fs::path> folders = version_folders();
    // Two levels up from the program is its version folder; without it, only the failed attempt's
    // folder remains.
    std::erase(folders, running.parent_path().parent_path());
    ASSERT_EQ(folders.size(), 1u);
    const fs::path failed = folders[0];

    const fs::path exe = run(manifest_for("3.4.3", archive));
    // The running version, the failed attempt and the retry.
    EXPECT_EQ(version_folders().size(), 3u);
    EXPECT_NE(exe.parent_path().parent_path(), failed);
    EXPECT_EQ(core::read_file(failed / "app/SorelFishingBot.exe"), "program");
    EXPECT_EQ(core::read_file(running), "old program");
}

}  // namespace
