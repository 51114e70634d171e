/*
 * Turns a GridLayout into .glf text and back, and writes or reads that text as a whole file.
 * ToText emits the header, a Version line, then the Column, Group and Sort lines in that order.
 * FromText accepts those lines in any order after the header, checks each field name against
 * LogColumns, and appends every column the text leaves out.
 */
#include "logview/grid_layout.h"

#include <fstream>
#include <set>
#include <sstream>

namespace quill::logview {

namespace {

// Must be the first line that is neither blank nor a ';' comment; FromText compares it after
// trimming, so spelling and case must match exactly.
constexpr const char* kHeader = "[Quillorbit Grid Layout]";

// Strips trailing CR, spaces and tabs, so CRLF files read like LF ones, and leading spaces and
// tabs; an all-blank string becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Splits on commas and trims each piece; getline yields no empty piece after a trailing comma, and
// an empty value yields no pieces at all.
std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(Trim(part));
    return parts;
}

}  // namespace

std::string GridLayout::ToText() const {
    const auto& cols = LogColumns();
    std::string out = std::string(kHeader) + "\nVersion=1\n";
    for (const Column& c : columns)
        out += "Column=" + std::string(cols[c.column].field) + "," + std::to_string(c.width) + "," +
               (c.visible ? "1" : "0") + "\n";
    for (int g : groups) out += "Group=" + std::string(cols[g].field) + "\n";
    for (const SortKey& k : sort)
        out += "Sort=" + std::string(k.column < 0 ? "RECORD_NO" : cols[k.column].field) + "," +
               (k.descending ? "desc" : "asc") + "\n";
    return out;
}

Result<GridLayout> GridLayout::FromText(const std::string& text) {
    std::stringstream in(text);
    std::string line;
    bool header = false;
    GridLayout layout;
    std::set<int> seen;
    int lineNo = 0;
    // lineNo counts every line read, including blank and comment lines, so the message names the
    // line as it stands in the file.
    auto bad = [&](const std::string& why) {
        return Status::Invalid("not a grid layout file (line " + std::to_string(lineNo) +
                               "): " + why);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != kHeader) return bad("missing header");
            header = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return bad("expected key=value");
        std::string key = Trim(line.substr(0, eq));
        std::vector<std::string> parts = SplitComma(line.substr(eq + 1));
        if (key == "Column") {
            if (parts.size() < 2) return bad("column needs a field and a width");
            int col = LogColumnOf(parts[0]);
            if (col < 0) return bad("unknown field " + parts[0]);
            // Only Column lines are checked for duplicates; repeated Group or Sort lines are kept
            // as they come.
            if (!seen.insert(col).second) return bad("field listed twice: " + parts[0]);
            Column c;
            c.column = col;
            try {
                // stoi reads a leading number and drops what follows, so "140px" gives 140; a
                // value with no leading digits, or one out of int range, throws and is reported.
                c.width = std::stoi(parts[1]);
            } catch (...) {
                return bad("width is not a number");
            }
            // A missing third value, or anything but "0", leaves the column visible.
            c.visible = parts.size() < 3 || parts[2] != "0";
            layout.columns.push_back(c);
        } else if (key == "Group") {
            int col = parts.empty() ? -1 : LogColumnOf(parts[0]);
            if (col < 0) return bad("unknown group field");
            layout.groups.push_back(col);
        } else if (key == "Sort") {
            if (parts.empty()) return bad("sort needs a field");
            SortKey k;
            k.column = parts[0] == "RECORD_NO" ? -1 : LogColumnOf(parts[0]);
            if (k.column < 0 && parts[0] != "RECORD_NO") return bad("unknown sort field");
            // Only the exact word desc sorts descending; a missing or different direction is
            // ascending.
            k.descending = parts.size() > 1 && parts[1] == "desc";
            layout.sort.push_back(k);
        }
    }
    // Also reached when the text holds nothing but blank and comment lines.
    if (!header) return bad("empty file");
    // Columns the file does not name keep their place at the end, visible.
    for (int i = 0; i < static_cast<int>(LogColumns().size()); ++i)
        if (!seen.count(i)) layout.columns.push_back({i, 0, true});
    return layout;
}

std::filesystem::path LayoutFileName(const std::filesystem::path& chosen) {
    std::filesystem::path p = chosen;
    // The comparison is exact, so "a.GLF" becomes "a.glf", and a name without an extension gains
    // one.
    if (p.extension() != ".glf") p.replace_extension(".glf");
    return p;
}

Status SaveGridLayout(const GridLayout& layout, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Status::Io("cannot write " + file.string());
    out << layout.ToText();
    out.close();
    // Checked again after close, because buffered output can fail only on the final flush.
    if (!out) return Status::Io("cannot write " + file.string());
    return Status::Ok();
}

Result<GridLayout> LoadGridLayout(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::NotFound("cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    return GridLayout::FromText(text.str());
}

}  // namespace quill::logview
