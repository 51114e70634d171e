// libFuzzer entry for one line parser (QUILL_FUZZ_FORMAT, its command-line name): the input is
// split into lines and each is parsed, so the stateful W3C parser also sees directives followed by
// data lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/classify.h"
#include "import/line_parsers.h"
#include "import/text_field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill::import;
    static const LogFormat format = *quill::store::LogFormatFromName(QUILL_FUZZ_FORMAT);
    auto parser = MakeLineParser(format);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    RawHit hit;
    std::string reason;
    while (!input.empty()) {
        size_t end = input.find_first_of("\r\n");
        std::string_view line = input.substr(0, end);
        if (parser->Parse(line, hit, reason) == LineKind::Hit) {
            // The stored fields are UTF-8 and keep their sizes, in characters.
            auto fits = [](const std::string& text, size_t size) {
                size_t chars = 0;
                for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                return IsValidUtf8(text) && chars <= size;
            };
            if (!fits(hit.fileName, kFileNameSize) || !fits(hit.fileType, kFileTypeSize) ||
                !fits(hit.referrer, kReferrerSize) || !fits(hit.resultCode, kResultCodeSize) ||
                !IsValidUtf8(hit.host))
                __builtin_trap();
            (void)IsIpAddress(hit.host);
            (void)DomainSuffix(hit.host);
        }
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
