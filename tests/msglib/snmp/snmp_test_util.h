// Helpers of the codec tests: hex texts, fixtures and running outside tools.
#pragma once
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/mltypes.h"
#include "tests/run_command.h"
#include "tests/msglib/fixture_dir.h"

namespace snmptest {

// "30 0C 02 01" (blanks and line breaks anywhere) to bytes.
inline std::vector<u8> Hex(const std::string& text)
{
    std::vector<u8> out;
    std::string digits;
    for (char c : text) {
        // The cast keeps a negative char away from std::isxdigit, whose argument must be EOF or
        // fit an unsigned char.
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    // Pairs are formed after the non-hex characters are gone, so "3 00C" reads as 30 0C. An odd
    // last digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<u8>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string ToHex(const u8* p, std::size_t n)
{
    std::string s;
    // Room for a blank, two digits and the NUL; the first byte is printed without the blank.
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}
inline std::string ToHex(const std::vector<u8>& v) { return ToHex(v.data(), v.size()); }

// A fixture of hex lines; lines starting with '#' are comments.
inline std::vector<u8> HexFixture(const std::string& relative)
{
    std::ifstream in(kMsglibFixtures + "/" + relative);
    std::string line, all;
    // A file that cannot be opened yields no lines, and the result is then an empty vector.
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            // Hex skips the added blank, so the two digits of a byte may even stand on different
            // lines.
            all += line + " ";
        }
    }
    return Hex(all);
}

using ktwtest::RunCommand;

inline std::string TempPath(const std::string& name)
{
    return std::string(KTW_BINARY_DIR) + "/" + name;
}

inline void WriteFile(const std::string& path, const void* data, std::size_t n)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

} // namespace snmptest
