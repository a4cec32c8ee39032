// HTTPS on Windows: WinHTTP, certificates and host names checked by the system against the
// Windows certificate store. Each request stands alone: a session and a connection of its own,
// no cookies, no user agent but one the request names. Redirects are never followed: a 3xx
// comes back as its status.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/https.h"
#include "platform/https_testing.h"
#include "platform/win32/text.h"

namespace platform {
namespace {

std::string error_text(const char* what, DWORD code) {
    std::string text = std::string(what) + " failed (" + std::to_string(code) + ")";
    switch (code) {
        case ERROR_WINHTTP_TIMEOUT: text += ": timed out"; break;
        case ERROR_WINHTTP_CANNOT_CONNECT: text += ": cannot connect"; break;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: text += ": host name not found"; break;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CERT: text += ": the server's certificate was refused"; break;
        case ERROR_WINHTTP_CONNECTION_ERROR: text += ": connection reset"; break;
        default: break;
    }
    return text;
}

[[noreturn]] void fail(const char* what, DWORD code = ::GetLastError()) { throw HttpsError(error_text(what, code)); }

struct Handle {
    HINTERNET h = nullptr;
    explicit Handle(HINTERNET handle) : h(handle) {}
    ~Handle() {
        if (h) ::WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

struct StoreClose {
    void operator()(void* s) const { ::CertCloseStore(static_cast<HCERTSTORE>(s), 0); }
};
struct CertFree {
    void operator()(const CERT_CONTEXT* c) const { ::CertFreeCertificateContext(c); }
};
struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* c) const { ::CertFreeCertificateChain(c); }
};

// DER bytes of every certificate in PEM text.
std::vector<std::vector<BYTE>> pem_certificates(const std::string& pem) {
    std::vector<std::vector<BYTE>> out;
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at)) {
        const std::size_t stop = pem.find(end, at);
        if (stop == std::string::npos) break;
        const std::string block = pem.substr(at, stop + end.size() - at);
        DWORD size = 0;
        if (::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                   &size, nullptr, nullptr) &&
            size > 0) {
            std::vector<BYTE> der(size);
            if (::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                       der.data(), &size, nullptr, nullptr)) {
                der.resize(size);
                out.push_back(std::move(der));
            }
        }
        at = stop;
    }
    return out;
}

class WinHttps final : public Https {
public:
    explicit WinHttps(std::vector<std::vector<BYTE>> extra_roots) : extra_roots_(std::move(extra_roots)) {}

    int send(const HttpsRequest& request, const HttpsSink& sink) override {
        if (request.method != "GET" && request.method != "POST")
            throw HttpsError("unsupported method " + request.method);
        const std::wstring url = widen(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) fail("WinHttpCrackUrl");
        if (parts.nScheme != INTERNET_SCHEME_HTTPS) throw HttpsError("not an https:// address: " + request.url);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        const Handle session(open_session());
        Handle connection(::WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
        if (!connection.h) fail("WinHttpConnect");
        const std::wstring verb = widen(request.method);
        Handle req(::WinHttpOpenRequest(connection.h, verb.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
        if (!req.h) fail("WinHttpOpenRequest");

        // A stored cookie would go out with a later request, and an idle connection can be kept
        // past its session (Wine pools them per process) and carry a later request.
        DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
        if (!::WinHttpSetOption(req.h, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
            fail("WinHttpSetOption(cookies and keep-alive off)");
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        if (!::WinHttpSetOption(req.h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
            fail("WinHttpSetOption(redirect policy)");
        const int ms = static_cast<int>(std::clamp(std::lround(request.timeout_seconds * 1000.0), 1L, 3'600'000L));
        if (!::WinHttpSetTimeouts(req.h, ms, ms, ms, ms)) fail("WinHttpSetTimeouts");
        // The wait for the answer's headers has a time-out of its own (90 s by default).
        DWORD header_wait = static_cast<DWORD>(ms);
        if (!::WinHttpSetOption(req.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &header_wait, sizeof header_wait))
            fail("WinHttpSetOption(response time-out)");
        if (!extra_roots_.empty()) {
            // This client checks the chain itself (check_chain below); the host name is still
            // WinHTTP's to check.
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
            if (!::WinHttpSetOption(req.h, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
                fail("WinHttpSetOption(security flags)");
        }

        std::wstring headers;
        for (const auto& [name, value] : request.headers) headers += widen(name + ": " + value + "\r\n");
        if (!headers.empty() &&
            !::WinHttpAddRequestHeaders(req.h, headers.c_str(), static_cast<DWORD>(-1L),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            fail("WinHttpAddRequestHeaders");

        const DWORD total = static_cast<DWORD>(request.body.size());
        if (!extra_roots_.empty()) {
            // The body goes out only after the chain was checked.
            if (!::WinHttpSendRequest(req.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, total, 0))
                fail("WinHttpSendRequest");
            check_chain(req.h, host);
            DWORD written = 0;
            if (total > 0 && !::WinHttpWriteData(req.h, request.body.data(), total, &written)) fail("WinHttpWriteData");
        } else {
            void* data = total ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA;
            if (!::WinHttpSendRequest(req.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, total, total, 0))
                fail("WinHttpSendRequest");
        }
        if (!::WinHttpReceiveResponse(req.h, nullptr)) fail("WinHttpReceiveResponse");

        DWORD status = 0, size = sizeof status;
        if (!::WinHttpQueryHeaders(req.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                   &status, &size, WINHTTP_NO_HEADER_INDEX))
            fail("WinHttpQueryHeaders");
        if (status < 200 || status > 299) return static_cast<int>(status);
        if (!sink(std::string_view())) return static_cast<int>(status);

        // A 204 has no body, whatever it announces.
        const std::uint64_t announced = status == 204 ? 0 : announced_length(req.h);
        std::uint64_t received = 0;
        std::vector<char> buffer(16384);
        for (;;) {
            DWORD got = 0;
            if (!::WinHttpReadData(req.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) fail("WinHttpReadData");
            if (got == 0) break;
            received += got;
            if (!sink(std::string_view(buffer.data(), got))) return static_cast<int>(status);
        }
        // WinHTTP ends the body with an empty read when the server closes early, as at the end;
        // only the length the answer announced tells the two apart. (Under Wine a reset that
        // comes right behind the data reads the same; one while it waits fails the read.)
        if (received < announced)
            throw HttpsCutShort("WinHttpReadData: the connection closed after " + std::to_string(received) + " of the " +
                                std::to_string(announced) + " bytes announced");
        return static_cast<int>(status);
    }

private:
    static std::wstring widen(const std::string& text) {
        try {
            return win32::widen(text);
        } catch (const std::exception&) {
            throw HttpsError("text that is not UTF-8 in a request");
        }
    }

    // The body's length from Content-Length, 0 when the answer gives none that counts: a chunked
    // body has its own end. No body is decoded here, so the bytes read are those it counts.
    static std::uint64_t announced_length(HINTERNET req) {
        DWORD size = 0;
        if (!::WinHttpQueryHeaders(req, WINHTTP_QUERY_TRANSFER_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX,
                                   WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX) &&
            ::GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            return 0;
        wchar_t text[32] = {};
        size = sizeof text;
        if (!::WinHttpQueryHeaders(req, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                                   WINHTTP_NO_HEADER_INDEX))
            return 0;
        std::uint64_t n = 0;
        const std::size_t digits = size / sizeof(wchar_t);
        if (digits == 0 || digits > 19) return 0;
        for (std::size_t i = 0; i < digits; ++i) {
            if (text[i] < L'0' || text[i] > L'9') return 0;
            n = n * 10 + static_cast<std::uint64_t>(text[i] - L'0');
        }
        return n;
    }

    // A session for one request, so no state of a session carries over. No agent name: no
    // User-Agent header goes out unless the request names one.
    static HINTERNET open_session() {
        HINTERNET s = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
        // Windows before 8.1 lacks the automatic proxy type.
        if (!s)
            s = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
        if (!s) fail("WinHttpOpen");
        return s;
    }

    // For a client with extra roots: the server's chain must end at one of them, or be good
    // against the system's store. Anything else about the chain (dates, usage) must hold too.
    void check_chain(HINTERNET req, const std::wstring& host) const {
        const CERT_CONTEXT* raw = nullptr;
        DWORD size = sizeof raw;
        if (!::WinHttpQueryOption(req, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &size) || !raw)
            fail("WinHttpQueryOption(server certificate)");
        std::unique_ptr<const CERT_CONTEXT, CertFree> leaf(raw);

        std::unique_ptr<void, StoreClose> roots(
            ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
        if (!roots) fail("CertOpenStore");
        for (const auto& der : extra_roots_)
            ::CertAddEncodedCertificateToStore(roots.get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);

        CERT_CHAIN_PARA para{};
        para.cbSize = sizeof para;
        const CERT_CHAIN_CONTEXT* chain_raw = nullptr;
        if (!::CertGetCertificateChain(nullptr, leaf.get(), nullptr, roots.get(), &para, 0, nullptr, &chain_raw))
            fail("CertGetCertificateChain");
        std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(chain_raw);

        DWORD errors = chain->TrustStatus.dwErrorStatus;
        if (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) {
            const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
            const CERT_CONTEXT* top = simple->rgpElement[simple->cElement - 1]->pCertContext;
            for (const auto& der : extra_roots_) {
                if (top->cbCertEncoded == der.size() && std::equal(der.begin(), der.end(), top->pbCertEncoded)) {
                    errors &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
                    break;
                }
            }
        }
        // Revocation cannot be asked of a root made for a test.
        errors &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
        if (errors != 0) throw HttpsError("the server's certificate was refused (chain status " + std::to_string(errors) + ")");

        std::wstring name = host;
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = name.data();
        ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA | 0x00000080 /* revocation */;
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS result{};
        result.cbSize = sizeof result;
        if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &result))
            fail("CertVerifyCertificateChainPolicy");
        if (result.dwError != 0) throw HttpsError(error_text("the server's certificate check", result.dwError));
    }

    const std::vector<std::vector<BYTE>> extra_roots_;
};

}  // namespace

Https& system_https() {
    // Never destroyed: an upload thread may still be inside it while the process exits.
    static WinHttps* client = new WinHttps(std::vector<std::vector<BYTE>>{});
    return *client;
}

std::unique_ptr<Https> make_https_trusting(const std::string& root_pem) {
    auto roots = pem_certificates(root_pem);
    if (roots.empty()) throw HttpsError("no certificate in the root text");
    return std::make_unique<WinHttps>(std::move(roots));
}

}  // namespace platform
