/*
 * Turns the raw bytes of a SAP entry into host-order values and derives class code, family, medium
 * and type bits from its server type and socket. Constructors and setters change the entry first
 * and then run Derive, so the derived fields follow the bytes. Replace is the exception for the
 * class code, which it carries over. Status is worked out on demand from hops and socket.
 */
#include "devicelist/element.h"

#include <cstdio>

#include "devicelist/byteorder.h"

namespace {

struct TypeDerivation {
    std::uint16_t type;
    std::uint16_t family;
    std::uint16_t medium;
    std::uint16_t makerFamily;
    std::uint32_t bitsSecondGeneration;
    std::uint32_t bitsOther;
};

// Type 0x0752 on socket 0x4001 gives family 8, medium 1, maker family 16 and bits 0x800; on socket
// 0x4000 the bits are 0. A type not listed gets zero throughout.
constexpr TypeDerivation kDerivations[] = {
    {0x0751, 16, 2, 16, 0x400, 0}, {0x0752, 8, 1, 16, 0x800, 0}, {0x056A, 2, 1, 8, 0x80, 0},
    {0x056B, 4, 2, 8, 0x40, 0},    {0x056C, 8, 1, 0, 0, 0},      {0x056D, 16, 2, 0, 0, 0},
    {0x01CB, 1, 1, 0, 0, 1},       {0x01CC, 2, 1, 0, 0, 2},      {0x01CD, 4, 2, 0, 0, 4},
};

} // namespace

bool IsSecondGenerationSocket(std::uint16_t s) { return s == 0x829E || (s >= 0x4001 && s <= 0x7FFE); }
bool IsFirstGenerationOrBootSocket(std::uint16_t s) { return s == 0x4000 || s == 0x829D; }

DeviceElement::DeviceElement(const SapEntry& e) : entry(e)
{
    // A name that fills all 48 bytes has no terminator, and reading it as a string would run on
    // into the network number.
    entry.serverName[47] = 0;
    Derive();
}

DeviceElement::DeviceElement(std::uint16_t type, const char* name, const std::uint8_t* network,
                             const std::uint8_t* node, std::uint16_t socket, std::uint16_t hops,
                             std::uint16_t cls, CKorvaDevice* dev, std::uint16_t row)
{
    PutNetWord(entry.serverType, type);
    std::snprintf(entry.serverName, sizeof entry.serverName, "%s", name ? name : "");
    if (network)
        std::memcpy(entry.network, network, 4);
    if (node)
        std::memcpy(entry.node, node, 6);
    PutNetWord(entry.socket, socket);
    PutNetWord(entry.hops, hops);
    Derive();
    // Set after Derive, which would otherwise overwrite the class passed in.
    classCode = cls;
    device = dev;
    hasRow = row;
}

DeviceElement::~DeviceElement()
{
    // The device is only reported, not deleted; whoever destroys an element should detach its
    // device first.
    if (device)
        std::fprintf(stderr, "destroying a device element; active pointer = %p\n", static_cast<void*>(device));
}

void DeviceElement::Derive()
{
    std::uint16_t type = Type();
    std::uint16_t socket = Socket();
    // The type is tested first, so 0x01CB gives class 5 even on a second-generation socket.
    classCode = type == 0x01CB ? 5 : IsSecondGenerationSocket(socket) ? 6 : 4;
    family = medium = makerFamily = 0;
    typeBits = 0;
    for (const TypeDerivation& d : kDerivations) {
        if (d.type != type)
            continue;
        family = d.family;
        medium = d.medium;
        makerFamily = d.makerFamily;
        typeBits = IsSecondGenerationSocket(socket) ? d.bitsSecondGeneration : d.bitsOther;
    }
}

void DeviceElement::Replace(const SapEntry& e)
{
    entry = e;
    entry.serverName[47] = 0;
    // Derive computes a new class from the new socket, so the old one is saved here and put back.
    std::uint16_t cls = classCode;
    Derive();
    classCode = cls;
}

std::uint16_t DeviceElement::Type() const { return NetWord(entry.serverType); }
std::uint16_t DeviceElement::Socket() const { return NetWord(entry.socket); }
std::uint16_t DeviceElement::Hops() const { return NetWord(entry.hops); }
std::uint32_t DeviceElement::Network() const { return NetLong(entry.network); }

void DeviceElement::SetType(std::uint16_t type)
{
    PutNetWord(entry.serverType, type);
    Derive();
}
void DeviceElement::SetSocket(std::uint16_t socket)
{
    PutNetWord(entry.socket, socket);
    Derive();
}
void DeviceElement::SetHops(std::uint16_t hops)
{
    PutNetWord(entry.hops, hops);
    Derive();
}

std::uint16_t DeviceElementStatus(const DeviceElement& e)
{
    // Sixteen hops means unreachable in SAP, and this outweighs the socket: a device on 0x829E
    // with 16 hops is down, not downloading.
    if (e.Hops() >= 16)
        return DEVICE_DOWN;
    std::uint16_t s = e.Socket();
    return s == 0x829D || s == 0x829E ? DEVICE_DOWNLOAD : DEVICE_UP;
}

bool DeviceElementIsKnownFamily(const DeviceElement& e) { return e.makerFamily != 0; }
