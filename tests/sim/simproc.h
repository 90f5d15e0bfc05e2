// Test helper: runs the router simulator (sim/k490sim) as a child process and speaks its
// control protocol over the child's standard input and output. See sim/README.md.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/wait.h"

// POSIX leaves it to the program to declare this. Launch copies the variables from it into the
// environment of the child.
extern char** environ;

namespace ktw::sim {

// One router as the simulator reports it.
struct RouterInfo {
    std::string name;
    std::uint16_t serverType = 0;
    std::array<std::uint8_t, 4> network{};
    std::array<std::uint8_t, 6> node{};
    std::uint16_t udpPort = 0;
    std::uint16_t socket = 0; // the socket it advertises
};

// One datagram of a router's record.
struct RecordEntry {
    long number = 0;
    std::string direction; // "rx" or "tx"
    std::string service;   // snmp, sap, rip, native, spx, trap, ipx
    std::map<std::string, std::string> fields; // t, peer, socket, ptype, len, pdu, id, err, idx, oids, notes, data
    bool has(const std::string& k) const { return fields.count(k) != 0; }
    // A missing field reads as an empty string. The number getters below pass that to std::stol or
    // std::stoi, which throw std::invalid_argument, so ask has() first where a field is optional.
    std::string field(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? std::string() : it->second;
    }
    long requestId() const { return std::stol(field("id")); }
    int errorStatus() const { return std::stoi(field("err")); }
    std::vector<std::uint8_t> data() const;
};

// Two hex digits make one byte, and "-" stands for no data: "0a1b" gives 0x0a, 0x1b. A single
// digit left at the end is not used, and text that is not hex makes std::stoul throw.
inline std::vector<std::uint8_t> HexBytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    if (hex == "-")
        return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Defined out of the struct because HexBytes is declared after it.
inline std::vector<std::uint8_t> RecordEntry::data() const { return HexBytes(field("data")); }

// A UDP port that is free at the moment of asking.
inline int FreeUdpPort() {
    // The address is bound with port 0, which lets the system pick a port, and getsockname then
    // tells which. The socket is closed before returning, so another process can take the port
    // before the caller uses it. 0 means that none was found.
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

struct SimOptions {
    // A port given here is also tried just once, while a port of its own is replaced by another
    // when the start fails.
    int segmentPort = 0;         // 0: a free port of its own, so tests do not meet each other
    std::string capture;         // pcap file, or empty
    std::vector<std::string> routers; // JSON descriptions added at start
    // These win over inherited variables of the same name, and over the segment port that the
    // helper sets itself.
    std::vector<std::pair<std::string, std::string>> env; // further environment for the child
    // The limit holds for one line. A list of N lines may take up to N + 1 times as long, as each
    // line is waited for anew.
    int answerTimeoutMs = 20000; // how long an answer may take before the helper gives up
};

// Owns the child process and the parent's ends of two pipes, which is why it cannot be copied. The
// constructor returns when the simulator has said that it is ready. After that each command is one
// line written and its whole answer read before the next, so that answers cannot be mixed up.
class SimProcess {
public:
    explicit SimProcess(SimOptions options = {}) : opt_(std::move(options)) { Start(); }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int SegmentPort() const { return segmentPort_; }
    const std::vector<RouterInfo>& StartRouters() const { return started_; }

    // Sends one command; returns the text after "ok" (throws on "err" or a dead simulator).
    std::string Command(const std::string& line) {
        std::string first = Send(line);
        // Send has checked that the line begins with "ok". "ok 5" gives "5", and a bare "ok" has
        // nothing after it and gives an empty string.
        return first.size() > 3 ? first.substr(3) : std::string();
    }
    // A command whose answer is a list ("ok N" and N lines).
    std::vector<std::string> CommandList(const std::string& line) {
        std::string first = Send(line);
        long n = std::stol(first.substr(3));
        std::vector<std::string> lines;
        // All the announced lines are read here. One left in the buffer would be taken as the
        // answer to the next command.
        for (long i = 0; i < n; ++i)
            lines.push_back(ReadLine());
        return lines;
    }

    // The JSON goes out as part of one command line, so it must not contain a line break. The same
    // holds for Fault and Set.
    RouterInfo AddRouter(const std::string& json) { return ParseRouter(Command("add " + json)); }
    void Fault(const std::string& router, const std::string& json) { Command("fault " + router + " " + json); }
    void ClearFaults(const std::string& router) { Command("clear-faults " + router); }
    int Release(const std::string& router) { return std::stoi(Command("release " + router)); }
    void Restart(const std::string& router) { Command("restart " + router); }
    void Advertise(const std::string& router) { Command("advertise " + router); }
    void Set(const std::string& router, const std::string& json) { Command("set " + router + " " + json); }
    void SetObject(const std::string& router, const std::string& oid, const std::string& kind,
                   const std::string& value, bool writable = false) {
        Command("object " + router + " " + oid + " " + kind + " " + value + (writable ? " rw" : ""));
    }
    // "kind value", e.g. "integer 5" or "octets hex:414243".
    std::string Get(const std::string& router, const std::string& oid) { return Command("get " + router + " " + oid); }
    std::vector<RecordEntry> Record(const std::string& router, const std::string& service = "") {
        std::vector<RecordEntry> out;
        for (const std::string& l : CommandList("record " + router + (service.empty() ? "" : " " + service)))
            out.push_back(ParseEntry(l));
        return out;
    }
    void ClearRecord(const std::string& router) { Command("clear-record " + router); }

    // Ends the child in steps: the quit command, then the end of its input, then a wait, and
    // SIGKILL if it is still running. Without a child it returns at once, so the destructor may
    // follow an explicit call.
    void Stop() {
        if (pid_ <= 0)
            return;
        if (in_ >= 0) {
            // The result of the write does not matter: if the child has already gone, the wait
            // below finds that out.
            static const char quit[] = "quit\n";
            (void)!::write(in_, quit, sizeof quit - 1);
            ::close(in_);
            in_ = -1;
        }
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child is running. Its pid or -1 ends the wait,
        // and the child is reaped in the first case, so no zombie stays behind.
        if (!ktwtest::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; })) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (out_ >= 0)
            ::close(out_);
        out_ = -1;
    }

    // A line has six words: name, type, network, node, UDP port and socket. The port is decimal
    // and the others are hex, so "4000" as the last word means 0x4000. Further words are ignored.
    static RouterInfo ParseRouter(const std::string& line) {
        std::vector<std::string> w = Words(line);
        if (w.size() < 6)
            throw std::runtime_error("simulator: bad router line: " + line);
        RouterInfo r;
        r.name = w[0];
        r.serverType = static_cast<std::uint16_t>(std::stoul(w[1], nullptr, 16));
        auto net = HexBytes(w[2]);
        auto node = HexBytes(w[3]);
        // The arrays have fixed sizes and std::copy does not check them, so a longer address has
        // to be refused before it is copied.
        if (net.size() != 4 || node.size() != 6)
            throw std::runtime_error("simulator: bad address in: " + line);
        std::copy(net.begin(), net.end(), r.network.begin());
        std::copy(node.begin(), node.end(), r.node.begin());
        r.udpPort = static_cast<std::uint16_t>(std::stoul(w[4]));
        r.socket = static_cast<std::uint16_t>(std::stoul(w[5], nullptr, 16));
        return r;
    }

    // The first three words are fixed and the rest are key=value pairs: "12 rx snmp id=7 err=0"
    // gives number 12, direction rx, service snmp and the fields id and err.
    static RecordEntry ParseEntry(const std::string& line) {
        std::vector<std::string> w = Words(line);
        RecordEntry e;
        if (w.size() < 3)
            throw std::runtime_error("simulator: bad record line: " + line);
        e.number = std::stol(w[0]);
        e.direction = w[1];
        e.service = w[2];
        for (std::size_t i = 3; i < w.size(); ++i) {
            // The split is at the first "=", so a value may contain more of them. A word without
            // one is skipped, and a repeated key keeps its last value.
            auto eq = w[i].find('=');
            if (eq != std::string::npos)
                e.fields[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
        return e;
    }

private:
    // A run of blanks counts as one separator and blanks at either end give no empty word: " a  b
    // " becomes "a" and "b". Tabs do not separate.
    static std::vector<std::string> Words(const std::string& s) {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && s[i] == ' ')
                ++i;
            std::size_t j = s.find(' ', i);
            if (j == std::string::npos)
                j = s.size();
            if (j > i)
                out.push_back(s.substr(i, j - i));
            i = j;
        }
        return out;
    }

    // KTW_SIMULATOR names the program itself and goes first. Otherwise the path is built from the
    // source directory, where the environment wins over the value compiled in.
    static std::string Program() {
        if (const char* p = std::getenv("KTW_SIMULATOR"))
            return p;
        const char* src = std::getenv("KTW_SOURCE_DIR");
#ifdef KTW_SOURCE_DIR
        if (!src)
            src = KTW_SOURCE_DIR;
#endif
        if (!src)
            throw std::runtime_error("simulator: KTW_SOURCE_DIR is not set");
        return std::string(src) + "/sim/k490sim";
    }

    void Start() {
        for (int attempt = 1;; ++attempt) {
            try {
                Launch();
                return;
            } catch (const std::runtime_error&) {
                // A port found free here can be taken by another test's station before the
                // child binds it: an own port is tried again with another one.
                Stop();
                // The failed attempt may already have reported some routers, and the next one
                // reports them again.
                started_.clear();
                // Trying again helps only when a different port can be chosen, so a port given by
                // the caller fails at once. Otherwise the fifth failure is passed on.
                if (opt_.segmentPort || attempt == 5)
                    throw;
            }
        }
    }

    // SIGPIPE is ignored for the whole test process. Writing to a simulator that has died then
    // returns an error, which Send can throw, and does not end the tests.
    void Launch() {
        ::signal(SIGPIPE, SIG_IGN);
        segmentPort_ = opt_.segmentPort ? opt_.segmentPort : FreeUdpPort();
        std::vector<std::string> args{Program()};
        if (!opt_.capture.empty()) {
            args.push_back("--capture");
            args.push_back(opt_.capture);
        }
        for (const std::string& r : opt_.routers) {
            args.push_back("--router");
            args.push_back(r);
        }
        std::vector<std::string> env;
        // The map holds one value per name, so a caller's entry replaces the segment port set
        // here.
        std::map<std::string, std::string> extra{{"KTW_IPX_SEGMENT_PORT", std::to_string(segmentPort_)}};
        for (auto& kv : opt_.env)
            extra[kv.first] = kv.second;
        for (char** e = environ; *e; ++e) {
            std::string s(*e);
            // Inherited variables that are set anew are left out, as the child would otherwise get
            // the same name twice.
            if (!extra.count(s.substr(0, s.find('='))))
                env.push_back(s);
        }
        for (auto& kv : extra)
            env.push_back(kv.first + "=" + kv.second);

        int in[2], out[2];
        // Close-on-exec keeps these descriptors out of other children. If one of them held a copy
        // of in[1], closing it in Stop would not end the simulator's input. The dup2 actions below
        // make copies without that flag for 0 and 1.
        if (::pipe2(in, O_CLOEXEC) != 0)
            throw std::runtime_error("simulator: pipe failed");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            throw std::runtime_error("simulator: pipe failed");
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // These arrays point into the strings of args and env, so neither vector may change until
        // posix_spawn has returned.
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn does not search PATH, so the program must be given with its path. It returns
        // the error number and does not set errno. Standard error is not redirected, so messages
        // of the child appear in the test output.
        int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends have been closed above. With out[1] still open in this process, read
        // would wait on and not report the end when the simulator dies.
        in_ = in[1];
        out_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            Stop();
            throw std::runtime_error("simulator: cannot start " + args[0]);
        }
        // The child prints one line for each router it was started with, then "ready". A child
        // that dies or stays silent makes ReadLine throw, and Start handles that.
        for (;;) {
            std::string line = ReadLine();
            if (line.rfind("ready", 0) == 0)
                break;
            started_.push_back(ParseRouter(line));
        }
    }

    std::string Send(const std::string& line) {
        if (pid_ <= 0 || in_ < 0)
            throw std::runtime_error("simulator: not running");
        std::string l = line + "\n";
        const char* p = l.data();
        std::size_t left = l.size();
        // A write to a pipe may take only part of the data, so the rest is sent in further rounds.
        while (left) {
            ssize_t n = ::write(in_, p, left);
            if (n <= 0)
                throw std::runtime_error("simulator: cannot send: " + line);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        std::string first = ReadLine();
        // Any other answer, such as "err", is thrown together with the command, so a failing test
        // shows what was asked.
        if (first.rfind("ok", 0) != 0)
            throw std::runtime_error("simulator: " + line + ": " + first);
        return first;
    }

    // Bytes arrive in any portions, so they are gathered in buf_ and one line is cut off per call.
    // After "ok 2\na\nb" two calls return "ok 2" and "a", and the "b" waits for its line end.
    std::string ReadLine() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(opt_.answerTimeoutMs);
        for (;;) {
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            // The time left is counted from a fixed end, so a child that sends bits of a line
            // cannot stretch the wait.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                throw std::runtime_error("simulator: no answer");
            pollfd pfd{out_, POLLIN, 0};
            // A timeout or a signal leads back to the check of the time left, which decides
            // whether to give up.
            if (::poll(&pfd, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            // Zero means that the child has closed its output, which happens when it exits.
            if (n <= 0)
                throw std::runtime_error("simulator: ended");
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    SimOptions opt_;
    // Above zero only from a successful start until Stop has waited for the child.
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int segmentPort_ = 0;
    std::string buf_;
    std::vector<RouterInfo> started_;
};

} // namespace ktw::sim
