// The capture: every datagram a station sends or reads, written to a pcapng file.
#include "platform/ipx/internal.h"

#include <sys/time.h>

namespace ktw::ipx::internal {

// The capture is pcapng (one Ethernet interface, an enhanced packet block per datagram), so a
// datagram the station discarded carries a comment that says so.
void CaptureBlock(std::FILE* f, std::uint32_t type, const std::vector<BYTE>& body)
{
    const std::uint32_t total = static_cast<std::uint32_t>(12 + body.size());
    std::fwrite(&type, 4, 1, f);
    std::fwrite(&total, 4, 1, f);
    std::fwrite(body.data(), body.size(), 1, f);
    std::fwrite(&total, 4, 1, f);
}

template <class T> void Append(std::vector<BYTE>& v, T value)
{
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    v.insert(v.end(), b, b + sizeof value);
}

void AppendPadded(std::vector<BYTE>& v, const BYTE* data, std::size_t n)
{
    v.insert(v.end(), data, data + n);
    v.resize((v.size() + 3) & ~std::size_t{3});
}

void CaptureOpen(Station& st)
{
    if (st.settings.capture.empty()) {
        return;
    }
    st.capture = std::fopen(st.settings.capture.c_str(), "wb");
    if (!st.capture) {
        std::fprintf(stderr, "ipx: cannot write capture file %s\n", st.settings.capture.c_str());
        return;
    }
    std::vector<BYTE> section; // byte-order magic, version 1.0, section length unknown
    Append<std::uint32_t>(section, 0x1A2B3C4Du);
    Append<std::uint16_t>(section, 1);
    Append<std::uint16_t>(section, 0);
    Append<std::int64_t>(section, -1);
    CaptureBlock(st.capture, 0x0A0D0D0Au, section);
    std::vector<BYTE> interface; // Ethernet, snapshot length 65535, microsecond stamps
    Append<std::uint16_t>(interface, 1);
    Append<std::uint16_t>(interface, 0);
    Append<std::uint32_t>(interface, 65535);
    CaptureBlock(st.capture, 1, interface);
    std::fflush(st.capture);
}

// Writes one datagram as an Ethernet II frame; comment (or null) goes with it.
void CaptureWrite(Station& st, const BYTE* packet, std::size_t n, const char* comment)
{
    if (!st.capture || n < kIpxHeader) {
        return;
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const std::uint64_t us = static_cast<std::uint64_t>(tv.tv_sec) * 1000000u + static_cast<std::uint64_t>(tv.tv_usec);
    BYTE eth[14];
    std::memcpy(eth, packet + 10, 6);
    std::memcpy(eth + 6, packet + 22, 6);
    eth[6] &= 0xFE; // a source MAC is never a group address
    eth[12] = 0x81;
    eth[13] = 0x37;
    std::vector<BYTE> block;
    block.reserve(64 + n);
    Append<std::uint32_t>(block, 0); // interface
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(us >> 32));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(us));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(n + 14));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(n + 14));
    block.insert(block.end(), eth, eth + sizeof eth);
    AppendPadded(block, packet, n);
    if (comment) {
        const std::size_t length = std::strlen(comment);
        Append<std::uint16_t>(block, 1); // opt_comment
        Append<std::uint16_t>(block, static_cast<std::uint16_t>(length));
        AppendPadded(block, reinterpret_cast<const BYTE*>(comment), length);
        Append<std::uint32_t>(block, 0); // opt_endofopt
    }
    CaptureBlock(st.capture, 6, block);
    std::fflush(st.capture);
}

} // namespace ktw::ipx::internal
