// Text for HTML pages: every value from a log, a server or a user goes through HtmlEscape
// before it is written into markup (element text or a quoted attribute).
#pragma once

#include <string>
#include <string_view>

namespace quill {

// Escapes & < > " and ' so the text can stand in element content and quoted attributes.
std::string HtmlEscape(std::string_view text);

}  // namespace quill
