/*
 * Reports a failed QUILL_CHECK on stderr with its expression, file and line, and aborts only in
 * debug builds.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

namespace quill::detail {

void CheckFailed(const char* expr, const char* file, int line) {
    std::fprintf(stderr, "quillorbit: check failed: %s at %s:%d\n", expr, file, line);
#ifndef NDEBUG
    std::abort();
#endif
}

}  // namespace quill::detail
