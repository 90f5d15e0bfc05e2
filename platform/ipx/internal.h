// Inside the IPX/SPX stand-in: the stations, their sockets and SPX connections, the one
// interface state they live in, and the functions its files share.
#pragma once
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipx/ipx.h"

namespace ktw::ipx::internal {

// The interface's own names, for the files' code outside the namespace.
using ktw::ipx::Fault;
using ktw::ipx::FaultRule;
using ktw::ipx::Op;
using ktw::ipx::Settings;

constexpr std::size_t kIpxHeader = 30;
constexpr std::size_t kSpxHeader = 42;
constexpr std::size_t kMaxPacket = 576;
constexpr DWORD kRetransmitFirstMs = 500;
constexpr DWORD kRetransmitMaxMs = 4000;
constexpr DWORD kWatchdogProbeMs = 3000;
constexpr DWORD kWatchdogAbortMs = 30000;
constexpr BYTE kDefaultRetries = 10;
// Dynamic sockets; 0x4000-0x4007 stay with the workstation's own services (0x4001 and 0x4003
// are NetWare's message sockets, which dissectors take as such).
constexpr WORD kFirstDynamic = 0x4008;
inline constexpr BYTE kBroadcastNode[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
inline void PutBe16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
inline WORD Raw16(const BYTE* p)
{
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void PutRaw16(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
inline bool SeqLess(WORD a, WORD b) { return static_cast<std::int16_t>(a - b) < 0; }

struct Station;

// One unacknowledged (or not yet sent) sequenced packet of a connection.
struct Outgoing {
    ECB* ecb = nullptr; // null for a terminate whose ECB was aborted elsewhere
    std::vector<BYTE> packet;
    WORD sequence = 0;
    bool terminate = false;
    bool sent = false;
    DWORD lastSent = 0;
    DWORD rto = kRetransmitFirstMs;
    unsigned repeats = 0;
};

struct Connection {
    WORD id = 0;       // as it travels
    WORD remoteId = 0; // as it travels
    Station* station = nullptr;
    WORD socket = 0;   // network order
    BYTE remote[12] = {}; // network, node, socket of the peer
    BYTE immediate[6] = {};
    BYTE retries = kDefaultRetries;
    bool watchdog = false;
    bool connecting = false;
    ECB* connectEcb = nullptr;
    std::vector<BYTE> connectPacket;
    DWORD connectSent = 0;
    DWORD connectRto = kRetransmitFirstMs;
    unsigned connectRepeats = 0;
    WORD sendSequence = 0;   // next sequence number to assign
    WORD receiveSequence = 0; // next one expected
    WORD remoteAllocation = 0;
    bool windowClosed = false;
    DWORD lastHeard = 0;
    DWORD lastProbe = 0;
    std::deque<Outgoing> queue;
};

struct ConnectListen {
    ECB* ecb;
    BYTE retries;
    BYTE watchdog;
};

struct Socket {
    std::deque<ECB*> ipxListen;
    std::deque<ECB*> spxListen;
    std::deque<ConnectListen> connectListen;
};

struct Delayed {
    DWORD due;
    std::vector<BYTE> packet;
    BYTE immediate[6];
};

struct Station {
    DWORD taskId = 0;
    Settings settings;
    int unicastFd = -1;
    int segmentFd = -1;
    BYTE network[4] = {};
    BYTE node[6] = {};
    sockaddr_in broadcastAddr{};
    std::vector<sockaddr_in> peers;
    std::map<WORD, Socket> sockets; // key: network order
    WORD nextDynamic = kFirstDynamic;
    std::FILE* capture = nullptr;
    std::deque<std::pair<ECB*, BYTE>> deferred; // completions due at the next relinquish
    std::deque<Delayed> delayed;
    std::vector<Delayed> reorderHeld;
    unsigned dropped = 0;
    std::map<WORD, unsigned> discarded; // by socket (network order): no listen took them
};

struct Forced {
    Op op;
    BYTE code;
    unsigned count;
    DWORD taskId;
};

struct FaultState {
    FaultRule rule;
    unsigned seen = 0;
    unsigned applied = 0;
};

struct Interface {
    std::map<DWORD, std::unique_ptr<Station>> stations;
    std::list<std::unique_ptr<Connection>> connections;
    DWORD nextTask = 1;
    WORD nextConnection = 0x2001;
    std::vector<FaultState> faults;
    std::vector<Forced> forced;
    std::deque<ECB*> esrs; // service routines due
    ktw::ipx::RelinquishHook hook = nullptr;
    bool idle = false; // the last wait found nothing to read
    unsigned busyCalls = 0; // quiet calls left that return at once after a datagram
    std::uint64_t activity = 0; // datagrams read, ECBs completed and reposted
    int waitSource = 0;         // registration with the program's one wait
    std::vector<DWORD> waitDeadlines; // announced waits, innermost last (tick counts)
    bool haveSettings = false;
    Settings nextSettings;
};

// The interface's state (station.cpp), and the station of a task id or null.
Interface& G();
Station* FindStation(DWORD taskId);

// Forced completions of the tests (testhooks.cpp): true, with the code, when the next call of
// op on that station is to complete with it.
bool TakeForced(Op op, DWORD taskId, BYTE* code);

// ECBs and the event service (ecb.cpp).
void Complete(ECB* ecb, BYTE code);
void CompleteQuiet(ECB* ecb, BYTE code);
void Defer(Station& st, ECB* ecb, BYTE code, BYTE inUse);
std::size_t FragmentTotal(const ECB* ecb);
bool FragmentsValid(const ECB* ecb, std::size_t firstAtLeast);
std::vector<BYTE> Gather(const ECB* ecb);
bool Scatter(ECB* ecb, const BYTE* data, std::size_t n);
void WriteBackHeader(ECB* ecb, const std::vector<BYTE>& packet, std::size_t n);
void RunEsrs();
void RegisterWait();

// The UDP carrier (udp.cpp).
void NodeFromAddr(const sockaddr_in& a, BYTE* node);
bool ParseHostPort(const std::string& text, sockaddr_in* out);
int OpenUdp(const std::string& address, WORD port, bool reuse, sockaddr_in* bound);
void Wire(Station& st, const BYTE* packet, std::size_t n, const BYTE* immediate);
void Transmit(Station& st, std::vector<BYTE> packet, const BYTE* immediate);
void StampHeader(Station& st, std::vector<BYTE>& p, WORD socket);
bool ReadSocket(Station& st, int fd, bool* gone);

// The capture (capture.cpp).
void CaptureOpen(Station& st);
void CaptureWrite(Station& st, const BYTE* packet, std::size_t n, const char* comment = nullptr);

// SPX (spx.cpp).
void DropConnection(Connection* c, BYTE code, bool reportLoss, bool quiet = false);
void SpxArrived(Station& st, Socket& sock, WORD socket, const BYTE* p, std::size_t n, const BYTE* fromNode);
void SpxTimers(Station& st);

// The socket table (sockets.cpp).
bool Unpost(Station& st, ECB* ecb);
void CloseSocket(Station& st, WORD socket);

} // namespace ktw::ipx::internal
