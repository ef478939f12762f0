// The text layer of a PDF as a reader extracts it (poppler's pdftotext),
// for tests that check what a print says.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// A file's bytes ("" when it cannot be read).
inline std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// pdftotext's output for `options` ("-layout", "-bbox", ...); empty when
// the file cannot be read.
inline std::string pdftotext(const std::string& pdf, const std::string& options = "-layout") {
    std::string text;
    if (FILE* pipe = ::popen(("pdftotext " + options + " '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return text;
}

// The text of each page (pdftotext ends every page with a form feed).
inline std::vector<std::string> pdf_pages(const std::string& pdf) {
    std::vector<std::string> pages;
    const std::string text = pdftotext(pdf);
    std::size_t start = 0;
    for (std::size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start)) {
        pages.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}

} // namespace testsupport
