// Identity, version, port count, time and control (atoms 2, 3, 4, 5, 7, 43, 44): rows over
// the engine.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers.h"

namespace {

// Describes the device's identity, version, control, port count, clock and general information as
// constant tables and hands them to the engine. An atom row ties together a status word, a
// completion, a record size, an optional variant chooser and one request list per variant; the
// chooser's result is the index into those lists. Identity passes its row straight to the engine,
// while the other entries rely on the rows that MLInstallIdentityHandlers registers. The two set
// entries check and copy the caller's record before passing it on.
u32 g_identityStatus = 0;
u32 g_versionStatus = 0;
u32 g_controlStatus = 0;
u32 g_portCountStatus = 0;
u32 g_dateTimeStatus = 0; // the get and the set share it
u32 g_generalStatus = 0;  // atoms 43 and 44 share it
// The comma operator stores the status and then returns 0. The words belong to the atom and not to
// a task, so reads of one atom that overlap write the same word.
u32 IdentityCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_identityStatus = s, 0; }
u32 VersionCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_versionStatus = s, 0; }
u32 ControlCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_controlStatus = s, 0; }
u32 PortCountCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_portCountStatus = s, 0; }
u32 DateTimeCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_dateTimeStatus = s, 0; }
u32 GeneralCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_generalStatus = s, 0; }

// --- atom 2: identity --------------------------------------------------------------------------

const MLItem kIdentity[] = {
    {MLEnt({2, 1, 2, 5, 0}), {offsetof(IdentityRecord, bootProm), 2, MLC_BOOT_PROM, 0}, 0},
    {MLEnt({2, 1, 2, 4, 0}), {offsetof(IdentityRecord, version), 3, MLC_VERSION, ML_VER_NUMBER}, 0},
    {MLEnt({1, 7, 2, 0}), {offsetof(IdentityRecord, driverVersion), 6, MLC_TEXT, 0}, 0},
    {MLEnt({1, 7, 4, 0}), {offsetof(IdentityRecord, driverId), 7, MLC_PADDED, 0}, 0},
    {MLEnt({1, 10, 2, 0}), {offsetof(IdentityRecord, counters) + 0, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 10, 3, 0}), {offsetof(IdentityRecord, counters) + 4, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 10, 4, 0}), {offsetof(IdentityRecord, counters) + 8, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 10, 5, 0}), {offsetof(IdentityRecord, counters) + 12, 4, MLC_U32, 0}, 0},
};
// The 8 is the number of items in kIdentity and is kept by hand, as are the counts in the request
// rows below. ML_REQUESTS_END must close the list, because the engine goes on until it meets it.
const MLRequestRow kIdentityRequests[] = {{SNMP_PDU_GET, kIdentity, 8, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow* const kIdentityVariants[] = {kIdentityRequests};
// Without a variant chooser the engine uses variant 0, the only list here.
const MLAtomRow kIdentityRow = {ATOM_IDENTITY, ML_FORM_REQUESTS, &g_identityStatus, IdentityCompletion,
                                  sizeof(IdentityRecord), ML_CLEAR_NONE, nullptr, kIdentityVariants, nullptr, 0,
                                  nullptr, nullptr, 0};

// --- atom 3: version block -----------------------------------------------------------------------

constexpr u16 kV1 = offsetof(VersionBlock, version);
// The version entries are taken to lie 5 bytes apart, and the SNMP items below write 5 bytes each.
// These steps must follow any change to the entry's layout.
constexpr u16 kV2 = kV1 + 5;
constexpr u16 kV3 = kV1 + 10;
constexpr u16 kV4 = kV1 + 15;
// The whole native request is this one byte, which Send copies into the task as it stands.
const u8 kReadBlock[] = {16};
// A native reply carries no object names, so the name is empty, and the record offset kV1 stands
// in the last place of the field instead of the first.
const MLItem kBlockVersion[] = {{{}, {46, 4, MLC_NATIVE_VERSION, kV1}, 0}};
// Fills entries 1, 3 and 4 of the block. Entry 2 has no object here and stays zero from the
// clearing of the record.
const MLItem kOldVersions[] = {
    {MLEnt({1, 3, 2, 1, 0}), {kV1, 5, MLC_VERSION, ML_VER_OLD}, 0},
    {MLEnt({1, 3, 2, 2, 0}), {kV3, 5, MLC_VERSION, ML_VER_OLD}, 0},
    {MLEnt({1, 3, 2, 3, 0}), {kV4, 5, MLC_VERSION, ML_VER_OLD}, 0},
};
// Fills entries 1 to 3 and the first extra value; here it is entry 4 that stays zero.
const MLItem kNewVersions[] = {
    {MLEnt({1, 7, 1, 0}), {kV1, 5, MLC_VERSION, ML_VER_OCTETS}, 0},
    {MLEnt({1, 7, 2, 0}), {kV2, 5, MLC_VERSION, ML_VER_OCTETS}, 0},
    {MLEnt({2, 1, 2, 4, 0}), {kV3, 5, MLC_VERSION, ML_VER_NUMBER}, 0},
    {MLEnt({1, 7, 3, 0}), {offsetof(VersionBlock, extra1), 2, MLC_LOW16, 0}, 0},
};
// Kept in a request of its own so that VersionAfter can end the read before it is sent.
const MLItem kExtra2[] = {{MLEnt({1, 7, 5, 0}), {offsetof(VersionBlock, extra2), 2, MLC_LOW16, 0}, 0}};
const MLRequestRow kVersionOld[] = {{SNMP_PDU_GET, kOldVersions, 3, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                     {SNMP_PDU_GET, kExtra2, 1, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                     ML_REQUESTS_END};
const MLRequestRow kVersionNew[] = {{SNMP_PDU_GET, kNewVersions, 4, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                     {SNMP_PDU_GET, kExtra2, 1, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                     ML_REQUESTS_END};
const MLRequestRow kVersionNative[] = {
    {ML_PDU_NATIVE, kBlockVersion, 1, 0, kReadBlock, 1, ML_DEVICE_BLOCK_SIZE, 0}, ML_REQUESTS_END};
// Variants: 0 first generation, 1 second generation, 2 server types 0x056A and 0x056B, 3 native.
const MLRequestRow* const kVersionVariants[] = {kVersionOld, kVersionNew, kVersionNew, kVersionNative};

u16 VersionVariant(const ML_TASK* t)
{
    // The server type decides before the socket does: type 0x056A on socket 0x4000 is variant 2,
    // not 0.
    u16 type = t->address.serverType;
    if (type == 0x01CB) {
        return 3;
    }
    if (type == 0x056A || type == 0x056B) {
        // Variant 2 sends the same requests as variant 1; the separate number only tells
        // VersionAfter which release to stop at.
        return 2;
    }
    // Tests deviceSocket because address.socket is overwritten by Send with the socket of the
    // request's own form.
    return (t->deviceSocket == 0x4000 || t->deviceSocket == ML_SOCKET_NATIVE) ? 0 : 1;
}

// Software of the first releases has no second extra value: one request is enough.
u32 VersionAfter(ML_TASK* t, u16 request, u8* record)
{
    const auto* v = reinterpret_cast<const VersionBlock*>(record);
    // The first reply is already in the record, so version[0] is valid. Variant 1 with version 2.0
    // stops here and extra2 stays zero; with 2.1 it goes on to the second request. Variant 2 stops
    // at 1.0 instead, and the old and native variants never stop early.
    bool done = request == 0 && ((t->variant == 1 && v->version[0].major == 2 && v->version[0].minor == 0) ||
                                 (t->variant == 2 && v->version[0].major == 1 && v->version[0].minor == 0));
    return done ? u32{ML_TASK_DONE} : 0u;
}

// The record must be cleared, since no variant fills all of it and a caller would otherwise find
// old bytes in the fields left out.
const MLAtomRow kVersionRow = {ATOM_VERSION_INFO, ML_FORM_REQUESTS, &g_versionStatus, VersionCompletion,
                                 sizeof(VersionBlock), ML_CLEAR_RECORD, VersionVariant, kVersionVariants, nullptr, 0,
                                 nullptr, VersionAfter, 0};

// --- atom 4: control ------------------------------------------------------------------------------

constexpr u16 kValue = offsetof(ControlRecord, value);
// Row n serves selector n + 1, so the order here is part of the interface. Only the first row
// takes its instance from the record's index; its name therefore lacks the closing 0 that the
// other rows have.
const MLItem kControl[8][1] = {
    {{MLEnt({1, 12, 1, 1, 3}), {kValue, 4, MLC_SET_INTEGER, offsetof(ControlRecord, index)}, ML_ITEM_INSTANCE_AT_ARG}},
    {{MLEnt({4, 3, 1, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({4, 3, 2, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({1, 11, 16, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({1, 5, 8, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({1, 6, 5, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({4, 9, 1, 1, 1, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
    {{MLEnt({4, 9, 1, 2, 1, 0}), {kValue, 4, MLC_SET_INTEGER, 0}, 0}},
};
#define ML_CONTROL_ROW(n) {{SNMP_PDU_SET, kControl[n], 1, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END}
const MLRequestRow kControlRequests[8][2] = {ML_CONTROL_ROW(0), ML_CONTROL_ROW(1), ML_CONTROL_ROW(2),
                                              ML_CONTROL_ROW(3), ML_CONTROL_ROW(4), ML_CONTROL_ROW(5),
                                              ML_CONTROL_ROW(6), ML_CONTROL_ROW(7)};
#undef ML_CONTROL_ROW
// Must keep the order of kControl, as ControlVariant indexes this list directly.
const MLRequestRow* const kControlVariants[] = {kControlRequests[0], kControlRequests[1], kControlRequests[2],
                                                 kControlRequests[3], kControlRequests[4], kControlRequests[5],
                                                 kControlRequests[6], kControlRequests[7]};
u16 ControlVariant(const ML_TASK* t)
{
    // There is no range check here: selector 8 gives 7, the last list, but 0 would wrap to 0xFFFF.
    // MLSetControl refuses such values beforehand.
    return static_cast<u16>(static_cast<const ControlRecord*>(t->callerBuffer)->selector - 1);
}
// The record is the input of a set, so it must not be cleared: that would wipe the value to be
// sent.
const MLAtomRow kControlRow = {ATOM_CONTROL, ML_FORM_REQUESTS, &g_controlStatus, ControlCompletion,
                                 sizeof(ControlRecord), ML_CLEAR_NONE, ControlVariant, kControlVariants, nullptr, 0,
                                 nullptr, nullptr, 0};

// --- atom 5: port counts --------------------------------------------------------------------------

const MLItem kPortCounts[] = {
    {MLEnt({1, 12, 3, 0}), {0, 2, MLC_LOW16, 0}, 0},
    {MLEnt({1, 12, 4, 0}), {2, 2, MLC_LOW16, 0}, 0},
};
// The two counts are placed by the plain offsets 0 and 2, so PortCountRecord has to begin with two
// 16-bit fields in this order.
const MLRequestRow kPortCountRequests[] = {{SNMP_PDU_GET, kPortCounts, 2, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow* const kPortCountVariants[] = {kPortCountRequests};
const MLAtomRow kPortCountRow = {ATOM_PORT_COUNT, ML_FORM_REQUESTS, &g_portCountStatus, PortCountCompletion,
                                   sizeof(PortCountRecord), ML_CLEAR_NONE, nullptr, kPortCountVariants, nullptr, 0,
                                   nullptr, nullptr, 0};

// --- atom 7: date and time -------------------------------------------------------------------------

constexpr u16 kTime = offsetof(DeviceTimeRecord, deviceTime);
constexpr u16 kGmt = offsetof(DeviceTimeRecord, gmtOffset);
constexpr u16 kThird = offsetof(DeviceTimeRecord, third);
// The old clock has two objects; the record's third value stays zero in a get because that row
// clears the record.
const MLItem kClockOld[] = {
    {MLEnt({1, 3, 4, 1, 0}), {kTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 3, 4, 2, 0}), {kGmt, 4, MLC_U32, 0}, 0},
};
const MLItem kClockNew[] = {
    {MLEnt({1, 9, 3, 0}), {kTime, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 9, 2, 0}), {kGmt, 4, MLC_U32, 0}, 0},
    {MLEnt({1, 9, 1, 0}), {kThird, 4, MLC_U32, 0}, 0},
};
const MLRequestRow kClockGetOld[] = {{SNMP_PDU_GET, kClockOld, 2, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                      ML_REQUESTS_END};
const MLRequestRow kClockGetNew[] = {{SNMP_PDU_GET, kClockNew, 3, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                      ML_REQUESTS_END};
// Indexed by ClockVariant: 0 is the old pair of objects, 1 the new three.
const MLRequestRow* const kClockGetVariants[] = {kClockGetOld, kClockGetNew};

const MLItem kClockSetOld[] = {
    {MLEnt({1, 3, 4, 1, 0}), {kTime, 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({1, 3, 4, 2, 0}), {kGmt, 4, MLC_SET_INTEGER, 0}, 0},
};
const MLItem kClockSetNew[] = {
    {MLEnt({1, 9, 3, 0}), {kTime, 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({1, 9, 2, 0}), {kGmt, 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({1, 9, 1, 0}), {kThird, 4, MLC_SET_INTEGER, 0}, 0},
};
// The three-object set writes back the third clock value as the device has it.
const MLRequestRow kClockSetOldRequests[] = {{SNMP_PDU_SET, kClockSetOld, 2, 0, nullptr, 0, 0, 0},
                                              ML_REQUESTS_END};
// kClockNew + 2 is the third clock item alone, so it must remain the last of that table. The Get
// has to come before the Set: it overwrites the record's third value, and the Set then sends the
// value just read.
const MLRequestRow kClockSetNewRequests[] = {{SNMP_PDU_GET, kClockNew + 2, 1, ML_REQ_CHECK_FIRST, nullptr, 0, 0, 0},
                                              {SNMP_PDU_SET, kClockSetNew, 3, 0, nullptr, 0, 0, 0},
                                              ML_REQUESTS_END};
const MLRequestRow* const kClockSetVariants[] = {kClockSetOldRequests, kClockSetNewRequests};

u16 ClockVariant(const ML_TASK* t)
{
    // Unlike VersionVariant, this looks at the socket alone and takes no account of the server
    // type.
    return (t->deviceSocket == 0x4000 || t->deviceSocket == ML_SOCKET_NATIVE) ? 0 : 1;
}
const MLAtomRow kClockGetRow = {ATOM_DATE_TIME, ML_FORM_REQUESTS, &g_dateTimeStatus, DateTimeCompletion,
                                  sizeof(DeviceTimeRecord), ML_CLEAR_RECORD, ClockVariant, kClockGetVariants,
                                  nullptr, 0, nullptr, nullptr, 0};
// Not cleared, since the time and offset to be sent are in the record from the start.
const MLAtomRow kClockSetRow = {ATOM_DATE_TIME, ML_FORM_REQUESTS, &g_dateTimeStatus, DateTimeCompletion,
                                  sizeof(DeviceTimeRecord), ML_CLEAR_NONE, ClockVariant, kClockSetVariants,
                                  nullptr, 0, nullptr, nullptr, 0};

// --- atoms 43 and 44: general information -------------------------------------------------------

const MLItem kGeneral[] = {
    {MLMib2({1, 3, 0}), {offsetof(GeneralInfoRecord, upTime), 4, MLC_CENTI, 0}, 0},
    {MLEnt({1, 8, 1, 0}), {offsetof(GeneralInfoRecord, totalMemory), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 8, 2, 0}), {offsetof(GeneralInfoRecord, freeMemory), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 6, 1, 0}), {offsetof(GeneralInfoRecord, logEntries), 2, MLC_LOW16, 0}, 0},
    {MLEnt({1, 8, 5, 0}), {offsetof(GeneralInfoRecord, value185), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 8, 14, 0}), {offsetof(GeneralInfoRecord, value1814), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 5, 9, 0}), {offsetof(GeneralInfoRecord, value159), 2, MLC_LOW16, 0}, 0},
    {MLEnt({1, 11, 18, 0}), {offsetof(GeneralInfoRecord, value11118), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 5, 10, 0}), {offsetof(GeneralInfoRecord, value1510), 4, MLC_U32, 0}, 0},
    {MLEnt({4, 2, 21, 0}), {offsetof(GeneralInfoRecord, value4221), 2, MLC_LOW16, 0}, 0},
    {MLEnt({4, 2, 20, 0}), {offsetof(GeneralInfoRecord, value4220), 2, MLC_LOW16, 0}, 0},
};
// Variant 1 reads four objects, 3 nine and 2 all eleven.
const MLRequestRow kGeneral4[] = {{SNMP_PDU_GET, kGeneral, 4, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
// The three lists share one table and differ only in how much of it they take, so the order of
// kGeneral matters. An object inserted among the first four would push logEntries out of the short
// read; the last two belong to the full read alone.
const MLRequestRow kGeneral11[] = {{SNMP_PDU_GET, kGeneral, 11, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow kGeneral9[] = {{SNMP_PDU_GET, kGeneral, 9, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
// GeneralVariant returns 1 to 3, so entry 0 only fills the place.
const MLRequestRow* const kGeneralVariants[] = {kGeneral4, kGeneral4, kGeneral11, kGeneral9};

u16 GeneralVariant(const ML_TASK* t)
{
    // Both atoms use this one row, so the atom in the task tells them apart: ATOM_GENERAL_INFO
    // gets the four-object read and the other is sized by server type.
    if (t->atom == ATOM_GENERAL_INFO) {
        return 1;
    }
    u16 type = t->address.serverType;
    // These types are not asked for the last two objects, value4221 and value4220, which therefore
    // stay zero in the cleared record.
    return (type == 0x01CD || type == 0x056B || type == 0x056D) ? 3 : 2;
}
const MLAtomRow kGeneralRow = {ATOM_GENERAL_INFO, ML_FORM_REQUESTS, &g_generalStatus, GeneralCompletion,
                                 sizeof(GeneralInfoRecord), ML_CLEAR_RECORD, GeneralVariant, kGeneralVariants,
                                 nullptr, 0, nullptr, nullptr, 0};

} // namespace

// Each entry passes itself as the step to be called again for the later replies. This one also
// names its row, which is why the installer registers none for it.
u32 MLGetIdentity(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetIdentity, kIdentityRow); }
u32 MLGetVersionInfo(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetVersionInfo); }
u32 MLGetPortCount(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetPortCount); }
u32 MLGetDateTime(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetDateTime); }
u32 MLGetGeneralInfo(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetGeneralInfo); }

u32 MLSetControl(const MLSetArgs& a)
{
    // The control record arrives in secondBuffer, unlike the clock's, which arrives in
    // resultBuffer.
    if (!a.secondBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    ControlRecord c{};
    // Works on a copy, so that cutting the index below does not change the caller's record.
    std::memcpy(&c, a.secondBuffer, sizeof c);
    // ControlVariant turns the selector into a list index unchecked, so only 1 to 8 may get past
    // this point.
    if (c.selector < 1 || c.selector > 8) {
        return ML_ERR_ILLEGAL_CALL;
    }
    // An index of 0x00010002, for example, is sent as instance 2.
    c.index &= 0xFFFF; // the instance's low 16 bits count
    return MLOpsFrameworkSet(a, ATOM_CONTROL, &c);
}

u32 MLSetDateTime(const MLSetArgs& a)
{
    if (!a.resultBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    DeviceTimeRecord t{}; // the caller's record stays as given
    // The copy is needed because the new clock's set first reads the third value from the device
    // into the record it works on.
    std::memcpy(&t, a.resultBuffer, sizeof t);
    return MLOpsFrameworkSet(a, ATOM_DATE_TIME, &t);
}

void MLInstallIdentityHandlers(const MLHandlerInstaller& install)
{
    // The rows are registered before the handlers are installed, so a handler finds its row from
    // its first call. The clock needs two, one for the get and one for the set, while the general
    // row is entered under both of its atoms.
    MLRegisterAtomRow(ATOM_VERSION_INFO, &kVersionRow);
    MLRegisterSetRow(ATOM_CONTROL, &kControlRow);
    MLRegisterAtomRow(ATOM_PORT_COUNT, &kPortCountRow);
    MLRegisterAtomRow(ATOM_DATE_TIME, &kClockGetRow);
    MLRegisterSetRow(ATOM_DATE_TIME, &kClockSetRow);
    MLRegisterAtomRow(ATOM_GENERAL_INFO, &kGeneralRow);
    MLRegisterAtomRow(ATOM_GENERAL_INFO_ALT, &kGeneralRow);
    install.get(ML_REQ_GET, ATOM_IDENTITY, MLGetIdentity);
    install.get(ML_REQ_GET, ATOM_VERSION_INFO, MLGetVersionInfo);
    install.set(ATOM_CONTROL, MLSetControl);
    install.get(ML_REQ_GET, ATOM_PORT_COUNT, MLGetPortCount);
    install.get(ML_REQ_GET, ATOM_DATE_TIME, MLGetDateTime);
    install.set(ATOM_DATE_TIME, MLSetDateTime);
    install.get(ML_REQ_GET, ATOM_GENERAL_INFO, MLGetGeneralInfo);
    install.get(ML_REQ_GET, ATOM_GENERAL_INFO_ALT, MLGetGeneralInfo);
}
