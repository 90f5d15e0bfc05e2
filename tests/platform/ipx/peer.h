// Test stations for the IPX stand-in: a second station in the test process that answers through
// event service routines, so it runs inside any IPXRelinquishControl of the code under test.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipx/ipx.h"

namespace ipxtest {

// A UDP port that was free a moment ago.
inline WORD FreeUdpPort()
{
    // Binds to port 0, which makes the kernel choose a free port, and asks getsockname which one
    // it was. Closing the socket gives the port back, so another process could take it before the
    // caller does.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Settings of a test station: loopback, a segment port of this process only.
inline ktw::ipx::Settings TestSettings(const std::string& capture = "")
{
    // Chosen at the first call and kept for the life of the process. Stations made here share the
    // segment and hear each other's broadcasts, while test programs running at the same time use
    // other ports.
    static WORD segment = FreeUdpPort();
    ktw::ipx::Settings s;
    s.network = 0x00000001;
    s.segmentPort = segment;
    s.capture = capture;
    return s;
}

// Repeats IPXRelinquishControl until done() or the rounds run out.
template <class F>
bool PumpUntil(F done, int rounds = 5000)
{
    // The condition is tested before each round and once more after the last, so an event of the
    // final round still counts. The default of 5000 rounds holds ten pauses of 200 microseconds,
    // about 2 ms of sleep in all.
    for (int i = 0; i < rounds; ++i) {
        if (done()) {
            return true;
        }
        IPXRelinquishControl();
        // The short sleep lets the kernel or another process get on; a tight loop could use up its
        // rounds before a packet arrives.
        if (i % 500 == 499) {
            usleep(200);
        }
    }
    return done();
}

// Fills an ECB for a header and an optional data part. The socket is in network order. The buffers
// are only pointed to, so they must outlive the request, and the result has to be stored in its
// final place before it is posted, because the interface works on that address.
inline ECB MakeEcb(WORD socket, void* header, WORD headerSize, void* data, WORD dataSize)
{
    ECB e{};
    e.socketNumber = socket;
    // Without data the second descriptor is filled in but not counted. Connect and terminate
    // requests use this form.
    e.fragmentCount = data ? 2 : 1;
    e.fragmentDescriptor[0] = {header, headerSize};
    e.fragmentDescriptor[1] = {data, dataSize};
    return e;
}

// A station of its own, created with test settings.
struct Station {
    DWORD task = 0;
    // Bytes 0 to 3 are the network and 4 to 9 the node. The node in turn holds the UDP port in 4
    // and 5 and the IPv4 address in 6 to 9.
    BYTE address[10] = {};
    explicit Station(const std::string& capture = "")
    {
        ktw::ipx::Settings s = TestSettings(capture);
        // The settings must be in place before SPXInitialize makes the station. They are taken
        // back right after it, before s goes out of scope and before a later station could start
        // with them.
        ktw::ipx::SetStationSettings(&s);
        SPXInitialize(&task, 10, 576, nullptr, nullptr, nullptr, nullptr);
        ktw::ipx::SetStationSettings(nullptr);
        IPXGetInternetworkAddress(task, address);
    }
    // Wraps a station made elsewhere, which stays its maker's to end.
    struct Adopt {};
    Station(Adopt, DWORD existing) : task(existing), owned(false) { IPXGetInternetworkAddress(task, address); }
    ~Station()
    {
        // An adopted station is ended by whoever made it; ending it here as well would end the
        // same task twice.
        if (owned) {
            IPXSPXDeinit(task);
        }
    }
    bool owned = true;
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
};

// Answers every datagram on its socket from an event service routine.
class Responder {
public:
    // reply(request data) gives the reply data; an empty optional-like flag skips the answer.
    using Reply = std::function<bool(const std::vector<BYTE>& request, std::vector<BYTE>& reply)>;

    // Opens the socket and posts several listens, so that a burst of requests finds buffers
    // waiting. The station is held by reference and must outlive the responder.
    Responder(Station& st, WORD socketHost, Reply reply, int listens = 4) : st_(st), reply_(std::move(reply))
    {
        socket_ = htons(socketHost);
        IPXOpenSocket(st_.task, &socket_, 0xFF);
        // Sized once, before the addresses of the slots are given away. Growing the vector later
        // would move ECBs the interface still points to.
        slots_.resize(listens);
        for (auto& s : slots_) {
            s.owner = this;
            // 30 bytes of header and 546 of data make 576, the largest packet a slot can take.
            s.ecb = MakeEcb(socket_, s.header, 30, s.data, sizeof s.data);
            s.ecb.ESRAddress = &Responder::Arrived;
            IPXListenForPacket(st_.task, &s.ecb);
        }
        send_.owner = this;
    }
    // Closing the socket takes the posted ECBs back from the interface before the slots that hold
    // them are destroyed.
    ~Responder() { IPXCloseSocket(st_.task, socket_); }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    int requests = 0;
    std::vector<std::vector<BYTE>> received;

private:
    struct Slot {
        ECB ecb; // first: the routine finds its slot from the ECB
        Responder* owner = nullptr;
        BYTE header[30] = {};
        BYTE data[546] = {};
    };
    // Handles one finished listen: keeps the data, asks for an answer, sends it and posts the same
    // ECB again.
    static void Arrived(ECB* ecb)
    {
        Slot* s = reinterpret_cast<Slot*>(ecb);
        Responder* r = s->owner;
        if (ecb->completionCode == 0) {
            ++r->requests;
            // The length field is big-endian and includes the header: a value of 35 means 5 bytes
            // of data.
            WORD len = static_cast<WORD>((s->header[2] << 8) | s->header[3]);
            std::vector<BYTE> req(s->data, s->data + (len - 30));
            r->received.push_back(req);
            std::vector<BYTE> reply;
            // The callback runs first, so it sees the request even when the single send slot is
            // busy; in that case its answer is dropped.
            if (r->reply_(req, reply) && !r->send_.ecb.inUseFlag) {
                SendSlot& o = r->send_;
                // The answer moves into the slot because the interface reads it after this routine
                // has returned and its local vector is gone.
                o.reply = reply;
                std::memset(o.header, 0, 30);
                o.header[5] = 4;
                // The source of the request, 12 bytes of network, node and socket, becomes the
                // destination of the answer.
                std::memcpy(o.header + 6, s->header + 18, 12);
                o.ecb = MakeEcb(r->socket_, o.header, 30, o.reply.data(), static_cast<WORD>(o.reply.size()));
                std::memcpy(o.ecb.immediateAddress, ecb->immediateAddress, 6);
                IPXSendPacket(r->st_.task, &o.ecb);
            }
        }
        // Comes last, since posting gives the header and data buffers back to be overwritten.
        IPXListenForPacket(r->st_.task, ecb);
    }
    struct SendSlot {
        ECB ecb{};
        Responder* owner = nullptr;
        BYTE header[30] = {};
        std::vector<BYTE> reply;
    };
    Station& st_;
    Reply reply_;
    WORD socket_ = 0;
    std::vector<Slot> slots_;
    SendSlot send_;
};

// The listening side of SPX connections: accepts one connection, keeps what arrives in order.
class SpxPeer {
public:
    SpxPeer(Station& st, WORD socketHost, int buffers = 6) : st_(st)
    {
        socket_ = htons(socketHost);
        IPXOpenSocket(st_.task, &socket_, 0xFF);
        connect_.owner = this;
        connect_.ecb = MakeEcb(socket_, connect_.header, 42, nullptr, 0);
        connect_.ecb.ESRAddress = &SpxPeer::Connected;
        // Accepts one connection: this ECB is not posted again after it completes.
        SPXListenForConnection(st_.task, 10, 0xFF, &connect_.ecb);
        slots_.resize(buffers);
        for (auto& s : slots_) {
            s.owner = this;
            s.ecb = MakeEcb(socket_, s.header, 42, s.data, sizeof s.data);
            s.ecb.ESRAddress = &SpxPeer::Arrived;
            SPXListenForSequencedPacket(st_.task, &s.ecb);
        }
    }
    ~SpxPeer() { IPXCloseSocket(st_.task, socket_); }
    SpxPeer(const SpxPeer&) = delete;
    SpxPeer& operator=(const SpxPeer&) = delete;

    // Sends one message (false while the previous one is still under way).
    bool Send(const std::vector<BYTE>& data, BYTE dataStream = 0)
    {
        // One message at a time: the header, data and ECB of the previous one are still in use
        // until it completes.
        if (send_.ecb.inUseFlag || !connected) {
            return false;
        }
        std::memset(send_.header, 0, 42);
        send_.header[31] = dataStream;
        // Keeps its own copy, so a caller may pass a temporary.
        send_.data = data;
        send_.ecb = MakeEcb(socket_, send_.header, 42, send_.data.data(), static_cast<WORD>(send_.data.size()));
        SPXSendSequencedPacket(st_.task, connection, &send_.ecb);
        return true;
    }
    // Also true before the first message, as the ECB starts out zeroed. The echo loop in ipx_peer
    // relies on that.
    bool SendDone() const { return !send_.ecb.inUseFlag; }
    BYTE SendCode() const { return send_.ecb.completionCode; }
    void Terminate()
    {
        // A terminate has its own slot, so it can be posted while a message is still under way.
        term_.ecb = MakeEcb(socket_, term_.header, 42, nullptr, 0);
        SPXTerminateConnection(st_.task, connection, &term_.ecb);
    }
    bool TerminateDone() const { return !term_.ecb.inUseFlag; }
    BYTE TerminateCode() const { return term_.ecb.completionCode; }

    bool connected = false;
    bool terminated = false; // the peer's terminate arrived
    WORD connection = 0;
    BYTE connectCode = 0xFF;
    std::vector<std::vector<BYTE>> messages;
    // Includes the number of the terminate packet, so this can be one longer than messages.
    std::vector<WORD> sequences;
    std::vector<BYTE> failures; // completion codes of receive ECBs that failed

private:
    struct Slot {
        ECB ecb;
        SpxPeer* owner = nullptr;
        BYTE header[42] = {};
        BYTE data[534] = {};
    };
    static void Connected(ECB* ecb)
    {
        Slot* s = reinterpret_cast<Slot*>(ecb);
        s->owner->connectCode = ecb->completionCode;
        if (ecb->completionCode == 0) {
            // For a completed connection listen the interface leaves the connection number in the
            // first two bytes of the workspace.
            std::memcpy(&s->owner->connection, ecb->IPXWorkspace, 2);
            s->owner->connected = true;
        }
    }
    static void Arrived(ECB* ecb)
    {
        Slot* s = reinterpret_cast<Slot*>(ecb);
        SpxPeer* p = s->owner;
        // A failed receive is noted and the buffer is not posted again, so a broken connection
        // does not go round in circles.
        if (ecb->completionCode != 0) {
            p->failures.push_back(ecb->completionCode);
            return;
        }
        WORD len = static_cast<WORD>((s->header[2] << 8) | s->header[3]);
        p->sequences.push_back(static_cast<WORD>((s->header[36] << 8) | s->header[37]));
        // A terminate is told apart by its data stream type. It ends the connection and is not
        // stored as a message.
        if (s->header[31] == SPX_DS_TERMINATE) {
            p->terminated = true;
            p->connected = false;
        } else {
            p->messages.emplace_back(s->data, s->data + (len - 42));
        }
        SPXListenForSequencedPacket(p->st_.task, ecb);
    }
    struct SendSlot {
        ECB ecb{};
        BYTE header[42] = {};
        std::vector<BYTE> data;
    };
    Station& st_;
    WORD socket_ = 0;
    Slot connect_;
    std::vector<Slot> slots_;
    SendSlot send_;
    SendSlot term_;
};

} // namespace ipxtest
