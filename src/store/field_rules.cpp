/*
 * Checks a value's UTF-8 character count against a field's limit.
 */
#include "store/field_rules.h"

#include <string>

namespace quill::store {

Status CheckWholeValue(std::string_view what, std::string_view value, size_t maxChars) {
    size_t chars = 0;
    for (char c : value)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    if (chars <= maxChars) return Status::Ok();
    return Status::Invalid(std::string(what) + " has " + std::to_string(chars) +
                           " characters; at most " + std::to_string(maxChars) + " are allowed");
}

}  // namespace quill::store
