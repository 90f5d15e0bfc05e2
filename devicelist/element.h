// One device heard through SAP: the 64-byte SAP entry as it travelled, and what the console
// derives from its server type and socket.
#pragma once
#include <cstdint>
#include <cstring>

#include "devices/core/korvadevice.h"

#pragma pack(push, 1)
struct SapEntry {
    std::uint8_t serverType[2];
    char serverName[48];
    std::uint8_t network[4];
    std::uint8_t node[6];
    std::uint8_t socket[2];
    std::uint8_t hops[2];
};
#pragma pack(pop)
static_assert(sizeof(SapEntry) == 64);

constexpr std::uint16_t SAP_SOCKET = 0x0452;
constexpr std::uint16_t RIP_SOCKET = 0x0453;
constexpr std::uint16_t RECEIVE_BUFFER_SIZE = 546;
constexpr std::uint32_t IPX_STATUS_TIMEOUT = 525;

// Element status as the list shows it.
enum : std::uint16_t { DEVICE_UP = 1, DEVICE_DOWN = 4, DEVICE_DOWNLOAD = 8 };

struct DeviceElement {
    SapEntry entry{};
    std::uint16_t classCode = 0;
    CKorvaDevice* device = nullptr;
    std::uint16_t stamp = 0;
    std::uint16_t hasRow = 0;
    DeviceElement* next = nullptr;
    std::uint16_t family = 0;
    std::uint16_t medium = 0;
    std::uint16_t makerFamily = 0;
    std::uint32_t typeBits = 0;

    explicit DeviceElement(const SapEntry& e);
    // Built from separate values; nothing in the console calls it.
    DeviceElement(std::uint16_t type, const char* name, const std::uint8_t* network, const std::uint8_t* node,
                  std::uint16_t socket, std::uint16_t hops, std::uint16_t classCode, CKorvaDevice* device,
                  std::uint16_t hasRow);
    ~DeviceElement();
    DeviceElement(const DeviceElement&) = delete;
    DeviceElement& operator=(const DeviceElement&) = delete;

    // Re-derives class, family, medium, maker family and type bits from the entry.
    void Derive();
    // The entry replaced; class, device, row flag and chain link kept.
    void Replace(const SapEntry& e);

    std::uint16_t Type() const;    // host order
    std::uint16_t Socket() const;  // host order
    std::uint16_t Hops() const;    // host order
    std::uint32_t Network() const; // host order
    const char* Name() const { return entry.serverName; }
    void SetType(std::uint16_t type);
    void SetSocket(std::uint16_t socket);
    void SetHops(std::uint16_t hops);
};

// The socket a second-generation router advertises: 0x829E or 0x4001-0x7FFE.
bool IsSecondGenerationSocket(std::uint16_t socket);
// Socket 0x4000 or 0x829D; nothing in the console calls it.
bool IsFirstGenerationOrBootSocket(std::uint16_t socket);
std::uint16_t DeviceElementStatus(const DeviceElement& e);
bool DeviceElementIsKnownFamily(const DeviceElement& e);
