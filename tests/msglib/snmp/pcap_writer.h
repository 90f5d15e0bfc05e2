// A small pcap writer for the tshark checks: each packet is an Ethernet II frame of type
// 0x8137 holding a 30-byte IPX header (checksum 0xFFFF, packet type 4) and the payload.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "msglib/mltypes.h"

namespace snmptest {

class PcapWriter {
public:
    explicit PcapWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb"))
    {
        // Global header: magic, version 2.4, zone 0, accuracy 0, snap length, Ethernet.
        Put32(0xA1B2C3D4);
        Put16(2);
        Put16(4);
        Put32(0);
        Put32(0);
        Put32(65535);
        Put32(1);
    }
    ~PcapWriter()
    {
        if (file_) {
            std::fclose(file_);
        }
    }
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    bool ok() const { return file_ != nullptr; }

    // One IPX datagram from socket 0x4002 (a dynamic socket; 0x4001 would be dissected as
    // NetWare messages) to destinationSocket.
    void Add(const std::vector<u8>& payload, u16 destinationSocket = 0x900F)
    {
        std::vector<u8> f;
        const u8 dst[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
        const u8 src[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
        f.insert(f.end(), dst, dst + 6);
        f.insert(f.end(), src, src + 6);
        f.push_back(0x81);
        f.push_back(0x37);
        const u16 ipxLength = static_cast<u16>(30 + payload.size());
        const u8 ipx[30] = {
            0xFF, 0xFF,                                     // checksum
            static_cast<u8>(ipxLength >> 8), static_cast<u8>(ipxLength),
            0x00,                                           // transport control
            0x04,                                           // packet type
            0x00, 0x00, 0x00, 0x01,                         // destination network
            0x02, 0x00, 0x00, 0x00, 0x00, 0x02,             // destination node
            static_cast<u8>(destinationSocket >> 8), static_cast<u8>(destinationSocket),
            0x00, 0x00, 0x00, 0x01,                         // source network
            0x02, 0x00, 0x00, 0x00, 0x00, 0x01,             // source node
            0x40, 0x02,                                     // source socket
        };
        f.insert(f.end(), ipx, ipx + 30);
        f.insert(f.end(), payload.begin(), payload.end());
        Put32(seconds_++);
        Put32(0);
        Put32(static_cast<u32>(f.size()));
        Put32(static_cast<u32>(f.size()));
        std::fwrite(f.data(), 1, f.size(), file_);
    }

private:
    void Put16(u16 v) { std::fwrite(&v, 2, 1, file_); }
    void Put32(u32 v) { std::fwrite(&v, 4, 1, file_); }
    std::FILE* file_;
    u32 seconds_ = 1700000000;
};

} // namespace snmptest
