#pragma once
// For tests only: a client of its own that also trusts the given PEM root certificates, so a
// test can serve HTTPS on the loopback address with a CA it made. The program never calls this;
// nothing it reads in normal use (no setting, no variable, no file) can add a root.
#include <memory>
#include <string>

#include "platform/https.h"

namespace platform {

std::unique_ptr<Https> make_https_trusting(const std::string& root_pem);

}  // namespace platform
