/*
 * Renders a Status as one line for logs: the code's fixed name, a colon and the message, or only
 * "OK" for a successful status.
 */
#include "base/status.h"

namespace quill {

namespace {
const char* CodeName(StatusCode code) {
    switch (code) {
        case StatusCode::kOk:
            return "OK";
        case StatusCode::kNotFound:
            return "Not found";
        case StatusCode::kInvalidArgument:
            return "Invalid argument";
        case StatusCode::kAlreadyExists:
            return "Already exists";
        case StatusCode::kIoError:
            return "I/O error";
        case StatusCode::kDatabase:
            return "Database error";
        case StatusCode::kNetwork:
            return "Network error";
        case StatusCode::kTimeout:
            return "Timeout";
        case StatusCode::kCancelled:
            return "Cancelled";
        case StatusCode::kUnsupported:
            return "Unsupported";
        case StatusCode::kInternal:
            return "Internal error";
    }
    // Reached only for a value outside the named codes, such as one cast from an integer, since
    // the switch returns for every enumerator.
    return "Unknown";
}
}  // namespace

std::string Status::ToString() const {
    if (ok()) return "OK";
    return std::string(CodeName(m_code)) + ": " + m_message;
}

}  // namespace quill
