// Pieces the logger's tests and benchmark share: the program run as a child process, a
// file's bytes, and the trap that net-snmp's snmptrap wrote (tests/msglib/fixtures).
#pragma once
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace loggertest {

inline std::string ReadFile(const std::string& host)
{
    std::ifstream f(host, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The hex digits of the fixture (after its first line, the command that made it).
inline std::string FixtureTrapHex(const std::string& sourceDir)
{
    std::ifstream f(sourceDir + "/tests/msglib/fixtures/snmp/snmptrap.hex");
    std::string line, hex;
    std::getline(f, line);
    while (std::getline(f, line)) {
        for (char c : line) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                hex += c;
            }
        }
    }
    return hex;
}

inline std::vector<std::uint8_t> FixtureTrap(const std::string& sourceDir)
{
    const std::string hex = FixtureTrapHex(sourceDir);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Starts the program K490AL with further environment; its process id, or -1.
inline pid_t SpawnLogger(const std::string& binaryDir, const std::vector<std::string>& env)
{
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) {
        all.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& s : all) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string program = binaryDir + "/logger/K490AL";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

} // namespace loggertest
