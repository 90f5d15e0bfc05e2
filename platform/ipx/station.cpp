// The driver's start and stop: the stations' settings (from the environment or set by a test),
// SPXInitialize, which makes a station with its UDP sockets, and IPXSPXDeinit, which ends one.
#include "platform/ipx/internal.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win/waitsources.h"

namespace ktw::ipx::internal {

// Moves stations into and out of the one Interface that G() hands out. SPXInitialize settles the
// settings, opens the UDP sockets, works out the station's address and only then stores the
// station in the map under a new id, so a failed start leaves no entry behind. IPXSPXDeinit takes
// the id, finishes what the station still holds, closes its descriptors and erases the entry.
// Settings given through SetStationSettings affect only stations started afterwards.
Interface& G()
{
    static Interface g;
    return g;
}

// The map owns the station, so the pointer is good only until IPXSPXDeinit erases the entry. Code
// that runs service routines must look the id up again, as ReadSocket does.
Station* FindStation(DWORD taskId)
{
    auto it = G().stations.find(taskId);
    return it == G().stations.end() ? nullptr : it->second.get();
}

} // namespace ktw::ipx::internal

using namespace ktw::ipx::internal;

namespace ktw::ipx {

namespace {

// Reads a number setting; a bad value is reported and the default kept.
template <class T>
void NumberSetting(const char* name, int base, unsigned long max, T* out)
{
    const char* v = std::getenv(name);
    if (!v || !*v) {
        return;
    }
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good value.
    errno = 0;
    unsigned long n = std::strtoul(v, &end, base);
    // strtoul accepts a minus sign and wraps the result: with a 64-bit unsigned long,
    // "-18446744073709551615" would come out as 1. The sign is therefore tested by itself.
    if (errno || *end || n > max || v[0] == '-') {
        std::fprintf(stderr, "ipx: ignoring %s=\"%s\" (not a number up to %lu)\n", name, v, max);
        return;
    }
    *out = static_cast<T>(n);
}

} // namespace

Settings Settings::FromEnvironment()
{
    Settings s;
    NumberSetting("KTW_IPX_NETWORK", 16, 0xFFFFFFFFul, &s.network);
    if (const char* v = std::getenv("KTW_IPX_ADDRESS"); v && *v) {
        s.address = v;
    }
    NumberSetting("KTW_IPX_PORT", 10, 65535, &s.port);
    NumberSetting("KTW_IPX_SEGMENT_PORT", 10, 65535, &s.segmentPort);
    if (const char* v = std::getenv("KTW_IPX_BROADCAST"); v && *v) {
        s.broadcast = v;
    }
    if (const char* v = std::getenv("KTW_IPX_PEERS"); v && *v) {
        std::string all = v;
        std::size_t i = 0;
        // A run of separators makes empty pieces, which are skipped. For "p, q": i=0 finds j=1 and
        // stores "p"; i=2 is the space, so j equals i; i=3 stores "q".
        while (i < all.size()) {
            std::size_t j = all.find_first_of(", \t", i);
            if (j == std::string::npos) {
                j = all.size();
            }
            if (j > i) {
                s.peers.push_back(all.substr(i, j - i));
            }
            i = j + 1;
        }
    }
    if (const char* v = std::getenv("KTW_IPX_CAPTURE"); v) {
        s.capture = v;
    }
    return s;
}

void SetStationSettings(const Settings* settings)
{
    G().haveSettings = settings != nullptr;
    if (settings) {
        G().nextSettings = *settings;
    }
}

} // namespace ktw::ipx

int SPXInitialize(DWORD* taskId, WORD, WORD, BYTE* majorRevision, BYTE* minorRevision, WORD* maxConnections,
                  WORD* availableConnections)
{
    if (majorRevision) {
        *majorRevision = 1;
    }
    if (minorRevision) {
        *minorRevision = 0;
    }
    if (maxConnections) {
        *maxConnections = 100;
    }
    if (availableConnections) {
        *availableConnections = 100;
    }
    if (!taskId) {
        return 0xF0;
    }
    // Starting with a live id is harmless and makes no second station. An id that is no longer
    // known falls through and is overwritten with a new one.
    if (*taskId && FindStation(*taskId)) {
        return SPX_INSTALLED;
    }
    auto st = std::make_unique<Station>();
    st->settings = G().haveSettings ? G().nextSettings : Settings::FromEnvironment();
    sockaddr_in bound{};
    // bound receives the address the system really gave, so with port 0 the node made from it
    // below still carries the actual port.
    st->unicastFd = OpenUdp(st->settings.address, st->settings.port, false, &bound);
    if (st->unicastFd < 0) {
        std::fprintf(stderr, "ipx: cannot bind %s:%u: %s\n", st->settings.address.c_str(), st->settings.port,
                     std::strerror(errno));
        return 0xF0;
    }
    if (st->settings.segmentPort) {
        st->segmentFd = OpenUdp("0.0.0.0", st->settings.segmentPort, true, nullptr);
        // Not fatal: broadcasts are sent through unicastFd, so the station can still send to the
        // segment.
        if (st->segmentFd < 0) {
            std::fprintf(stderr, "ipx: cannot bind the segment port %u: %s\n", st->settings.segmentPort,
                         std::strerror(errno));
        }
        st->broadcastAddr.sin_family = AF_INET;
        st->broadcastAddr.sin_port = htons(st->settings.segmentPort);
        if (inet_pton(AF_INET, st->settings.broadcast.c_str(), &st->broadcastAddr.sin_addr) != 1) {
            std::fprintf(stderr, "ipx: bad broadcast address %s\n", st->settings.broadcast.c_str());
            // Wire tests this port before it sends to the segment, so zero turns those sends off;
            // the peers still get broadcasts.
            st->settings.segmentPort = 0;
        }
    }
    for (const auto& p : st->settings.peers) {
        sockaddr_in a{};
        if (ParseHostPort(p, &a)) {
            st->peers.push_back(a);
        } else {
            std::fprintf(stderr, "ipx: ignoring peer \"%s\" (not a.b.c.d:port)\n", p.c_str());
        }
    }
    // Highest byte first whatever the host's order: 0x01020304 becomes 01 02 03 04, the form
    // Arrived compares with packet bytes.
    BYTE net[4] = {static_cast<BYTE>(st->settings.network >> 24), static_cast<BYTE>(st->settings.network >> 16),
                   static_cast<BYTE>(st->settings.network >> 8), static_cast<BYTE>(st->settings.network)};
    std::memcpy(st->network, net, 4);
    NodeFromAddr(bound, st->node);
    CaptureOpen(*st);
    st->taskId = G().nextTask++;
    *taskId = st->taskId;
    G().stations[st->taskId] = std::move(st);
    RegisterWait();
    return SPX_INSTALLED;
}

int IPXSPXDeinit(DWORD taskId)
{
    Station* st = FindStation(taskId);
    if (!st) {
        return 0xFF;
    }
    // CloseSocket has to take the entry out of the map, or this loop would not end; begin() is
    // read afresh each time for that reason.
    while (!st->sockets.empty()) {
        CloseSocket(*st, st->sockets.begin()->first);
    }
    while (!st->deferred.empty()) {
        CompleteQuiet(st->deferred.front().first, IPX_CANCELLED);
        st->deferred.pop_front();
    }
    if (st->unicastFd >= 0) {
        close(st->unicastFd);
    }
    if (st->segmentFd >= 0) {
        close(st->segmentFd);
    }
    if (st->capture) {
        std::fclose(st->capture);
    }
    G().stations.erase(taskId);
    // The wait source serves all stations, so it goes only with the last one. Zero marks it as not
    // registered.
    if (G().stations.empty() && G().waitSource) {
        ktw::RemoveWaitSource(G().waitSource);
        G().waitSource = 0;
    }
    return 0;
}
