// Operating mode (atom 0) and device command (atom 1): rows over the engine.
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers.h"

namespace {

// Reads and sets the operating mode and sends device commands, over a native packet, an SNMP
// request or a command record. MLOpModeVariant picks the way from the server type and the socket.
// A get then runs the matching request row, while a set first passes through PrepareSet, which
// reads the current mode before it settles on a row or sends the command itself. Atom rows must be
// registered by MLInstallModeHandlers, since the framework calls are given only the atom or the
// handler.
u32 g_opModeStatus = 0; // the get and the set share it: one mode exchange at a time
u32 OpModeCompletion(u32 status, IPX_REQUEST_BLOCK*)
{
    g_opModeStatus = status;
    return 0;
}

const u8 kReadMode[] = {36};
const u8 kSetMode1[] = {18};
const u8 kSetMode2[] = {28};
const u8 kSetMode4[] = {19};

const MLItem kModeIndex[] = {{{}, {0, 1, MLC_OPMODE_INDEX, 0}, 0}};
const MLItem kModeObject[] = {{MLEnt({1, 3, 1, 1, 0}), {0, 4, MLC_OPMODE_SNMP, 0}, 0}};
const MLItem kBapStatus[] = {{{}, {0, 1, MLC_BAP_STATUS, 0}, 0}};

const MLRequestRow kGetNative[] = {{ML_PDU_NATIVE, kModeIndex, 1, 0, kReadMode, 1, 1, 0}, ML_REQUESTS_END};
const MLRequestRow kGetSnmp[] = {{SNMP_PDU_GET, kModeObject, 1, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
// The order is fixed by GetVariant: 0 is native, 1 is SNMP.
const MLRequestRow* const kGetVariants[] = {kGetNative, kGetSnmp};

// Only ML_OPMODE_SNMP reads over SNMP. A device whose mode is set by command, ML_OPMODE_COMMAND,
// is still read with the native packet.
u16 GetVariant(const ML_TASK* t)
{
    return MLOpModeVariant(t->address.serverType, t->deviceSocket) == ML_OPMODE_SNMP ? 1 : 0;
}

const MLAtomRow kGetRow = {ATOM_OPMODE, ML_FORM_REQUESTS, &g_opModeStatus, OpModeCompletion, 4, ML_CLEAR_RECORD,
                             GetVariant, kGetVariants, nullptr, 0, nullptr, nullptr, 0};

// The set: one row per code group; the native codes first, then the SNMP values.
//   group 0: modes 1, 16, 32   native 18   SNMP 1   command argument 3
//   group 1: modes 2, 8        native 28   SNMP 2   command argument 5
//   group 2: 4, 0x44           native 19   SNMP 3   command argument 2
const MLItem kSetValue[3][1] = {
    {{MLEnt({1, 3, 1, 1, 0}), {0, 4, MLC_SET_CONST, 1}, 0}},
    {{MLEnt({1, 3, 1, 1, 0}), {0, 4, MLC_SET_CONST, 2}, 0}},
    {{MLEnt({1, 3, 1, 1, 0}), {0, 4, MLC_SET_CONST, 3}, 0}},
};
const i32 kCommandArgument[3] = {3, 5, 2};
const MLRequestRow kSetNative1[] = {{ML_PDU_NATIVE, kBapStatus, 1, 0, kSetMode1, 1, 1, 0}, ML_REQUESTS_END};
const MLRequestRow kSetNative2[] = {{ML_PDU_NATIVE, kBapStatus, 1, 0, kSetMode2, 1, 1, 0}, ML_REQUESTS_END};
const MLRequestRow kSetNative4[] = {{ML_PDU_NATIVE, kBapStatus, 1, 0, kSetMode4, 1, 1, 0}, ML_REQUESTS_END};
const MLRequestRow kSetSnmp1[] = {{SNMP_PDU_SET, kSetValue[0], 1, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow kSetSnmp2[] = {{SNMP_PDU_SET, kSetValue[1], 1, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow kSetSnmp3[] = {{SNMP_PDU_SET, kSetValue[2], 1, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
// Indexed by code group, plus 3 for SNMP. Mode 8 is group 1, so it uses entry 1 natively and entry
// 4 over SNMP.
const MLRequestRow* const kSetVariants[] = {kSetNative1, kSetNative2, kSetNative4, kSetSnmp1, kSetSnmp2, kSetSnmp3};

// The default stands for 4 and 0x44. It can be this broad because MLSetOpMode refuses unlisted
// values before a set begins.
u16 CodeGroup(u32 mode)
{
    switch (mode & 0xFFFF) {
    case 1:
    case 16:
    case 32: return 0;
    case 2:
    case 8: return 1;
    default: return 2;
    }
}

// Reads the current mode, then picks the variant; the device-command variant runs here.
u32 PrepareSet(ML_TASK* t, const MLGetArgs*, u8* record)
{
    u32 wanted = 0;
    std::memcpy(&wanted, record, 4);
    // A copy, so that the device's own socket can be put in without changing the address the task
    // will send to.
    ML_ADDRESS device = t->address;
    device.socket = t->deviceSocket;
    u32 current = 0;
    // This read runs inside the set and uses the same status word, so it has to finish before the
    // set's own request goes out. If it fails, the mode is left alone.
    if (u32 r = MLReadOpMode(t->community, &device, t->timeOut, t->retries, t->cancelCheck, &current)) {
        return r;
    }
    u16 variant = MLOpModeVariant(device.serverType, device.socket);
    // Without ML_MODE_RUNNING in the current mode, both the SNMP and the command way give way to
    // the native packet.
    if (variant != ML_OPMODE_NATIVE && !(current & ML_MODE_RUNNING)) {
        variant = ML_OPMODE_NATIVE;
    }
    u16 group = CodeGroup(wanted);
    if (variant == ML_OPMODE_COMMAND) {
        DeviceCommandRecord c{};
        c.command = 5;
        std::strcpy(c.userName, "root");
        // A wanted mode of 16 is group 0 and gives argument 3.
        c.argument = kCommandArgument[group];
        std::strcpy(c.comment, "via Message Library Set Operating Mode");
        c.timeStamp = 1;
        MLSetArgs s{};
        s.atom = ATOM_DEVICE_COMMAND;
        s.community = t->community;
        s.secondBuffer = &c;
        s.address = &device;
        s.cancelCheck = t->cancelCheck;
        u32 r = MLSetDeviceCommand(s);
        // ML_TASK_DONE says that the work is finished here, whereas 0 lets the request chosen by
        // t->variant go out.
        return r == 0 ? ML_TASK_DONE : r;
    }
    t->variant = static_cast<u16>((variant == ML_OPMODE_SNMP ? 3 : 0) + group);
    return 0;
}

const MLAtomRow kSetRow = {ATOM_OPMODE, ML_FORM_REQUESTS, &g_opModeStatus, OpModeCompletion, 4, ML_CLEAR_NONE,
                             nullptr, kSetVariants, nullptr, 0, PrepareSet, nullptr, 0};

// The offsets are literals that follow from the field sizes, 4 + 80 = 84 and 88 + 80 = 168, so a
// change to DeviceCommandRecord must be repeated here.
const MLItem kCommandItems[] = {
    {MLEnt({2, 1, 2, 6, 0}), {0, 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({2, 1, 2, 7, 0}), {4, 80, MLC_SET_STRING, 0}, 0},
    {MLEnt({2, 1, 2, 9, 0}), {84, 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({2, 1, 2, 8, 0}), {88, 80, MLC_SET_STRING, 0}, 0},
    {MLEnt({2, 1, 2, 1, 0}), {168, 4, MLC_SET_TICKS, 0}, 0},
};
const MLRequestRow kCommand = {SNMP_PDU_SET, kCommandItems, 5, 0, nullptr, 0, 0, 0};

} // namespace

// The order of the tests decides: server type 0x01CB is native whatever its socket, and a socket
// that passes both agent tests is treated as second generation.
u16 MLOpModeVariant(u16 serverType, u16 socket)
{
    if (serverType == 0x01CB) {
        return ML_OPMODE_NATIVE;
    }
    if (MLIsSecondGenerationAgent(socket)) {
        return ML_OPMODE_COMMAND;
    }
    return MLIsSnmpAgent(socket) ? ML_OPMODE_SNMP : ML_OPMODE_NATIVE;
}

// Compares all 32 bits, so 0x10004 is refused although CodeGroup would look only at its low half.
bool MLIsValidOpMode(u32 mode)
{
    switch (mode) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 0x44: return true;
    default: return false;
    }
}

u32 MLGetOpMode(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetOpMode); }

u32 MLReadOpMode(const void* community, const ML_ADDRESS* address, u32 timeOut, u16 retries, ML_CANCEL_CHECK cancel,
                 u32* mode)
{
    // Everything not set below stays zero, which makes this a synchronous get without a callback.
    MLGetArgs g{};
    g.atom = ATOM_OPMODE;
    g.community = community;
    g.resultBuffer = mode;
    g.address = const_cast<ML_ADDRESS*>(address);
    g.timeOut = timeOut;
    g.retries = retries;
    g.cancelCheck = cancel;
    return MLGetOpMode(g);
}

u32 MLSetOpMode(const MLSetArgs& a)
{
    if (!a.secondBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    u32 wanted = 0;
    std::memcpy(&wanted, a.secondBuffer, 4);
    if (!MLIsValidOpMode(wanted)) {
        return ML_ERR_ILLEGAL_CALL; // nothing is sent: no restart by accident
    }
    // The checked copy is passed on, not the caller's buffer; PrepareSet reads it back as its
    // record.
    return MLOpsFrameworkSet(a, ATOM_OPMODE, &wanted);
}

// secondBuffer must hold a full DeviceCommandRecord, as kCommandItems reads up to offset 172.
u32 MLSetDeviceCommand(const MLSetArgs& a)
{
    if (!a.secondBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    return MLOpsSetRequest(a, kCommand, static_cast<const u8*>(a.secondBuffer));
}

void MLInstallModeHandlers(const MLHandlerInstaller& install)
{
    // The device command needs no row here, because MLSetDeviceCommand passes kCommand along
    // itself.
    MLRegisterAtomRow(ATOM_OPMODE, &kGetRow);
    MLRegisterSetRow(ATOM_OPMODE, &kSetRow);
    install.get(ML_REQ_GET, ATOM_OPMODE, MLGetOpMode);
    install.set(ATOM_OPMODE, MLSetOpMode);
    install.set(ATOM_DEVICE_COMMAND, MLSetDeviceCommand);
}
