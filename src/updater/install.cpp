#include "updater/install.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <sodium.h>

#include "core/files.h"
#include "core/new_file.h"
#include "core/user_error.h"
#include "data_folder/root.h"
#include "platform/startup.h"
#include "updater/extract.h"
#include "updater/manifest.h"

namespace updater {
namespace {

constexpr char SUFFIX_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int SUFFIX_LENGTH = 8;

std::string to_hex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A new folder of its own: the name is drawn again while it exists.
std::filesystem::path make_version_folder(const std::filesystem::path& versions, const std::string& ver) {
    for (;;) {
        std::string name = ver + "-";
        for (int i = 0; i < SUFFIX_LENGTH; ++i) name += SUFFIX_LETTERS[randombytes_uniform(sizeof SUFFIX_LETTERS - 1)];
        const std::filesystem::path folder = std::filesystem::absolute(versions / core::utf8_path(name));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

class Download {
public:
    Download(std::filesystem::path archive, std::uint64_t size, const std::function<void(const std::string&)>& progress)
        : archive_(std::move(archive)), size_(size), progress_(progress) {
        crypto_hash_sha256_init(&sha_);
        pending_.reserve(DOWNLOAD_CHUNK);
    }

    // The body as it comes, cut into chunks of DOWNLOAD_CHUNK bytes. The sink's first call, an
    // empty piece, comes as soon as a 2xx status is known: release.zip is created then, before
    // the first byte of the body.
    void take(std::string_view piece) {
        open();
        received_ += piece.size();
        // The chunk that crosses the announced size is neither hashed nor written.
        if (received_ > size_) throw core::UserError(SIZE_MISMATCH);
        while (!piece.empty()) {
            const std::size_t n = std::min(piece.size(), DOWNLOAD_CHUNK - pending_.size());
            pending_.append(piece.substr(0, n));
            piece.remove_prefix(n);
            if (pending_.size() == DOWNLOAD_CHUNK) flush();
        }
    }

    // The last, shorter chunk; then the archive is complete on disk. A 2xx answer with an empty
    // body creates release.zip here.
    std::string finish() {
        open();
        if (!pending_.empty()) flush();
        if (std::fclose(out_.release()) != 0) throw std::runtime_error("cannot write " + core::path_utf8(archive_));
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&sha_, digest);
        return to_hex(digest, sizeof digest);
    }

    std::uint64_t written() const { return written_; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    // Exclusive: release.zip must not exist (nothing of that name, not even a link).
    void open() {
        if (out_) return;
        errno = 0;
        out_.reset(core::create_new_file(archive_));
        if (!out_) {
            const int error = errno ? errno : EIO;
            throw std::filesystem::filesystem_error("cannot create", archive_,
                                                    std::error_code(error, std::generic_category()));
        }
    }

    void flush() {
        crypto_hash_sha256_update(&sha_, reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size());
        if (std::fwrite(pending_.data(), 1, pending_.size(), out_.get()) != pending_.size()) {
            throw std::runtime_error("cannot write " + core::path_utf8(archive_));
        }
        written_ += pending_.size();
        pending_.clear();
        progress_(DOWNLOADING + std::to_string(written_ * 100 / size_) + "%");
    }

    std::filesystem::path archive_;
    std::uint64_t size_;
    const std::function<void(const std::string&)>& progress_;
    crypto_hash_sha256_state sha_;
    std::string pending_;
    std::unique_ptr<std::FILE, FileCloser> out_;
    std::uint64_t received_ = 0;
    std::uint64_t written_ = 0;
};

std::filesystem::path install_into(const Setup& setup, const core::Json& manifest, const std::filesystem::path& folder,
                                   const std::function<void(const std::string&)>& progress) {
    const auto size = manifest.at("size").get<std::uint64_t>();
    const std::string& file = manifest.at("file").get_ref<const std::string&>();
    const std::string& sha256 = manifest.at("sha256").get_ref<const std::string&>();

    Download download(folder / "release.zip", size, progress);
    platform::HttpsRequest request;
    request.url = setup.origin + "/downloads/" + file;
    request.timeout_seconds = DOWNLOAD_TIMEOUT_SECONDS;
    // A failure of the download's own (its file, the size check) comes out of send() as thrown.
    int status = 0;
    try {
        status = setup.https.send(request, [&](std::string_view piece) {
            download.take(piece);
            return true;
        });
    } catch (const platform::HttpsCutShort&) {
        // The server closed before the whole archive came: a body shorter than announced, to be
        // tried again. release.zip keeps what was written of it.
        throw core::UserError(INCOMPLETE);
    }
    if (status < 200 || status > 299) throw HttpError(status, http_error_text(status));
    if (download.finish() != sha256 || download.written() != size) throw core::UserError(INCOMPLETE);

    progress(INSTALLING);
    const std::filesystem::path app = folder / "app";
    extract(folder / "release.zip", app);
    std::filesystem::remove(folder / "release.zip");

    const std::filesystem::path exe = app / PRODUCT_EXE;
    const std::vector<std::string> argv = {core::path_utf8(exe), SMOKE_TEST};
    const platform::ProcessResult r = setup.os.run_process_in(app, argv, setup.smoke_timeout_seconds);
    const std::string command = "'" + argv[0] + " " + SMOKE_TEST + "'";
    if (r.timed_out) {
        throw std::runtime_error("Command " + command + " timed out after " +
                                 std::to_string(static_cast<int>(setup.smoke_timeout_seconds)) + " seconds");
    }
    if (r.exit_code != 0) {
        throw std::runtime_error("Command " + command + " returned non-zero exit status " +
                                 std::to_string(r.exit_code) + ".");
    }
    return exe;
}

}  // namespace

std::filesystem::path versions_folder(const Env& env) {
    const std::optional<std::string> local = env("LOCALAPPDATA");
    if (!local) throw MissingVariable("LOCALAPPDATA");
    return core::utf8_path(*local) / data_folder::PROGRAM_FOLDER / "versions";
}

std::filesystem::path install(const Setup& setup, const core::Json& manifest,
                              const std::function<void(const std::string&)>& progress) {
    if (version(manifest.at("version")) <= version(setup.running)) throw core::UserError(NOT_NEWER);
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    const std::filesystem::path versions = versions_folder(setup.env);
    std::filesystem::create_directories(versions);
    const std::filesystem::path folder =
        make_version_folder(versions, manifest.at("version").get_ref<const std::string&>());
    // A failure leaves the folder as far as it got: nothing is removed, and a retry makes a
    // folder of its own.
    return install_into(setup, manifest, folder, progress);
}

}  // namespace updater
