// WinHTTP against the loopback TLS server of tests/https_server/serve.py, which scripts/test-win32
// starts on the Linux side and names in PELQ_HTTPS_DIR. The same cases as the Linux client's.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/https.h"
#include "platform/https_testing.h"

namespace {

using platform::HttpsError;
using platform::HttpsRequest;

std::string read_all(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

class WinHttps : public testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("PELQ_HTTPS_DIR");
        if (!dir || !*dir) GTEST_SKIP() << "PELQ_HTTPS_DIR is not set: no loopback HTTPS server to talk to";
        // The Linux folder as Wine shows it.
        folder_ = std::string("Z:") + dir;
        for (char& c : folder_)
            if (c == '/') c = '\\';
        ports_ = read_all(folder_ + "\\ports.json");
        ASSERT_FALSE(ports_.empty()) << "no ports.json in " << folder_;
        client_ = platform::make_https_trusting(read_all(folder_ + "\\ca.pem"));
    }

    std::string origin(const std::string& listener) const {
        const std::string key = "\"" + listener + "\": ";
        const auto at = ports_.find(key);
        return "https://127.0.0.1:" + std::to_string(std::atoi(ports_.c_str() + at + key.size()));
    }
    // The server answers by plan.json; the Linux tests write theirs, this one writes its own.
    void plan(const std::string& json) {
        const std::string path = folder_ + "\\plan.json";
        FILE* f = std::fopen((path + ".tmp").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(json.c_str(), f);
        std::fclose(f);
        std::remove(path.c_str());
        std::rename((path + ".tmp").c_str(), path.c_str());
    }
    HttpsRequest get(const std::string& path, const std::string& listener = "good") const {
        HttpsRequest r;
        r.url = origin(listener) + path;
        r.timeout_seconds = 5;
        return r;
    }
    // The server's record of each request so far, one JSON text each, oldest first.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        std::istringstream lines(read_all(folder_ + "\\requests.jsonl"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.push_back(line);
        return out;
    }
    int send(const HttpsRequest& r, std::string* body = nullptr, std::size_t limit = 1 << 20) {
        std::string got;
        const int status = client_->send(r, [&](std::string_view piece) {
            got.append(piece);
            return got.size() <= limit;
        });
        if (body) *body = got;
        return status;
    }

    std::string folder_;
    std::string ports_;
    std::unique_ptr<platform::Https> client_;
};

TEST_F(WinHttps, APostArrivesAsSentAndItsAnswerIsRead) {
    plan("{\"/post\": {\"body\": \"{\\\"ok\\\": true}\"}}");
    HttpsRequest r = get("/post");
    r.method = "POST";
    r.body = "{\"a\": \"\\u0e01\"}";
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", "probe/1"}, {"Authorization", "Bearer t"}};
    std::string body;
    EXPECT_EQ(send(r, &body), 200);
    EXPECT_EQ(body, "{\"ok\": true}");
    const std::string log = read_all(folder_ + "\\requests.jsonl");
    const auto last = log.rfind("{\"listener\"");
    ASSERT_NE(last, std::string::npos);
    const std::string seen = log.substr(last);
    EXPECT_NE(seen.find("\"method\": \"POST\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("[\"Authorization\", \"Bearer t\"]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("[\"User-Agent\", \"probe/1\"]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"body\": \"{\\\"a\\\": \\\"\\\\u0e01\\\"}\""), std::string::npos) << seen;
}

// Nothing of one request carries over to the next: no cookie, no connection, no user agent of
// the client's own (the update's requests send none).
TEST_F(WinHttps, EachRequestStandsAlone) {
    plan("{\"/first\": {\"keep_alive\": true, \"headers\": {\"Set-Cookie\": \"visit=1; Path=/\"}},"
         " \"/second\": {\"keep_alive\": true}}");
    const std::size_t before = requests().size();
    EXPECT_EQ(send(get("/first")), 200);
    EXPECT_EQ(send(get("/second")), 200);
    const auto seen = requests();
    ASSERT_EQ(seen.size(), before + 2);
    const auto connection = [](const std::string& entry) {
        const std::string key = "\"connection\": ";
        const auto at = entry.find(key);
        return at == std::string::npos ? -1 : std::atoi(entry.c_str() + at + key.size());
    };
    EXPECT_NE(connection(seen[before]), -1) << seen[before];
    EXPECT_NE(connection(seen[before]), connection(seen[before + 1])) << seen[before] << "\n" << seen[before + 1];
    for (std::string entry : {seen[before], seen[before + 1]}) {
        std::transform(entry.begin(), entry.end(), entry.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_EQ(entry.find("[\"cookie\", "), std::string::npos) << entry;
        EXPECT_EQ(entry.find("[\"user-agent\", "), std::string::npos) << entry;
    }
}

TEST_F(WinHttps, RedirectsAndErrorsComeBackAsTheirStatusUnread) {
    plan("{\"/moved\": {\"status\": 302, \"headers\": {\"Location\": \"/target\"}, \"body\": \"x\"},"
         " \"/broken\": {\"status\": 500, \"body\": \"x\"}}");
    for (const auto& [path, status] : std::vector<std::pair<std::string, int>>{{"/moved", 302}, {"/broken", 500}}) {
        bool called = false;
        EXPECT_EQ(client_->send(get(path),
                                [&](std::string_view) {
                                    called = true;
                                    return true;
                                }),
                  status)
            << path;
        EXPECT_FALSE(called) << path;
    }
    EXPECT_EQ(read_all(folder_ + "\\requests.jsonl").find("\"path\": \"/target\""), std::string::npos);
}

TEST_F(WinHttps, ASinkThatHasEnoughStopsTheTransfer) {
    plan("{\"/huge\": {\"size\": 5000000}, \"/big\": {\"size\": 200000}}");
    std::string body;
    EXPECT_EQ(send(get("/big"), &body), 200);
    EXPECT_EQ(body.size(), 200000u);
    EXPECT_EQ(send(get("/huge"), &body, 32768), 200);
    EXPECT_GT(body.size(), 32768u);
    EXPECT_LT(body.size(), 5000000u);
}

// A failure of the sink's own (the file it writes, a size check) is the caller's error, not an
// answer with a cut body.
TEST_F(WinHttps, AnErrorOfTheSinkComesOutOfSendAsThrown) {
    struct DiskFull : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    plan("{\"/download\": {\"size\": 200000}}");
    // The call that throws: the first, with its empty piece before the body, or the second piece
    // of the body.
    for (const bool first : {false, true}) {
        int calls = 0, pieces = 0;
        try {
            client_->send(get("/download"), [&](std::string_view piece) {
                ++calls;
                if (!piece.empty()) ++pieces;
                if (first || pieces == 2) throw DiskFull("no space left for the download");
                return true;
            });
            ADD_FAILURE() << "send returned (first: " << first << ")";
        } catch (const DiskFull& e) {
            EXPECT_STREQ(e.what(), "no space left for the download");
        }
        EXPECT_EQ(pieces, first ? 0 : 2);
        EXPECT_EQ(calls, first ? 1 : 3);
    }
}

TEST_F(WinHttps, ASilentServerTimesOut) {
    plan("{\"/late\": {\"delay\": 4}, \"/stalled\": {\"stall\": 4}, \"/missing\": {\"status\": 404}}");
    // The sink hears of a 2xx answer once its status is known: one empty piece before the body.
    const struct {
        const char* path;
        bool fails;
        std::vector<std::string> pieces;
    } cases[] = {
        {"/late", true, {}},
        {"/stalled", true, {""}},
        {"/missing", false, {}},
        {"/small", false, {"", "{\"ok\": true, \"id\": \"0123456789ab\"}"}},
    };
    for (const auto& c : cases) {
        HttpsRequest r = get(c.path);
        r.timeout_seconds = 1;
        std::vector<std::string> pieces;
        auto sink = [&](std::string_view piece) {
            pieces.emplace_back(piece);
            return true;
        };
        if (c.fails)
            EXPECT_THROW(client_->send(r, sink), HttpsError) << c.path;
        else
            EXPECT_NO_THROW(client_->send(r, sink)) << c.path;
        EXPECT_EQ(pieces, c.pieces) << c.path;
    }
}

// A body that ends before the length its answer announced is told apart from a failure of the
// network while reading. WinHTTP reads an early close as the end of the body.
TEST_F(WinHttps, ABodyCutShortIsAnErrorOfItsOwn) {
    enum Ends { Cut, Failed, Answered };
    const std::string half = "\"" + std::string(500, 'a') + "\"";
    plan("{\"/closed\": {\"body\": " + half + ", \"length\": 1000},"
         " \"/closed_tls\": {\"body\": " + half + ", \"length\": 1000, \"cut\": \"tls\"},"
         " \"/closed_at_once\": {\"body\": \"\", \"length\": 1000},"
         " \"/reset\": {\"body\": " + half + ", \"length\": 1000, \"hold\": 1, \"cut\": \"reset\"},"
         " \"/stalled_body\": {\"stall\": 4},"
         " \"/missing_cut\": {\"status\": 404, \"body\": \"\", \"length\": 1000}}");
    const struct {
        const char* path;
        Ends ends;
        std::size_t heard;  // bytes the sink took
    } cases[] = {
        {"/closed", Cut, 500},        {"/closed_tls", Cut, 500}, {"/closed_at_once", Cut, 0},
        {"/reset", Failed, 0},        {"/stalled_body", Failed, 0},
        {"/missing_cut", Answered, 0},
    };
    for (const auto& c : cases) {
        HttpsRequest r = get(c.path);
        r.timeout_seconds = 2;
        std::string body;
        try {
            const int status = client_->send(r, [&](std::string_view piece) {
                body.append(piece);
                return true;
            });
            EXPECT_EQ(c.ends, Answered) << c.path << " answered " << status;
            EXPECT_EQ(status, 404) << c.path;
        } catch (const platform::HttpsCutShort& e) {
            EXPECT_EQ(c.ends, Cut) << c.path << ": " << e.what();
        } catch (const HttpsError& e) {
            EXPECT_EQ(c.ends, Failed) << c.path << ": " << e.what();
        }
        EXPECT_EQ(body.size(), c.heard) << c.path;
    }
}

TEST_F(WinHttps, RefusedConnectionsAndUntrustedCertificatesFail) {
    for (const char* listener : {"refused", "stranger", "other_host"})
        EXPECT_THROW(send(get("/x", listener)), HttpsError) << listener;
    EXPECT_THROW(platform::system_https().send(get("/x"), [](std::string_view) { return true; }), HttpsError);
    EXPECT_THROW(platform::make_https_trusting("no certificate here"), HttpsError);
}

}  // namespace
