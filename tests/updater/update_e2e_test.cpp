// The whole update road against a release the test makes itself: a ZIP holding a real build of
// the program, a manifest signed with the test's key, both served over HTTPS on 127.0.0.1 with a
// CA made for the test, and the new version's own --smoke-test run as a child process.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/files.h"
#include "core/user_error.h"
#include "https_server/https_server.h"
#include "platform/https_testing.h"
#include "release_fixture.h"
#include "updater/extract.h"
#include "updater/install.h"

namespace {

namespace fs = std::filesystem;
using release_fixture::file;
using release_fixture::make_zip;
using release_fixture::ZipEntry;

const std::string TOP = "SorelFishingBot-Online/";

// Talks to the Python child through files in the child's folder: port and ca.pem are read from it,
// www holds what is served, and requests.txt is the log of what was asked for. New content can
// therefore be put in place while the server runs.
class ReleaseServer {
public:
    ReleaseServer()
        : child_(std::string(PELQ_SOURCE_DIR) + "/tests/updater/release_server/serve.py", "pelq-release", "port",
                 "the release server"),
          dir_(child_.dir()),
          port_(std::stoi(core::read_file(dir_ / "port").value())) {}
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string ca_pem() const { return core::read_file(dir_ / "ca.pem").value(); }
    // The path may contain folders, which are created as needed. Putting the same path again
    // replaces the file, which is how a test swaps one latest.json for another.
    void put(const std::string& path, const std::string& bytes) const {
        fs::create_directories((dir_ / "www" / path).parent_path());
        core::write_file_atomic(dir_ / "www" / path, bytes);
    }
    // A redirect is a file with .redirect added to the name and the target address as its content.
    // It wins over a plain file of the same path.
    void redirect(const std::string& path, const std::string& target) const { put(path + ".redirect", target); }
    // An absent log reads as empty, the same as no requests.
    std::string requests() const { return core::read_file(dir_ / "requests.txt").value_or(""); }

private:
    // The order of these three fields matters: members are initialised in the order of
    // declaration, dir_ comes from child_, and port_ is read from a file in dir_.
    test_https::PythonChild child_;
    fs::path dir_;
    int port_ = 0;
};

class UpdateEndToEnd : public ::testing::Test {
protected:
    // One server and one copy of the program's bytes serve the whole suite. Files put on the
    // server stay there for the tests that follow, redirects included, unless they are
    // overwritten.
    static void SetUpTestSuite() {
        server_ = new ReleaseServer();
        program_ = new std::string(core::read_file(PELQ_PROGRAM).value());
    }
    static void TearDownTestSuite() {
        delete server_;
        delete program_;
    }

    void SetUp() override {
        // A skip returns from here, so https and os stay null and the test body does not run.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display for the new version's self-test";
        local = fs::temp_directory_path() / ("pelq-update-e2e-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(local);
        // The running version, whose folder must stay as it is.
        running = local / "SorelFishingBot/versions/3.4.2-running1/app/SorelFishingBot.exe";
        fs::create_directories(running.parent_path());
        core::write_file_atomic(running, "the running program");
        // The new version's self-test uses the same data folder as the program would.
        ::setenv("LOCALAPPDATA", local.c_str(), 1);
        https = platform::make_https_trusting(server_->ca_pem());
        os = platform::make_platform();
    }
    // Also runs after a skip, when local is still empty and there is nothing to remove.
    void TearDown() override { fs::remove_all(local); }

    // A release zip holding the real program (executable bits kept) and the given extras.
    static std::string release(const std::string& program, std::vector<ZipEntry> extra = {}) {
        // ZIP keeps a Unix file mode in the upper 16 bits of the external attributes; octal
        // 0100755 is a regular file with rwxr-xr-x.
        ZipEntry exe = file(TOP + "SorelFishingBot.exe", program);
        exe.external = 0100755u << 16;
        // The program goes in front, so the extras under test come after a valid first entry.
        extra.insert(extra.begin(), exe);
        return make_zip(extra);
    }

    // Publishes archive and manifest; returns the manifest as check() gives it.
    core::Json publish(const std::string& version, const std::string& archive) {
        // The archive is stored under the file name its own manifest gives, so the two agree. The
        // signature covers exactly the dumped manifest text, and each test has its own key pair,
        // so a manifest left by another test does not verify here.
        const core::Json m = release_fixture::manifest_for(version, archive);
        server_->put("downloads/" + m["file"].get<std::string>(), archive);
        server_->put("downloads/latest.json", keys.envelope(core::dump(m)));
        return m;
    }

    // Describes a running 3.4.2. The environment is read at this point, after SetUp has pointed
    // LOCALAPPDATA at the test's folder.
    updater::Setup setup(double smoke_timeout = updater::SMOKE_TIMEOUT_SECONDS) {
        updater::Setup s{*https, *os, server_->origin(), platform::process_env(), "3.4.2"};
        s.key = keys.public_key;
        s.smoke_timeout_seconds = smoke_timeout;
        return s;
    }

    // What install() raised, "" when it returned.
    std::string refusal(const core::Json& manifest, double smoke_timeout = updater::SMOKE_TIMEOUT_SECONDS) {
        // An install that unexpectedly goes through gives an empty string, in which no expected
        // message is found, so the caller's check fails.
        try {
            updater::install(setup(smoke_timeout), manifest, [](const std::string&) {});
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::vector<fs::path> version_folders() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(local / "SorelFishingBot/versions")) out.push_back(e.path());
        return out;
    }

    // The folders of this test's install attempts, the running version's left out.
    std::vector<fs::path> attempts() const {
        std::vector<fs::path> out = version_folders();
        // Two levels up from the running executable is its version folder. Both paths are built
        // from local in the same way, so they compare equal.
        std::erase(out, running.parent_path().parent_path());
        return out;
    }

    static ReleaseServer* server_;
    static std::string* program_;
    release_fixture::KeyPair keys;
    std::unique_ptr<platform::Https> https;
    std::unique_ptr<platform::Platform> os;
    fs::path local, running;
};

// Filled by SetUpTestSuite and deleted by TearDownTestSuite.
ReleaseServer* UpdateEndToEnd::server_ = nullptr;
std::string* UpdateEndToEnd::program_ = nullptr;

TEST_F(UpdateEndToEnd, AGoodReleaseIsInstalledBesideTheRunningOneAndPassesItsSelfTest) {
    publish("3.4.3", release(*program_, {file(TOP + "lib/readme.txt", "notes")}));
    // The manifest given to install() is the one fetched and verified here, not the return value
    // of publish(), so the test covers the road from server to disk.
    const core::Json manifest = updater::check(*https, server_->origin(), keys.public_key);
    EXPECT_EQ(manifest["version"], "3.4.3");

    std::vector<std::string> progress;
    const fs::path exe = updater::install(setup(), manifest, [&](const std::string& t) { progress.push_back(t); });
    EXPECT_EQ(exe.filename(), "SorelFishingBot.exe");
    EXPECT_EQ(exe.parent_path().filename(), "app");
    EXPECT_EQ(core::read_file(exe), *program_);
    EXPECT_EQ(core::read_file(exe.parent_path() / "lib/readme.txt"), "notes");
    // The downloaded archive does not stay in the version folder after a successful install.
    EXPECT_FALSE(fs::exists(exe.parent_path().parent_path() / "release.zip"));
    EXPECT_EQ(progress.back(), updater::INSTALLING);
    // The last report announces the installing step, so the finished download is the one before
    // it.
    EXPECT_EQ(progress[progress.size() - 2], "กำลังดาวน์โหลด 100%");
    // The running version and the new one.
    EXPECT_EQ(version_folders().size(), 2u);
    EXPECT_EQ(core::read_file(running), "the running program");
    // The child wrote its own start and close lines into the shared crash log.
    const std::string log = core::read_file(local / "SorelFishingBot/crash-log.txt").value_or("");
    EXPECT_NE(log.find("--- เริ่มโปรแกรม"), std::string::npos) << log;
    EXPECT_NE(log.find("close()"), std::string::npos) << log;
}

TEST_F(UpdateEndToEnd, ATamperedManifestOrARedirectFailsTheCheck) {
    const core::Json m = publish("3.4.3", release("#!/bin/sh\nexit 0\n"));
    core::Json envelope = core::Json::parse(keys.envelope(core::dump(m)));
    core::Json changed = m;
    // 64 characters from the hexadecimal set, the form of a SHA-256 digest, so the changed
    // manifest is still well formed. The envelope keeps the signature made for the first payload,
    // and that mismatch is what must be noticed.
    changed["sha256"] = std::string(64, 'b');
    envelope["payload"] = core::base64_encode(core::dump(changed));
    server_->put("downloads/latest.json", core::dump(envelope));
    EXPECT_THROW(updater::check(*https, server_->origin(), keys.public_key), updater::InvalidSignature);

    // The target holds a correctly signed manifest, so following the redirect would make the check
    // succeed. The error must come from the redirect itself.
    server_->put("elsewhere/latest.json", keys.envelope(core::dump(m)));
    server_->redirect("downloads/latest.json", server_->origin() + "/elsewhere/latest.json");
    EXPECT_THROW(updater::check(*https, server_->origin(), keys.public_key), updater::HttpError);
    // The server's log shows that the target was not even asked for.
    EXPECT_EQ(server_->requests().find("/elsewhere/"), std::string::npos);
}

TEST_F(UpdateEndToEnd, EveryBadReleaseIsRefusedWithItsMessageInAFolderOfItsOwn) {
    // A shell script stands in for the program, as only its exit status matters to the self-test.
    const std::string ok_program = "#!/bin/sh\nexit 0\n";
    struct Case {
        const char* what;
        std::string version;
        // Called when the loop reaches the case, so each archive is built only then. The lambdas
        // refer to the locals around them, which must outlive the loop.
        std::function<std::string()> archive;                 // what the server holds
        // Null when the archive is served as it was announced.
        std::function<void(core::Json&, std::string&)> lie;   // manifest and served archive changed after
        std::string message;
        double smoke_timeout = updater::SMOKE_TIMEOUT_SECONDS;
    };
    std::vector<ZipEntry> many;
    // With the program added, the archive has 5002 entries.
    for (int i = 0; i < 5001; ++i) many.push_back(file(TOP + "f" + std::to_string(i)));
    ZipEntry huge = file(TOP + "huge.bin", "h");
    // One byte of content that claims to be 1 GiB, so the refusal has to come from the announced
    // size and not from the data.
    huge.declared = 1u << 30;
    // The lies are kept small: one byte more or less in the announced size, or one flipped bit in
    // the middle of the archive, which leaves the length right. The hanging script sleeps 60
    // seconds against a limit of 2, so the time-out is certain to come first.
    const std::vector<Case> cases = {
        {"version not newer", "3.4.2", [&] { return release(ok_program); }, nullptr, updater::NOT_NEWER},
        {"archive longer than announced", "3.4.3", [&] { return release(ok_program); },
         [](core::Json& m, std::string&) { m["size"] = m["size"].get<int>() - 1; }, updater::SIZE_MISMATCH},
        {"archive shorter than announced", "3.4.3", [&] { return release(ok_program); },
         [](core::Json& m, std::string&) { m["size"] = m["size"].get<int>() + 1; }, updater::INCOMPLETE},
        {"archive changed", "3.4.3", [&] { return release(ok_program); },
         [](core::Json&, std::string& a) { a[a.size() / 2] ^= 1; }, updater::INCOMPLETE},
        {"parent folder", "3.4.3", [&] { return release(ok_program, {file(TOP + "../../evil.txt")}); }, nullptr,
         updater::UNSAFE_PATH},
        {"absolute name", "3.4.3", [&] { return release(ok_program, {file("/tmp/evil.txt")}); }, nullptr,
         updater::UNSAFE_PATH},
        {"drive letter", "3.4.3", [&] { return release(ok_program, {file(TOP + "C:evil.txt")}); }, nullptr,
         updater::UNSAFE_PATH},
        {"backslashes upward", "3.4.3", [&] { return release(ok_program, {file("SorelFishingBot-Online\\..\\evil")}); },
         nullptr, updater::UNSAFE_PATH},
        {"case-folded duplicate", "3.4.3",
         [&] { return release(ok_program, {file(TOP + "Readme.txt"), file(TOP + "README.TXT")}); }, nullptr,
         updater::DUPLICATE_NAME},
        {"too many entries", "3.4.3", [&] { return release(ok_program, many); }, nullptr, updater::TOO_LARGE},
        {"declared size too large", "3.4.3", [&] { return release(ok_program, {huge}); }, nullptr, updater::TOO_LARGE},
        {"self-test fails", "3.4.3", [&] { return release("#!/bin/sh\nexit 1\n"); }, nullptr,
         "returned non-zero exit status 1."},
        {"self-test hangs", "3.4.3", [&] { return release("#!/bin/sh\nsleep 60\n"); }, nullptr, "timed out after 2 seconds",
         2.0},
    };
    for (const Case& c : cases) {
        const std::string archive = c.archive();
        // Computed from the honest archive before the lie is applied, so manifest and served bytes
        // differ only in what the case changes.
        core::Json m = release_fixture::manifest_for(c.version, archive);
        std::string served = archive;
        if (c.lie) c.lie(m, served);
        server_->put("downloads/" + m["file"].get<std::string>(), served);
        // The manifest goes straight to install() without check(), so altered fields need no new
        // signature.
        const std::string got = refusal(m, c.smoke_timeout);
        EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": " << got;
        // Nothing is removed: an attempt past the version check keeps its own folder.
        const std::vector<fs::path> made = attempts();
        // A version that is not newer is refused before a folder is made; the other refusals leave
        // exactly one.
        EXPECT_EQ(made.size(), c.message == updater::NOT_NEWER ? 0u : 1u) << c.what;
        // Cleared by hand, so the next case counts from zero.
        for (const fs::path& f : made) fs::remove_all(f);
        EXPECT_EQ(core::read_file(running), "the running program") << c.what;
    }
    EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
    EXPECT_FALSE(fs::exists(local / "evil.txt"));
}

}  // namespace
