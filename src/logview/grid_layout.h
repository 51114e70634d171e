// The log grid's layout file (.glf): a small text file of "key=value" lines that records the
// columns in their visual order with widths and visibility, the grouping and the sorting.
//
//   [Quillorbit Grid Layout]
//   Version=1
//   Column=USER_NAME,140,1        (field, width in pixels, visible 0/1), one line per column
//   Group=COUNTRY_NAME            one line per grouped column, outermost first
//   Sort=BYTES_TRANSFERRED,desc   one line per sort key, first key first
//
// Unknown keys are ignored, so later versions can add lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "logview/log_query.h"

namespace quill::logview {

struct GridLayout {
    struct Column {
        int column = 0;  // grid column (LogColumns())
        int width = 0;
        bool visible = true;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> columns;  // visual order
    std::vector<int> groups;      // grouped columns, outermost first
    std::vector<SortKey> sort;
    bool operator==(const GridLayout&) const = default;

    std::string ToText() const;
    // kInvalidArgument when the text is not a layout file.
    static Result<GridLayout> FromText(const std::string& text);
};

// The name Save Layout writes: any other extension than ".glf" is replaced by it.
std::filesystem::path LayoutFileName(const std::filesystem::path& chosen);

Status SaveGridLayout(const GridLayout& layout, const std::filesystem::path& file);
Result<GridLayout> LoadGridLayout(const std::filesystem::path& file);

}  // namespace quill::logview
