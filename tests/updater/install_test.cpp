#include "updater/install.h"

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
        local = fs::temp_directory_path() / ("pelq-install-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(local);
        fs::create_directories(local);
        archive = make_zip({file(TOP + "SorelFishingBot.exe", "program"), file(TOP + "pelq.ico", "icon")});
        https.body = archive;
    }
    void TearDown() override { fs::remove_all(local); }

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
        if (fs::exists(versions)) {
            for (const auto& e : fs::directory_iterator(versions)) out.push_back(e.path());
        }
        return out;
    }

    fs::path local;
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
    EXPECT_EQ(progress, (std::vector<std::string>{"กำลังดาวน์โหลด 100%", "กำลังตรวจและติดตั้งไฟล์…"}));
}

TEST_F(Install, ProgressComesOncePerChunkWhateverPiecesTheNetworkGives) {
    // The archive's headers take what the data leaves of 600000 bytes.
    const std::size_t headers = make_zip({file(TOP + "SorelFishingBot.exe", "")}).size();
    archive = make_zip({file(TOP + "SorelFishingBot.exe", std::string(600000 - headers, 'p'))});
    ASSERT_EQ(archive.size(), 600000u);
    https.body = archive;
    https.piece = 7000;
    run(manifest_for("3.4.3", archive));
    EXPECT_EQ(progress, (std::vector<std::string>{"กำลังดาวน์โหลด 43%", "กำลังดาวน์โหลด 87%", "กำลังดาวน์โหลด 100%",
                                                  "กำลังตรวจและติดตั้งไฟล์…"}));
}

TEST_F(Install, VersionNotNewerCreatesNothing) {
    for (const char* v : {"3.4.2", "3.4.1", "0003.4.2"}) {
        EXPECT_EQ(refusal(manifest_for(v, archive)), updater::NOT_NEWER) << v;
    }
    EXPECT_FALSE(fs::exists(local / "SorelFishingBot"));
    EXPECT_TRUE(https.requests.empty());
    no_local = true;
    EXPECT_EQ(refusal(manifest_for("3.4.3", archive)), "LOCALAPPDATA");
}

TEST_F(Install, EveryFailureIsRaisedAndLeavesNoVersionFolder) {
    struct Case {
        const char* what;
        std::function<void(Install&, core::Json&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one byte more than announced", [](Install& t, core::Json&) { t.https.body += "x"; }, updater::SIZE_MISMATCH},
        {"one byte less", [](Install& t, core::Json&) { t.https.body.pop_back(); }, updater::INCOMPLETE},
        {"empty body", [](Install& t, core::Json&) { t.https.body.clear(); }, updater::INCOMPLETE},
        {"another hash", [](Install&, core::Json& m) { m["sha256"] = std::string(64, '0'); }, updater::INCOMPLETE},
        {"not found", [](Install& t, core::Json&) { t.https.status = 404; }, "HTTP Error 404: Not Found"},
        {"redirect", [](Install& t, core::Json&) { t.https.status = 302; }, "HTTP Error 302: Found"},
        {"unsafe entry",
         [](Install& t, core::Json& m) {
             t.https.body = make_zip({file(TOP + "SorelFishingBot.exe"), file(TOP + "../evil")});
             m = manifest_for("3.4.3", t.https.body);
         },
         updater::UNSAFE_PATH},
        {"self-test fails", [](Install& t, core::Json&) { t.os.queue_process_result({false, 1}); },
         "returned non-zero exit status 1."},
        {"self-test hangs", [](Install& t, core::Json&) { t.os.queue_process_result({true, -1}); },
         "timed out after 45 seconds"},
    };
    for (const Case& c : cases) {
        https = release_fixture::MemoryHttps();
        https.body = archive;
        core::Json m = manifest_for("3.4.3", archive);
        c.change(*this, m);
        const std::string got = refusal(m);
        EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": " << got;
        EXPECT_TRUE(version_folders().empty()) << c.what;
    }
}

TEST_F(Install, OtherVersionFoldersAreNeverTouched) {
    const fs::path running = local / "SorelFishingBot/versions/3.4.2-running1/app/SorelFishingBot.exe";
    fs::create_directories(running.parent_path());
    core::write_file_atomic(running, "old program");
    os.queue_process_result({false, 3});
    EXPECT_ANY_THROW(run(manifest_for("3.4.3", archive)));
    run(manifest_for("3.4.3", archive));
    EXPECT_EQ(core::read_file(running), "old program");
    EXPECT_EQ(version_folders().size(), 2u);
}

}  // namespace
