/*
 * Checks Result and QUILL_ASSIGN_OR_RETURN. A failed Result passes its status through unchanged,
 * and a successful one hands over its value, including a move-only unique_ptr. Calling value() on
 * a failure throws an Error that carries the status.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quill {
namespace {

Result<std::unique_ptr<int>> Make(bool ok) {
    if (!ok) return Status::NotFound("nothing to make");
    return std::make_unique<int>(7);
}

// Declares, assigns a move-only value, and passes a failure on unchanged.
Result<int> Twice(bool ok) {
    QUILL_ASSIGN_OR_RETURN(std::unique_ptr<int> made, Make(ok));
    int sum = 0;
    // This form assigns into a variable that already exists instead of declaring one. The 7 from
    // Make, doubled, gives the 14 expected below.
    QUILL_ASSIGN_OR_RETURN(sum, Result<int>(*made));
    return sum * 2;
}

TEST(Status, AssignOrReturn) {
    ASSERT_TRUE(Twice(true).ok());
    EXPECT_EQ(*Twice(true), 14);
    Result<int> failed = Twice(false);
    EXPECT_EQ(failed.status().code(), StatusCode::kNotFound);
    EXPECT_EQ(failed.status().message(), "nothing to make");
}

TEST(Status, ValueOfAFailedResultThrowsItsStatus) {
    Result<int> failed = Status::Invalid("bad");
    try {
        (void)failed.value();
        // Reached only if value() returned instead of throwing.
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(e.status().code(), StatusCode::kInvalidArgument);
    }
}

}  // namespace
}  // namespace quill
