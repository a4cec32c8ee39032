#pragma once
// A check that failed in a way the user can act on. what() is the Thai (or English) text the
// caller shows in its status line as it stands.
#include <stdexcept>
#include <string>

namespace core {

class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace core
