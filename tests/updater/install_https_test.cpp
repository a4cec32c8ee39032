// The download's end as the real HTTPS client reports it, from the loopback TLS server of
// tests/https_server/serve.py: an answer cut short is a download to try again, like a body
// shorter than the manifest says; a failure of the network while reading stays the client's.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/user_error.h"
#include "https_server/https_server.h"
#include "platform/fake/fake_platform.h"
#include "platform/https_testing.h"
#include "release_fixture.h"
#include "updater/install.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallOverHttps, ADownloadCutShortIsIncompleteAndAResetIsTheClientsError) {
    test_https::Server server;
    const std::unique_ptr<platform::Https> https = platform::make_https_trusting(server.ca_pem());
    platform::fake::FakePlatform os;
    const fs::path local = fs::temp_directory_path() / ("pelq-install-https-" + std::to_string(::getpid()));
    fs::remove_all(local);

    // Nothing gets as far as extraction, so the archive need not be a ZIP file.
    const std::string archive(1000, 'a');
    const std::string half = archive.substr(0, 500);
    const core::Json manifest = release_fixture::manifest_for("3.4.3", archive);
    const std::string path = "/downloads/" + manifest["file"].get<std::string>();
    const struct {
        const char* what;
        nlohmann::json plan;
        std::string message;  // part of what install() raised
        bool https_error;     // the client's own error
    } cases[] = {
        {"the server closes before the length it announced", {{"body", half}, {"length", archive.size()}},
         updater::INCOMPLETE, false},
        {"a whole answer shorter than the manifest's size", {{"body", half}}, updater::INCOMPLETE, false},
        {"the connection is reset while reading",
         {{"body", half}, {"length", archive.size()}, {"hold", 1}, {"cut", "reset"}}, "reset", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(local);
        server.plan(path, c.plan);
        const updater::Setup setup{*https, os, server.origin(),
                                   [&](const char* name) -> std::optional<std::string> {
                                       if (std::string(name) == "LOCALAPPDATA") return local.string();
                                       return std::nullopt;
                                   },
                                   "3.4.2"};
        std::string got;
        bool https_error = false;
        try {
            updater::install(setup, manifest, [](const std::string&) {});
        } catch (const platform::HttpsError& e) {
            got = e.what();
            https_error = true;
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": " << got;
        EXPECT_EQ(https_error, c.https_error) << c.what << ": " << got;
        // The version folder keeps its release.zip, as far as it came.
        const fs::path versions = local / "SorelFishingBot/versions";
        ASSERT_TRUE(fs::exists(versions)) << c.what;
        std::vector<fs::path> folders;
        for (const auto& e : fs::directory_iterator(versions)) folders.push_back(e.path());
        ASSERT_EQ(folders.size(), 1u) << c.what;
        EXPECT_TRUE(fs::is_regular_file(folders[0] / "release.zip")) << c.what;
        EXPECT_FALSE(fs::exists(folders[0] / "app")) << c.what;
    }
    EXPECT_TRUE(os.processes().empty());
    fs::remove_all(local);
}

}  // namespace
