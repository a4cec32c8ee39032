// HTTPS on Linux: libcurl with OpenSSL. The trusted roots are loaded into one X509_STORE per
// client, the first time a request needs them, and every connection's TLS context is handed
// that store: the system's certificate folder is read once per process, not per request.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/https.h"
#include "platform/https_testing.h"

namespace platform {
namespace {

std::string openssl_error(const char* what) {
    std::string text = what;
    if (const unsigned long code = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    ERR_clear_error();
    return text;
}

void start_curl() {
    static const CURLcode started = [] {
        // An upload may still be under way on its own thread when the process exits: OpenSSL
        // must not free its tables at exit under it.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        return curl_global_init(CURL_GLOBAL_DEFAULT);
    }();
    if (started != CURLE_OK) throw HttpsError(std::string("libcurl: ") + curl_easy_strerror(started));
}

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void add_roots(X509_STORE* store, const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) throw HttpsError(openssl_error("cannot read the root certificates"));
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        const int ok = X509_STORE_add_cert(store, cert);
        X509_free(cert);
        if (ok != 1) {
            BIO_free(bio);
            throw HttpsError(openssl_error("cannot trust a root certificate"));
        }
        ++added;
    }
    BIO_free(bio);
    ERR_clear_error();  // the end of the text reads as an error
    if (added == 0) throw HttpsError("no certificate in the root text");
}

class CurlHttps final : public Https {
public:
    explicit CurlHttps(std::string extra_roots_pem) : extra_roots_(std::move(extra_roots_pem)) {}

    int send(const HttpsRequest& request, const HttpsSink& sink) override {
        if (request.url.rfind("https://", 0) != 0) throw HttpsError("not an https:// address: " + request.url);
        if (request.method != "GET" && request.method != "POST")
            throw HttpsError("unsupported method " + request.method);
        start_curl();
        X509_STORE* roots = store();

        std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
        if (!easy) throw HttpsError("libcurl: cannot make a request");
        CURL* h = easy.get();

        std::unique_ptr<curl_slist, ListFree> headers;
        auto add_header = [&](const std::string& line) {
            curl_slist* next = curl_slist_append(headers.get(), line.c_str());
            if (!next) throw HttpsError("libcurl: out of memory");
            headers.release();
            headers.reset(next);
        };
        for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
        // No "Expect: 100-continue" round trip before a larger body.
        add_header("Expect:");

        Transfer t(sink, h);
        t.limit = std::chrono::duration<double>(request.timeout_seconds);
        t.last_activity = std::chrono::steady_clock::now();
        char error_text[CURL_ERROR_SIZE] = {};
        const long timeout_ms = std::max(1L, std::lround(request.timeout_seconds * 1000.0));
        // A backstop behind progress() below, which watches every wait more closely.
        const long stall_seconds = std::max(1L, static_cast<long>(std::ceil(request.timeout_seconds))) + 2;

        curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // The store comes from ssl_ctx below; curl loads no CA file of its own.
        curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &CurlHttps::ssl_ctx);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, roots);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_seconds);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlHttps::header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlHttps::write);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlHttps::progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }

        const CURLcode rc = curl_easy_perform(h);
        // The sink's own failure (its file, a size check) is the caller's, as it was thrown.
        if (t.sink_error) std::rethrow_exception(t.sink_error);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // A write refused on purpose (the caller had enough, or the status was no 2xx) is
        // an answer, not a failure.
        if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.stopped)) return static_cast<int>(status);
        // Another status's body is never read, so how it ended does not matter.
        if (rc == CURLE_PARTIAL_FILE && (status < 200 || status > 299)) return static_cast<int>(status);
        if (rc == CURLE_ABORTED_BY_CALLBACK && t.stalled)
            {
            std::ostringstream text;
            text << "timed out: no data for " << request.timeout_seconds << " s";
            throw HttpsError(text.str());
        }
        std::string text = curl_easy_strerror(rc);
        if (error_text[0]) text += std::string(": ") + error_text;
        // The server closed before the length it announced; a reset is a receive error.
        if (rc == CURLE_PARTIAL_FILE) throw HttpsCutShort(text);
        throw HttpsError(text);
    }

private:
    struct Transfer {
        Transfer(const HttpsSink& s, CURL* c) : sink(s), handle(c) {}
        const HttpsSink& sink;
        CURL* handle;
        bool started = false;  // the sink had its empty piece
        bool stopped = false;
        bool stalled = false;
        std::exception_ptr sink_error;
        std::chrono::duration<double> limit{};
        std::chrono::steady_clock::time_point last_activity;
        curl_off_t last_down = 0, last_up = 0;
    };

    // Called by libcurl while it waits (about once a second, and on every piece that moves):
    // no byte in either direction for the request's time-out ends it.
    static int progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* t = static_cast<Transfer*>(user);
        const auto now = std::chrono::steady_clock::now();
        if (down != t->last_down || up != t->last_up) {
            t->last_down = down;
            t->last_up = up;
            t->last_activity = now;
            return 0;
        }
        if (now - t->last_activity > t->limit) {
            t->stalled = true;
            return 1;
        }
        return 0;
    }

    // Hands the sink a piece of a 2xx answer, its empty first piece before anything else;
    // false: stop the transfer.
    static bool deliver(Transfer* t, std::string_view piece) {
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        try {
            if (status < 200 || status > 299) {
                t->stopped = true;
                return false;
            }
            if (!t->started) {
                t->started = true;
                if (!t->sink(std::string_view())) {
                    t->stopped = true;
                    return false;
                }
            }
            if (!piece.empty() && !t->sink(piece)) {
                t->stopped = true;
                return false;
            }
        } catch (...) {
            // An error of the sink must not unwind through libcurl's C frames: it is kept and
            // thrown again once libcurl has returned.
            t->sink_error = std::current_exception();
            return false;
        }
        return true;
    }

    // Each header line; the empty one ends a header block, and for a 2xx status the sink then
    // hears of the answer before its first byte.
    static size_t header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line != "\r\n" && line != "\n") return size * count;
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299 || t->started) return size * count;
        return deliver(t, {}) ? size * count : 0;
    }

    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        return deliver(t, std::string_view(data, size * count)) ? size * count : 0;
    }

    static CURLcode ssl_ctx(CURL*, void* ctx, void* user) {
        auto* context = static_cast<SSL_CTX*>(ctx);
        // set1 takes a reference: the store outlives every connection that shares it.
        SSL_CTX_set1_cert_store(context, static_cast<X509_STORE*>(user));
        return CURLE_OK;
    }

    // The trusted roots, made by the first request of any thread. A failure leaves none, so
    // the next request tries again.
    X509_STORE* store() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (store_) return store_.get();
        std::unique_ptr<X509_STORE, StoreFree> made(X509_STORE_new());
        if (!made) throw HttpsError(openssl_error("cannot make a certificate store"));
        if (X509_STORE_set_default_paths(made.get()) != 1)
            throw HttpsError(openssl_error("cannot read the system's trusted certificates"));
        if (!extra_roots_.empty()) add_roots(made.get(), extra_roots_);
        store_ = std::move(made);
        return store_.get();
    }

    const std::string extra_roots_;
    std::mutex mutex_;
    std::unique_ptr<X509_STORE, StoreFree> store_;
};

}  // namespace

Https& system_https() {
    // Never destroyed: an upload thread may still be inside it while the process exits.
    static CurlHttps* client = new CurlHttps(std::string());
    return *client;
}

std::unique_ptr<Https> make_https_trusting(const std::string& root_pem) {
    // A text without a certificate is refused now, not at the first request.
    std::unique_ptr<X509_STORE, StoreFree> probe(X509_STORE_new());
    if (!probe) throw HttpsError(openssl_error("cannot make a certificate store"));
    add_roots(probe.get(), root_pem);
    return std::make_unique<CurlHttps>(root_pem);
}

}  // namespace platform
