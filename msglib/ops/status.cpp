// Device status block, port status and port reset (atoms 6, 13, 35): rows over the engine's
// header walk.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers.h"

namespace {

u32 g_adminDigestStatus = 0;
u32 g_portTableStatus = 0;
u32 g_portStatusStatus = 0;
u32 AdminDigestCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_adminDigestStatus = s, 0; }
u32 PortTableCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_portTableStatus = s, 0; }
u32 PortStatusCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_portStatusStatus = s, 0; }

constexpr u16 kName = offsetof(DeviceStatusBlock, name);
constexpr u16 kDigest = offsetof(DeviceStatusBlock, digest);
constexpr u16 kImage = offsetof(DeviceStatusBlock, imageVersion);
constexpr u16 kRom = offsetof(DeviceStatusBlock, romVersion);
constexpr u16 kHardware = offsetof(DeviceStatusBlock, hardwareVersion);
constexpr u16 kTime = offsetof(DeviceStatusBlock, deviceTime);
constexpr u16 kGmt = offsetof(DeviceStatusBlock, gmtOffset);
constexpr u16 kProtocols = offsetof(DeviceStatusBlock, protocolFlags);
constexpr u16 kFunctions = offsetof(DeviceStatusBlock, functionFlags);
constexpr u16 kUpTime = offsetof(DeviceStatusBlock, upTime);
constexpr u16 kFree = offsetof(DeviceStatusBlock, freeMemory);
constexpr u16 kTotal = offsetof(DeviceStatusBlock, totalMemory);
constexpr u16 kCount = offsetof(DeviceStatusBlock, portCount);
constexpr u16 kPorts = offsetof(DeviceStatusBlock, ports);
constexpr u16 kPortName = offsetof(PortStatusRecord, portName);
constexpr u16 kUser = offsetof(PortStatusRecord, userName);
constexpr u16 kState = offsetof(PortStatusRecord, state);
constexpr u16 kRow = sizeof(PortStatusRecord);

// --- atom 6 and atom 13: first generation ---------------------------------------------------

const MLItem kDigestHeader[] = {{MLEnt({1, 5, 3, 0}), {offsetof(AdminDigestRecord, digest), 28, MLC_TEXT, 0}, 0}};
const MLRequestRow kDigestRequests[] = {{SNMP_PDU_GET, kDigestHeader, 1, 0, nullptr, 0, 0, 0}};
const MLRequestRow* const kDigestVariants[] = {kDigestRequests};

// Port columns of the first generation, each with its own instance.
const MLItem kOldPortColumns[] = {
    {MLEnt({2, 2, 1, 1, 1, 1}), {kPortName, 48, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 4}), {kState, 4, MLC_U32, 0}, 1},
    {MLEnt({2, 2, 1, 1, 1, 5}), {kUser, 33, MLC_TEXT, 0}, 2},
};
const MLWalkRow kDigestWalk[] = {{kOldPortColumns, 3, offsetof(AdminDigestRecord, ports), kRow, ML_STATUS_PORTS,
                                   offsetof(AdminDigestRecord, portCount), 0xFFFF, 0, nullptr}};

const MLItem kTableHeader[] = {
    {MLEnt({1, 5, 3, 0}), {kDigest, 28, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 2, 0}), {kName, 48, MLC_TEXT, 0}, 0},
    {MLEnt({1, 3, 2, 1, 0}), {kImage, 4, MLC_VERSION, ML_VER_OLD_TABLE}, 0},
    {MLEnt({1, 3, 2, 2, 0}), {kRom, 4, MLC_VERSION, ML_VER_OLD_TABLE}, 0},
    {MLEnt({1, 3, 2, 3, 0}), {kHardware, 4, MLC_VERSION, ML_VER_OLD_TABLE}, 0},
    {MLEnt({1, 3, 4, 1, 0}), {kTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 4, 2, 0}), {kGmt, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 5, 0}), {kProtocols, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 6, 0}), {kFunctions, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 7, 0}), {kUpTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 3, 2, 0}), {kFree, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 3, 1, 0}), {kTotal, 4, MLC_U32, 0}, 0},
};
const MLRequestRow kTableRequests[] = {{SNMP_PDU_GET, kTableHeader, 12, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0}};
const MLRequestRow* const kTableVariants[] = {kTableRequests};
const MLWalkRow kTableWalk[] = {
    {kOldPortColumns, 3, kPorts, kRow, ML_STATUS_PORTS, kCount, 0xFFFF, 0, nullptr}};

// Atoms 6 and 13 put the operating mode into their record before anything else.
u32 ReadModeInto(const MLGetArgs& a, u8* at)
{
    u32 mode = 0;
    u32 r = MLReadOpMode(a.community, a.address, a.timeOut, 0, a.cancelCheck, &mode);
    std::memcpy(at, &mode, 4);
    return r;
}
u32 PrepareDigest(ML_TASK*, const MLGetArgs* a, u8* record)
{
    return ReadModeInto(*a, record + offsetof(AdminDigestRecord, mode));
}
u32 PrepareTable(ML_TASK*, const MLGetArgs* a, u8* record)
{
    return ReadModeInto(*a, record + offsetof(DeviceStatusBlock, mode));
}

const MLAtomRow kDigestRow = {ATOM_ADMIN_DIGEST, ML_FORM_REQUESTS, &g_adminDigestStatus, AdminDigestCompletion,
                                sizeof(AdminDigestRecord), ML_CLEAR_NONE, nullptr, kDigestVariants, kDigestWalk, 1,
                                PrepareDigest, nullptr, 0};
const MLAtomRow kTableRow = {ATOM_PORT_TABLE, ML_FORM_REQUESTS, &g_portTableStatus, PortTableCompletion,
                               sizeof(DeviceStatusBlock), ML_CLEAR_NONE, nullptr, kTableVariants, kTableWalk, 1,
                               PrepareTable, nullptr, 0};

// --- atom 35: second generation and PLUS ------------------------------------------------------

const MLItem kStatusHeader[] = {
    {MLEnt({1, 11, 11, 0}), {kName, 48, MLC_TEXT_SET, 0}, 0},
    {MLEnt({1, 7, 1, 0}), {kImage, 4, MLC_VERSION, ML_VER_OCTETS}, 0},
    {MLEnt({1, 7, 2, 0}), {kRom, 4, MLC_VERSION, ML_VER_OCTETS}, 0},
    {MLEnt({1, 7, 3, 0}), {kHardware, 4, MLC_HW_NUMBER, 0}, 0},
    {MLEnt({1, 9, 3, 0}), {kTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 9, 2, 0}), {kGmt, 4, MLC_U32, 0}, 0},
    {MLMib2({1, 3, 0}), {kUpTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 8, 2, 0}), {kFree, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 8, 1, 0}), {kTotal, 4, MLC_U32, 0}, 0},
};
const MLRequestRow kStatusRequests[] = {{SNMP_PDU_GET, kStatusHeader, 9, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0}};
const MLRequestRow* const kStatusVariants[] = {kStatusRequests};

const MLItem kProtocolColumns[] = {
    {MLEnt({1, 10, 1, 1, 1}), {0, 0, MLC_NONE, 0}, 0},
    {MLEnt({1, 10, 1, 1, 2}), {0, 0, MLC_NONE, 0}, ML_COL_NO_CHECK},
    {MLEnt({1, 10, 1, 1, 3}), {0, 0, MLC_NONE, 0}, ML_COL_NO_CHECK},
    {MLEnt({1, 10, 1, 1, 4}), {0, 0, MLC_NONE, 0}, ML_COL_NO_CHECK},
};
const MLItem kPortColumns[] = {
    {MLEnt({1, 12, 1, 1, 2}), {kPortName, 48, MLC_TEXT, 0}, 1},
    {MLEnt({1, 12, 1, 1, 3}), {kState, 4, MLC_U32, 0}, 1 | ML_COL_NO_CHECK},
    {MLEnt({1, 14, 1, 1, 2}), {kUser, 33, MLC_TEXT, 0}, 2 | ML_COL_OPTIONAL | ML_COL_ROW_BY_INSTANCE},
};

// A protocol row: services other than 1 set function flags, and then the protocol its flags.
u32 ProtocolRow(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    static const u32 kFunction[3] = {0x1, 0x8, 0x10};
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    u32 protocol = SnmpVarBindInteger(vb);
    u32 functions = 0;
    vb = vb->next;
    for (int i = 0; i < 3 && vb; ++i, vb = vb->next) {
        if (SnmpVarBindInteger(vb) != 1) {
            functions |= kFunction[i];
        }
    }
    if (functions) {
        auto* block = reinterpret_cast<DeviceStatusBlock*>(record);
        block->functionFlags |= functions;
        block->protocolFlags |= protocol == 2 ? 0x2u : protocol == 3 ? 0x4u : protocol == 4 ? 0x18u : 0u;
    }
    return ML_MORE_DATA;
}

const MLWalkRow kStatusWalks[] = {
    {kProtocolColumns, 4, 0, 0, 0, ML_NO_COUNT, 0xFFFF, ML_WALK_QUIET, ProtocolRow},
    {kPortColumns, 3, kPorts, kRow, ML_STATUS_PORTS, kCount, 0xFFFF, 0, nullptr},
};

// Atom 35 reads no mode: a running second-generation router.
u32 PrepareStatus(ML_TASK*, const MLGetArgs*, u8* record)
{
    auto* b = reinterpret_cast<DeviceStatusBlock*>(record);
    b->mode = ML_MODE_RUNNING_NEW;
    b->digest[0] = 0;
    b->protocolFlags = 0;
    b->functionFlags = 0;
    for (PortStatusRecord& p : b->ports) {
        p.userName[0] = 0;
    }
    return 0;
}

const MLAtomRow kStatusRow = {ATOM_PORT_STATUS, ML_FORM_REQUESTS, &g_portStatusStatus, PortStatusCompletion,
                                sizeof(DeviceStatusBlock), ML_CLEAR_NONE, nullptr, kStatusVariants, kStatusWalks, 2,
                                PrepareStatus, nullptr, 0};

// --- port resets: one INTEGER at the port's instance -------------------------------------------

const MLItem kResetOld[] = {{MLEnt({2, 2, 1, 1, 1, 4}), {kPorts + kState, 4, MLC_SET_INTEGER, 0}, 0}};
const MLItem kResetNew[] = {{MLEnt({1, 12, 1, 1, 3}), {kPorts + kState, 4, MLC_SET_INTEGER, 0}, 0}};
const MLRequestRow kResetOldRequest = {SNMP_PDU_SET, kResetOld, 1, 0, nullptr, 0, 0, 0};
const MLRequestRow kResetNewRequest = {SNMP_PDU_SET, kResetNew, 1, 0, nullptr, 0, 0, 0};

u32 Reset(const MLSetArgs& a, const MLRequestRow& q)
{
    if (!a.secondBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    const auto* block = static_cast<const DeviceStatusBlock*>(a.secondBuffer);
    u16 port = static_cast<u8>(block->portCount);
    return MLOpsSetRequest(a, q, static_cast<const u8*>(a.secondBuffer), &port);
}

} // namespace

u32 MLGetAdminDigest(const MLGetArgs& a) { return MLRunHeaderWalk(a, MLGetAdminDigest, kDigestRow); }
u32 MLGetPortTable(const MLGetArgs& a) { return MLRunHeaderWalk(a, MLGetPortTable, kTableRow); }
u32 MLGetPortStatus(const MLGetArgs& a) { return MLRunHeaderWalk(a, MLGetPortStatus, kStatusRow); }
u32 MLSetPortTable(const MLSetArgs& a) { return Reset(a, kResetOldRequest); }
u32 MLResetPort(const MLSetArgs& a) { return Reset(a, kResetNewRequest); }

// It would change nothing on the device: refused rather than reported as done.
u32 MLSetAdminDigest(const MLSetArgs&) { return ML_ERR_ILLEGAL_CALL; }

void MLInstallStatusHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_ADMIN_DIGEST, MLGetAdminDigest);
    install.set(ATOM_ADMIN_DIGEST, MLSetAdminDigest);
    install.get(ML_REQ_GET, ATOM_PORT_TABLE, MLGetPortTable);
    install.set(ATOM_PORT_TABLE, MLSetPortTable);
    install.get(ML_REQ_GET, ATOM_PORT_STATUS, MLGetPortStatus);
    install.set(ATOM_PORT_STATUS, MLResetPort);
}
