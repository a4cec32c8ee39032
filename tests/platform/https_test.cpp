// The libcurl client against a real TLS server on 127.0.0.1 with a CA made for the test: the
// contract every client keeps (https_server/client_contract.h), and what only this one is asked.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "https_server/client_contract.h"
#include "https_server/https_server.h"
#include "platform/https.h"
#include "platform/https_testing.h"

test_https::ServerFolder* https_contract::reach_server(std::string*) {
    // Started by the first test that needs it, ended with the program.
    static test_https::Server server;
    return &server;
}

namespace {

TEST(CurlHttps, RequestsFromSeveralThreadsShareOneClient) {
    test_https::ServerFolder& server = *https_contract::reach_server(nullptr);
    const std::unique_ptr<platform::Https> client = platform::make_https_trusting(server.ca_pem());
    server.plan("/shared", {{"body", "{\"ok\": 1}"}});
    std::vector<int> statuses(6, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] {
            platform::HttpsRequest r;
            r.url = server.origin() + "/shared";
            try {
                statuses[i] = client->send(r, [](std::string_view) { return true; });
            } catch (const platform::HttpsError&) {
                statuses[i] = -1;
            }
        });
    for (auto& t : threads) t.join();
    for (int s : statuses) EXPECT_EQ(s, 200);
}

}  // namespace
