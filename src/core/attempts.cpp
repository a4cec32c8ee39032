/*
 * Turns a held exception back into text by rethrowing it and catching it by type.
 */
#include "core/attempts.h"

namespace core {

std::string message_of(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace core
