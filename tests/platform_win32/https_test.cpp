// WinHTTP against the loopback TLS server of tests/https_server/serve.py, which scripts/test-win32
// starts on the Linux side and names in PELQ_HTTPS_DIR: the contract every client keeps
// (https_server/client_contract.h).
#include <cstdlib>
#include <memory>
#include <string>

#include "https_server/client_contract.h"

test_https::ServerFolder* https_contract::reach_server(std::string* why_not) {
    static std::unique_ptr<test_https::ServerFolder> folder;
    if (!folder) {
        const char* dir = std::getenv("PELQ_HTTPS_DIR");
        if (!dir || !*dir) {
            *why_not = "PELQ_HTTPS_DIR is not set: no loopback HTTPS server to talk to";
            return nullptr;
        }
        // The Linux folder as Wine shows it.
        std::string path = std::string("Z:") + dir;
        for (char& c : path)
            if (c == '/') c = '\\';
        folder = std::make_unique<test_https::ServerFolder>(path);
    }
    return folder.get();
}
