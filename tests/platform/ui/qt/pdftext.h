// A printed PDF read back as a person reads it: pdftotext -layout, split into pages and
// their non-blank lines.
#pragma once
#include "tests/run_command.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace ktwqt {

// The text comes from the tool's standard output and is cut at the form feeds. A failed run is
// recorded as a test failure, but the function still returns whatever was read.
inline std::vector<std::string> Pages(const std::string& pdf)
{
    int status = 0;
    std::string text = ktwtest::RunCommand("pdftotext -layout '" + pdf + "' - 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "pdftotext " << pdf;
    std::vector<std::string> pages;
    std::size_t at = 0;
    while (at < text.size()) {
        // "a\fb\f" gives "a" and "b"; text without a final form feed still gives its last page.
        std::size_t ff = text.find('\f', at);
        pages.push_back(text.substr(at, ff == std::string::npos ? std::string::npos : ff - at));
        at = ff == std::string::npos ? text.size() : ff + 1;
    }
    // A last piece of only spaces and newlines is dropped, so it does not count as a page.
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) {
        pages.pop_back();
    }
    return pages;
}

inline std::vector<std::string> Lines(const std::string& page)
{
    std::vector<std::string> out;
    std::istringstream in(page);
    for (std::string l; std::getline(in, l);) {
        // Leading spaces of the kept lines stay, since they carry the layout.
        if (l.find_first_not_of(' ') != std::string::npos) {
            out.push_back(l);
        }
    }
    return out;
}

} // namespace ktwqt
