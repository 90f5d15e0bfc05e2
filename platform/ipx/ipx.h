// IPX/SPX interface of the NetWare client, carried in UDP (see README.md for the wire mapping).
//
// Every SPXInitialize makes one IPX station (a task id): its own UDP socket for unicasts and a
// share of the segment's broadcast port. Several stations may live in one process (tests do).
// Nothing completes outside a call of the interface: datagrams are read, timers run and ECBs
// complete inside IPXRelinquishControl (and cancels or aborts complete the ECBs they name at
// once). An event service routine is called only inside IPXRelinquishControl, as soon as
// the datagram that completed its ECB has been handled: a listen it posts again takes the next
// datagram of the same call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/ticks.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;

struct ECB;
using ECB_ESR = void (*)(ECB* ecb);

struct ECB_FRAGMENT {
    void* address;
    WORD size;
};

// Event control block. Socket numbers are in network order (as they travel).
struct ECB {
    ECB* linkAddress;           // used by the interface while the ECB is posted
    ECB_ESR ESRAddress;         // event service routine or null
    BYTE inUseFlag;             // non-zero while the interface holds the ECB
    BYTE completionCode;        // 0 = success
    WORD socketNumber;          // network order
    BYTE IPXWorkspace[4];       // SPXListenForConnection: the new connection id in octets 0-1
    BYTE driverWorkspace[12];
    BYTE immediateAddress[6];   // next hop (sends); previous hop (receives)
    WORD fragmentCount;
    ECB_FRAGMENT fragmentDescriptor[5];
};

#pragma pack(push, 1)
// IPX header as it travels; every multi-byte field is big-endian.
struct IPX_HEADER {
    WORD checksum;
    WORD length;
    BYTE transportControl;
    BYTE packetType;
    BYTE destNetwork[4];
    BYTE destNode[6];
    WORD destSocket;
    BYTE sourceNetwork[4];
    BYTE sourceNode[6];
    WORD sourceSocket;
};
static_assert(sizeof(IPX_HEADER) == 30);

struct SPX_HEADER {
    IPX_HEADER ipx;
    BYTE connectionControl;
    BYTE dataStreamType;
    WORD sourceConnectionId; // as it travels
    WORD destConnectionId;
    WORD sequenceNumber;     // big-endian
    WORD acknowledgeNumber;
    WORD allocationNumber;
};
static_assert(sizeof(SPX_HEADER) == 42);
#pragma pack(pop)

// In-use values.
enum : BYTE {
    IPX_INUSE_SENDING = 0xFF,
    IPX_INUSE_LISTENING = 0xFE,
    IPX_INUSE_SPX = 0xFD,
};

// Completion codes and answers.
enum : BYTE {
    IPX_SUCCESS = 0x00,
    SPX_INSTALLED = 0xFF,
    SPX_CONNECTION_TERMINATED = 0xEC, // the peer ended the connection
    SPX_CONNECTION_FAILED = 0xED,     // no answer, or the connection was aborted
    SPX_INVALID_CONNECTION = 0xEE,
    SPX_CONNECTION_TABLE_FULL = 0xEF,
    IPX_CANNOT_CANCEL = 0xF9,
    IPX_NO_PATH = 0xFA,
    IPX_CANCELLED = 0xFC,
    IPX_PACKET_OVERFLOW = 0xFD,       // bad fragments, or a packet larger than the fragments
    IPX_SOCKET_TABLE_FULL = 0xFE,
    IPX_SOCKET_ALREADY_OPEN = 0xFF,
    IPX_SOCKET_NOT_OPEN = 0xFF,
    IPX_ECB_NOT_IN_USE = 0xFF,
};

// SPX connection control bits.
enum : BYTE {
    SPX_CC_SYSTEM = 0x80,
    SPX_CC_ACK = 0x40,
    SPX_CC_ATTENTION = 0x20,
    SPX_CC_EOM = 0x10,
};
constexpr BYTE SPX_DS_TERMINATE = 0xFE;

// Initialises a station; *taskId 0 asks for a new one. 0xFF: installed.
int SPXInitialize(DWORD* taskId, WORD maxECBs, WORD maxPacketSize, BYTE* majorRevision,
                  BYTE* minorRevision, WORD* maxConnections, WORD* availableConnections);
// Ends a station: cancels its ECBs, aborts its connections, closes its sockets.
int IPXSPXDeinit(DWORD taskId);
// *socket (network order) 0 assigns a dynamic socket (0x4008-0x7FFF). 0, 0xFF (already open), 0xFE.
int IPXOpenSocket(DWORD taskId, WORD* socket, BYTE socketType);
// Cancels every ECB posted on the socket (0xFC) and aborts its connections.
void IPXCloseSocket(DWORD taskId, WORD socket);
// destination: network (4), node (6), socket (2). 0 and the next hop and transport time in ticks.
int IPXGetLocalTarget(DWORD taskId, const BYTE* destination, BYTE* immediateAddress, int* transportTime);
// address: network (4), node (6).
void IPXGetInternetworkAddress(DWORD taskId, BYTE* address);
void IPXSendPacket(DWORD taskId, ECB* ecb);
int IPXListenForPacket(DWORD taskId, ECB* ecb);
// 0 cancelled (completion code 0xFC); 0xF9 cannot be cancelled; 0xFF not in use.
int IPXCancelEvent(DWORD taskId, ECB* ecb);
// Reads arrived datagrams, runs the SPX timers, completes ECBs and calls their service routines.
// With nothing to do it waits in poll() for at most a millisecond, or, inside an announced
// wait (ktw::ipx::WaitDeadline), until input, the next SPX timer or that wait's deadline.
void IPXRelinquishControl();

// The ECB's first fragment is a 42-byte SPX header with the destination filled. 0 when accepted
// (*connectionId then holds the new id), 0xEF when no id is free, 0xFD for bad fragments.
int SPXEstablishConnection(DWORD taskId, BYTE retryCount, BYTE watchdog, WORD* connectionId, ECB* ecb);
// Listening side: completes when a connect request arrives on the ECB's socket.
void SPXListenForConnection(DWORD taskId, BYTE retryCount, BYTE watchdog, ECB* ecb);
void SPXListenForSequencedPacket(DWORD taskId, ECB* ecb);
void SPXSendSequencedPacket(DWORD taskId, WORD connectionId, ECB* ecb);
void SPXTerminateConnection(DWORD taskId, WORD connectionId, ECB* ecb);
// Completes every ECB of the connection with 0xED before it returns; sends nothing.
void SPXAbortConnection(WORD connectionId);

namespace ktw::ipx {

// Station settings; FromEnvironment reads the KTW_IPX_* variables of README.md.
struct Settings {
    std::uint32_t network = 1;
    std::string address = "127.0.0.1";
    WORD port = 0;
    WORD segmentPort = 21300;
    std::string broadcast = "127.255.255.255";
    std::vector<std::string> peers; // "a.b.c.d:port"
    std::string capture;
    static Settings FromEnvironment();
};
// Settings for the stations made from now on (null: the environment again).
void SetStationSettings(const Settings* settings);

// Faults applied to datagrams a station sends (after the capture sees nothing of a dropped one).
enum class Fault { Drop, Duplicate, Reorder, Delay, Truncate };
struct FaultRule {
    Fault kind = Fault::Drop;
    DWORD taskId = 0;          // 0: every station
    int packetType = -1;       // -1: any
    WORD destSocket = 0;       // host order; 0: any
    bool spxDataOnly = false;  // only SPX packets that are not system packets
    bool spxSystemOnly = false;
    unsigned skip = 0;         // matching packets let through first
    unsigned count = 1;        // packets affected; 0: every one
    DWORD delayMs = 0;         // Delay
    WORD truncateTo = 0;       // Truncate: bytes kept
};
void AddFault(const FaultRule& rule);
void ClearFaults();

// Operations whose next calls can be forced to a completion code (or answer).
enum class Op { Send, Listen, Cancel, OpenSocket, LocalTarget, Establish, SpxSend, SpxListen, Terminate };
void ForceCompletion(Op op, BYTE code, unsigned count = 1, DWORD taskId = 0);

// Called at the start of every IPXRelinquishControl (tests move the test clock from it).
using RelinquishHook = void (*)();
void SetRelinquishHook(RelinquishHook hook);

// Rises with every datagram read and every ECB completed or posted again: the program's idle
// loop runs another pass at once while it moves. The stations' sockets are registered as a
// source of the program's one wait (platform/win/waitsources.h) while a station exists.
std::uint64_t ActivityCount();
// Milliseconds to the next SPX timer (or deferred completion); false when none is pending.
bool NextTimerDue(DWORD& ms);

// A wait for an answer until a tick count, announced by its caller (msglib's exchanges):
// while one lives, an idle IPXRelinquishControl sleeps instead of polling every millisecond.
class WaitDeadline {
public:
    explicit WaitDeadline(DWORD deadlineTick);
    ~WaitDeadline();
    WaitDeadline(const WaitDeadline&) = delete;
    WaitDeadline& operator=(const WaitDeadline&) = delete;
};

struct Counts {
    unsigned stations = 0;
    unsigned openSockets = 0;
    unsigned postedEcbs = 0;   // ECBs the interface holds (in use)
    unsigned connections = 0;
    unsigned pendingEsrs = 0;
};
Counts GetCounts(DWORD taskId = 0); // 0: all stations

// Datagrams dropped on reception by the checks of README.md, by station.
unsigned DroppedCount(DWORD taskId);
// Datagrams for socket (network order) that passed those checks and that no listen took
// (the socket not open, or no listen posted), by station (0: all stations).
unsigned DiscardedCount(DWORD taskId, WORD socket);

} // namespace ktw::ipx
