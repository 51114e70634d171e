// QUILL_CHECK: programmer mistakes. Aborts in debug builds; logs file and line in release builds.
#pragma once

namespace quill::detail {
void CheckFailed(const char* expr, const char* file, int line);
}

#define QUILL_CHECK(cond) \
    ((cond) ? (void)0 : ::quill::detail::CheckFailed(#cond, __FILE__, __LINE__))
