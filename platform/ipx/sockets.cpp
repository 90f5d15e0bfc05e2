// The socket table of a station: opening and closing sockets (a close ends what is posted on
// them), the local target and the station's own address.
#include "platform/ipx/internal.h"

#include <arpa/inet.h>

#include <algorithm>

namespace ktw::ipx::internal {

// Removes an ECB from wherever the station holds it; true when found.
bool Unpost(Station& st, ECB* ecb)
{
    // Only unlinks the ECB; its in-use flag and completion code stay as they are. The search ends
    // at the first match, going through deferred completions first and then the three listen
    // queues of each socket.
    for (auto it = st.deferred.begin(); it != st.deferred.end(); ++it) {
        if (it->first == ecb) {
            st.deferred.erase(it);
            return true;
        }
    }
    for (auto& [num, sock] : st.sockets) {
        for (auto* q : {&sock.ipxListen, &sock.spxListen}) {
            auto it = std::find(q->begin(), q->end(), ecb);
            if (it != q->end()) {
                q->erase(it);
                return true;
            }
        }
        for (auto it = sock.connectListen.begin(); it != sock.connectListen.end(); ++it) {
            if (it->ecb == ecb) {
                sock.connectListen.erase(it);
                return true;
            }
        }
    }
    return false;
}

void CloseSocket(Station& st, WORD socket)
{
    auto it = st.sockets.find(socket);
    if (it == st.sockets.end()) {
        return;
    }
    // The matches are collected first because DropConnection removes the connection from the list
    // this loop walks.
    std::vector<Connection*> conns;
    for (auto& c : G().connections) {
        if (c->station == &st && c->socket == socket) {
            conns.push_back(c.get());
        }
    }
    for (Connection* c : conns) {
        // reportLoss is false, so no receive listen is taken here; those still queued on the
        // socket are completed by the loops below with the same code.
        DropConnection(c, IPX_CANCELLED, false, true);
    }
    Socket& s = it->second;
    for (ECB* e : s.ipxListen) {
        CompleteQuiet(e, IPX_CANCELLED);
    }
    for (ECB* e : s.spxListen) {
        CompleteQuiet(e, IPX_CANCELLED);
    }
    for (auto& cl : s.connectListen) {
        CompleteQuiet(cl.ecb, IPX_CANCELLED);
    }
    // Deferred completions are kept per station, not per socket, so the ECB's own socket number
    // selects them. The iterator moves on by itself only when the entry stays, since erase already
    // returns the next one.
    for (auto d = st.deferred.begin(); d != st.deferred.end();) {
        if (d->first->socketNumber == socket) {
            CompleteQuiet(d->first, IPX_CANCELLED);
            d = st.deferred.erase(d);
        } else {
            ++d;
        }
    }
    // The entry goes last: s refers into it, and the loops above still read its queues.
    st.sockets.erase(it);
}

} // namespace ktw::ipx::internal

using namespace ktw::ipx::internal;

int IPXOpenSocket(DWORD taskId, WORD* socket, BYTE)
{
    Station* st = FindStation(taskId);
    if (!st || !socket) {
        return IPX_SOCKET_TABLE_FULL;
    }
    BYTE forced;
    // A forced 0 or 0xFF does not return here; the call goes on to the real open and gives its
    // result.
    if (TakeForced(Op::OpenSocket, taskId, &forced) && forced != 0 && forced != IPX_SOCKET_ALREADY_OPEN) {
        return forced;
    }
    if (*socket == 0) {
        // 0x4000 tries are slightly more than the 0x3FF8 numbers from 0x4008 to 0x7FFF, so each
        // one is tested before the table counts as full. The cursor survives between calls, so a
        // number just closed is not handed out again until the others have had their turn.
        for (int tries = 0; tries < 0x4000; ++tries) {
            WORD s = st->nextDynamic;
            st->nextDynamic = static_cast<WORD>(s == 0x7FFF ? kFirstDynamic : s + 1);
            WORD net = htons(s);
            if (!st->sockets.count(net)) {
                // Indexing the map creates the empty entry, and the presence of that entry is what
                // makes the socket open.
                st->sockets[net];
                *socket = net;
                return 0;
            }
        }
        return IPX_SOCKET_TABLE_FULL;
    }
    if (st->sockets.count(*socket)) {
        return IPX_SOCKET_ALREADY_OPEN;
    }
    st->sockets[*socket];
    return 0;
}

void IPXCloseSocket(DWORD taskId, WORD socket)
{
    if (Station* st = FindStation(taskId)) {
        CloseSocket(*st, socket);
    }
}

int IPXGetLocalTarget(DWORD taskId, const BYTE* destination, BYTE* immediateAddress, int* transportTime)
{
    Station* st = FindStation(taskId);
    BYTE forced;
    if (!st || !destination || !immediateAddress) {
        return IPX_NO_PATH;
    }
    if (TakeForced(Op::LocalTarget, taskId, &forced) && forced != 0) {
        return forced;
    }
    // One flat tunnel: every node is reached directly, one tick away.
    std::memcpy(immediateAddress, destination + 4, 6);
    if (transportTime) {
        *transportTime = 1;
    }
    return 0;
}

void IPXGetInternetworkAddress(DWORD taskId, BYTE* address)
{
    Station* st = FindStation(taskId);
    if (!address) {
        return;
    }
    if (!st) {
        // An unknown station yields ten zero octets (network 4, node 6), so the caller's buffer is
        // filled in either case.
        std::memset(address, 0, 10);
        return;
    }
    std::memcpy(address, st->network, 4);
    std::memcpy(address + 4, st->node, 6);
}
