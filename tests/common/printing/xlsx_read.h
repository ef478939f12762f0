// Reads back an exported workbook for the tests: the sheet's cells with
// their type, taken from the package's XML through the unzip tool.
#pragma once

#include <array>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace printing_test {

// The file is read with "unzip -p", which writes one member to stdout, in 4096-byte chunks.
// Because stderr is discarded, a missing archive or member simply yields an empty string. Path and
// member are wrapped in single quotes.
inline std::string unzip_member(const std::string& path, const std::string& member) {
    std::string out;
    if (FILE* pipe = ::popen(("unzip -p '" + path + "' '" + member + "' 2>/dev/null").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

struct SheetCell {
    std::string type;    // "s" shared text, "n" number, "d" date (a number with a date style)
    std::string value;   // the text, or the number as written
};

// Cells by reference ("A1").
inline std::map<std::string, SheetCell> read_sheet(const std::string& path) {
    std::vector<std::string> strings;
    const std::string shared = unzip_member(path, "xl/sharedStrings.xml");
    // Only shared-string entries holding a single <t> element match, so their index in strings
    // follows the order of the matches.
    const std::regex si("<si><t[^>]*>([^<]*)</t></si>");
    for (auto it = std::sregex_iterator(shared.begin(), shared.end(), si); it != std::sregex_iterator(); ++it)
        strings.push_back((*it)[1]);
    // Styles: which cellXfs index has a date format.
    const std::string styles = unzip_member(path, "xl/styles.xml");
    std::map<std::string, bool> date_format_ids;
    const std::regex numfmt("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(styles.begin(), styles.end(), numfmt); it != std::sregex_iterator(); ++it)
        date_format_ids[(*it)[1]] = std::string((*it)[2]).find('y') != std::string::npos;
    // date_style[i] tells whether cellXfs entry i uses a date format. An id with no custom numFmt
    // reads false, because operator[] inserts false for it.
    std::vector<bool> date_style;
    const std::size_t xfs = styles.find("<cellXfs");
    const std::regex xf("<xf numFmtId=\"(\\d+)\"");
    // The xf search starts at <cellXfs, so xf entries that come before it in styles.xml are not
    // counted.
    const std::string xf_part = xfs == std::string::npos ? std::string() : styles.substr(xfs);
    for (auto it = std::sregex_iterator(xf_part.begin(), xf_part.end(), xf); it != std::sregex_iterator(); ++it)
        date_style.push_back(date_format_ids[(*it)[1]]);

    std::map<std::string, SheetCell> cells;
    const std::string sheet = unzip_member(path, "xl/worksheets/sheet1.xml");
    // A cell matches only when its body is empty or a single <v>, and its reference, attributes
    // and value are captured.
    const std::regex cell("<c r=\"([A-Z]+\\d+)\"((?: [a-z]+=\"[^\"]*\")*)>(?:<v>([^<]*)</v>)?</c>");
    const std::regex attr("([a-z]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell); it != std::sregex_iterator(); ++it) {
        std::string t, s;
        const std::string attrs = (*it)[2];
        for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr); a != std::sregex_iterator(); ++a) {
            if ((*a)[1] == "t") t = (*a)[2];
            if ((*a)[1] == "s") s = (*a)[2];
        }
        SheetCell out;
        const std::string v = (*it)[3];
        if (t == "s") {
            out.type = "s";
            // For "s" cells the value is an index into the shared strings, and an index past the
            // end gives "?".
            const std::size_t index = static_cast<std::size_t>(std::stoul(v));
            out.value = index < strings.size() ? strings[index] : "?";
        } else {
            // A cell with no s attribute uses style 0.
            const std::size_t style = s.empty() ? 0 : static_cast<std::size_t>(std::stoul(s));
            out.type = style < date_style.size() && date_style[style] ? "d" : "n";
            out.value = v;
        }
        cells[(*it)[1]] = out;
    }
    return cells;
}

} // namespace printing_test
