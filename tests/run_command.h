// The tests' way of running an outside tool (tshark, openssl, ...): a shell command and what
// it printed on its standard output.
#pragma once

#include <cstdio>
#include <string>

namespace ktwtest {

// status: pclose's answer, when asked for.
inline std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    int rc = ::pclose(p);
    if (status) {
        *status = rc;
    }
    return out;
}

} // namespace ktwtest
