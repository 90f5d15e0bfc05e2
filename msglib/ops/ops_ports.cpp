// Port records (atoms 36, 37) and the first-generation configuration image (atoms 12, 14):
// header walks on the engine with the rows stored by their instance, and the image's set.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_info.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/values.h"

namespace {

using PR = PortRecord;
using CI = ConfigurationImage;
// Both flags go on each column made by Row: a value is stored in the record its instance names,
// not in the order of arrival.
constexpr u8 kByRow = ML_COL_ROW_BY_INSTANCE | ML_COL_PAST_ROWS;

constexpr MLItem Row(MLOid oid, u16 offset, u16 width, u8 conv, u8 slot)
{
    // The flags are merged into the slot's byte. The cast is needed because the result of the OR
    // is an int, which braces would refuse to narrow.
    return {oid, {offset, width, conv, 0}, static_cast<u8>(slot | kByRow)};
}
constexpr MLItem Get(MLOid oid, u16 offset, u16 width, u8 conv, u16 arg = 0) { return {oid, {offset, width, conv, arg}, 0}; }

// --- atoms 36, 37: second generation and PLUS --------------------------------------------------
const MLItem kProtocolRow[] = {
    Get(MLEnt({1, 10, 1, 1, 1, 1}), 0, 0, MLC_NONE),
    Get(MLEnt({1, 10, 1, 1, 2, 1}), 0, 0, MLC_PORT_FUNCTIONS, 0x1),
    Get(MLEnt({1, 10, 1, 1, 3, 1}), 0, 0, MLC_PORT_FUNCTIONS, 0x8),
    Get(MLEnt({1, 10, 1, 1, 4, 1}), 0, 0, MLC_PORT_FUNCTIONS, 0x10),
};
// These are plain GETs for instance 1, so the header speaks for port 1 of the protocol table. The
// first item has no conversion and is stored nowhere; the other three pass a function bit each:
// 0x1, 0x8 and 0x10.
const MLRequestRow kProtocolRequest[] = {{SNMP_PDU_GET, kProtocolRow, 4, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow* const kProtocolVariants[] = {kProtocolRequest};

// Atom 36 takes the first seven of these and atom 37 all eight, so the modem kind has to stay
// last. The slots 0 to 7 are followed by 8 to 10 in the session list, which keeps the two walks'
// instances apart.
const MLItem kLines[] = {
    Row(MLEnt({1, 12, 1, 1, 2}), offsetof(PR, portName), sizeof(PR::portName), MLC_TEXT, 0),
    Row(MLEnt({1, 12, 1, 1, 3}), offsetof(PR, state), 4, MLC_PORT_STATE, 1),
    Row(MLEnt({1, 12, 1, 1, 4}), offsetof(PR, modemName), sizeof(PR::modemName), MLC_TEXT, 2),
    Row(MLEnt({1, 12, 1, 1, 5}), offsetof(PR, modemInit), sizeof(PR::modemInit), MLC_TEXT, 3),
    Row(MLEnt({1, 12, 1, 1, 6}), offsetof(PR, speed), 4, MLC_U32, 4),
    Row(MLEnt({1, 12, 1, 1, 7}), offsetof(PR, flowControl), 4, MLC_U32, 5),
    Row(MLEnt({1, 12, 1, 1, 8}), offsetof(PR, signals), 4, MLC_PORT_FLAGS, 6),
    Row(MLEnt({1, 12, 1, 1, 9}), offsetof(PR, modemKind), 1, MLC_LOW8, 7),
};
// The session table's idle time is its column 4, as the Get Info session page reads it.
const MLItem kSessions[] = {
    Row(MLEnt({1, 14, 1, 1, 2}), offsetof(PR, userName), sizeof(PR::userName), MLC_TEXT, 8),
    Row(MLEnt({1, 14, 1, 1, 4}), offsetof(PR, idleSeconds), 4, MLC_MINUTES, 9),
    Row(MLEnt({1, 14, 1, 1, 3}), offsetof(PR, connectSeconds), 4, MLC_MINUTES, 10),
};
const MLItem kModems[] = {
    // after the line walk: its slots start again
    Row(MLEnt({1, 16, 1, 1, 1}), 0, 0, MLC_NONE, 0),
    Row(MLEnt({1, 16, 1, 1, 2}), offsetof(PR, modemTableValue), 1, MLC_LOW8, 1),
    Row(MLEnt({1, 16, 1, 1, 3}), offsetof(PR, internalModemName), sizeof(PR::internalModemName), MLC_TEXT, 2),
    Row(MLEnt({1, 16, 1, 1, 4}), offsetof(PR, modemText20a), sizeof(PR::modemText20a), MLC_TEXT, 3),
    Row(MLEnt({1, 16, 1, 1, 5}), offsetof(PR, modemText20b), sizeof(PR::modemText20b), MLC_TEXT, 4),
    Row(MLEnt({1, 16, 1, 1, 6}), offsetof(PR, modemText64), sizeof(PR::modemText64), MLC_TEXT, 5),
};

// A line row of atom 36 marks its record as a port row (modem kind 3).
u32 PortRowKind(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    u16 k = t->work[0];
    // Instances count from 1 and records from 0, so port 1 goes to record 0. The range is checked
    // because the instance comes from the reply; a row outside it is passed over and the walk goes
    // on.
    if (k >= 1 && k <= PORT_RECORD_COUNT) {
        // The record pointer is the start of the whole array here, not the current row, so the
        // hook has to index it.
        reinterpret_cast<PR*>(record)[k - 1].modemKind = 3;
    }
    return ML_MORE_DATA;
}

constexpr MLWalkRow Rows(const MLItem* columns, u8 count, u8 flags, ML_ROW_HOOK row = nullptr)
{
    return {columns, count, 0, sizeof(PR), PORT_RECORD_COUNT, ML_NO_COUNT, 0xFFFF, flags, row};
}
// In both lists the last walk alone lacks ML_WALK_QUIET; a walk added at the end takes over that
// place, and the one before it becomes quiet.
const MLWalkRow kPortWalks[] = {Rows(kLines, 7, ML_WALK_QUIET, PortRowKind), Rows(kSessions, 3, 0)};
const MLWalkRow kModemWalks[] = {Rows(kLines, 8, ML_WALK_QUIET), Rows(kSessions, 3, ML_WALK_QUIET),
                                  Rows(kModems, 6, 0)};

// The hook prepares the caller's whole array, as the row itself asks for no clearing. A port
// without a line row then keeps modem kind 1, where PortRowKind or the modem kind column would
// have replaced it.
u32 ClearPortRows(ML_TASK*, const MLGetArgs*, u8* record)
{
    MLPortRowsClear(PORT_RECORD_COUNT, record);
    return 0;
}

constexpr MLAtomRow PortRows(u8 atom, const MLWalkRow* walks, u8 count)
{
    // Both atoms use the reply word of ATOM_PORT_ROWS, and the size is that of the full array, so
    // the caller's buffer must have room for PORT_RECORD_COUNT records even if fewer ports answer.
    return {atom, ML_FORM_REQUESTS, ML_REPLY_WORD(ATOM_PORT_ROWS), PORT_RECORD_COUNT * sizeof(PR), ML_CLEAR_NONE,
            nullptr, kProtocolVariants, walks, count, ClearPortRows, nullptr, 0};
}
const MLAtomRow kPortRowsRow = PortRows(ATOM_PORT_ROWS, kPortWalks, 2);
const MLAtomRow kModemTableRow = PortRows(ATOM_MODEM_TABLE, kModemWalks, 3);

// --- atoms 12, 14: the first generation's image and port table -------------------------------
const MLItem kImageScalars[] = {
    Get(MLEnt({2, 2, 1, 2, 0}), offsetof(CI, name), sizeof(CI::name), MLC_TEXT),
    Get(MLEnt({2, 2, 2, 1, 1, 1, 1}), offsetof(CI, setting2221111), 4, MLC_U32),
    Get(MLEnt({2, 2, 4, 1, 0}), offsetof(CI, setting2241), 4, MLC_U32),
    Get(MLEnt({2, 2, 3, 1, 0}), offsetof(CI, setting2231), 4, MLC_U32),
    Get(MLEnt({1, 5, 3, 0}), offsetof(CI, passwordDigest), sizeof(CI::passwordDigest), MLC_TEXT),
    Get(MLEnt({2, 2, 5, 1, 0}), offsetof(CI, setting2251), 4, MLC_U32),
    Get(MLEnt({1, 3, 2, 1, 0}), offsetof(CI, imageVersion), 4, MLC_VERSION, ML_VER_OLD_TABLE),
    Get(MLEnt({1, 3, 2, 2, 0}), offsetof(CI, romVersion), 4, MLC_VERSION, ML_VER_OLD_TABLE),
    Get(MLEnt({1, 3, 2, 3, 0}), offsetof(CI, hardwareVersion), 4, MLC_VERSION, ML_VER_OLD_TABLE),
    Get(MLEnt({1, 3, 5, 0}), offsetof(CI, protocolFlags), 4, MLC_U32),
    Get(MLEnt({1, 3, 6, 0}), offsetof(CI, functionFlags), 4, MLC_U32),
    Get(MLEnt({2, 2, 1, 3, 0}), offsetof(CI, setting2213), 4, MLC_U32),
    Get(MLEnt({2, 2, 1, 4, 0}), offsetof(CI, setting2214), 4, MLC_U32),
    Get(MLEnt({1, 5, 4, 0}), offsetof(CI, setting154), 4, MLC_U32),
    Get(MLEnt({1, 5, 5, 0}), offsetof(CI, text155), sizeof(CI::text155), MLC_TEXT),
    Get(MLEnt({1, 3, 7, 0}), offsetof(CI, upTime), 4, MLC_U32),
    Get(MLEnt({1, 3, 3, 2, 0}), offsetof(CI, freeMemory), 4, MLC_U32),
    Get(MLEnt({1, 3, 3, 1, 0}), offsetof(CI, totalMemory), 4, MLC_U32),
    Get(MLEnt({2, 2, 2, 1, 1, 2, 1}), offsetof(CI, setting2221121), 4, MLC_U32), // 0x01CD only
    Get(MLEnt({4, 7, 1, 1, 1, 1}), offsetof(CI, setting471111), 4, MLC_U32),     // 0x01CD only
};
// The longer count takes in the last two entries of kImageScalars, so scalars meant for every
// server must be inserted before those two and both counts raised.
constexpr u8 kScalars = 18, kScalars01CD = 20;
const MLRequestRow kImageRequests[] = {{SNMP_PDU_GET, kImageScalars, kScalars, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
const MLRequestRow kImageRequests01CD[] = {{SNMP_PDU_GET, kImageScalars, kScalars01CD, 0, nullptr, 0, 0, 0},
                                            ML_REQUESTS_END};
// ImageVariant returns an index into this array: 0 asks for 18 scalars, 1 for 20.
const MLRequestRow* const kImageVariants[] = {kImageRequests, kImageRequests01CD};

constexpr MLOid OldPort(u16 column) { return MLEnt({2, 2, 1, 1, 1, column}); }
// The columns are numbered differently from the newer tables but fill the same PortRecord. Times
// go through MLC_CENTI here, against MLC_MINUTES in kSessions, and columns 2 and 3 are not asked
// for.
const MLItem kOldPortColumns[] = {
    Row(OldPort(1), offsetof(PR, portName), sizeof(PR::portName), MLC_TEXT, 0),
    Row(OldPort(4), offsetof(PR, state), 4, MLC_U32, 1),
    Row(OldPort(5), offsetof(PR, userName), sizeof(PR::userName), MLC_TEXT, 2),
    Row(OldPort(6), offsetof(PR, functions), 4, MLC_U32, 3),
    Row(OldPort(7), offsetof(PR, modemName), sizeof(PR::modemName), MLC_TEXT, 4),
    Row(OldPort(8), offsetof(PR, modemInit), sizeof(PR::modemInit), MLC_TEXT, 5),
    Row(OldPort(9), offsetof(PR, speed), 4, MLC_U32, 6),
    Row(OldPort(10), offsetof(PR, flowControl), 4, MLC_U32, 7),
    Row(OldPort(11), offsetof(PR, idleSeconds), 4, MLC_CENTI, 8),
    Row(OldPort(12), offsetof(PR, connectSeconds), 4, MLC_CENTI, 9),
    Row(OldPort(13), offsetof(PR, signals), 4, MLC_U32, 10),
};

// The image counts the rows it holds.
u32 CountImageRow(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    auto* image = reinterpret_cast<CI*>(record);
    u16 k = t->work[0];
    // The count is the highest instance met, not the number of rows: instances 1, 2 and 5 give 5.
    // MLSetLegacyConfig uses it as its loop bound. Instances outside the array do not raise it.
    if (k >= 1 && k <= PORT_RECORD_COUNT && k > image->portRecordCount) {
        image->portRecordCount = k;
    }
    return ML_MORE_DATA;
}

// The rows lie inside the image, from offsetof(CI, ports) on, while the hook still gets the start
// of the image and can reach its count.
const MLWalkRow kImageWalk[] = {{kOldPortColumns, 11, offsetof(CI, ports), sizeof(PR), PORT_RECORD_COUNT,
                                  ML_NO_COUNT, 0xFFFF, ML_WALK_HEADER_TOO | ML_WALK_SYNC_ROWS_GO_ON,
                                  CountImageRow}};
// The same columns as for the image, but the caller's buffer is the bare array: the offset is 0
// and there is no count to keep, hence no hook.
const MLWalkRow kOldPortWalk[] = {Rows(kOldPortColumns, 11, ML_WALK_SYNC_ROWS_GO_ON)};

// Server type 0x01CD selects the longer list for reading; MLSetLegacyConfig makes the same test
// for writing, so the two have to change together.
u16 ImageVariant(const ML_TASK* t) { return t->address.serverType == 0x01CD ? 1 : 0; }
u32 ClearImageCount(ML_TASK*, const MLGetArgs*, u8* record)
{
    // CountImageRow can only raise the count, so a value left in the caller's buffer would survive
    // a shorter table if it were not reset. The other fields are not cleared here.
    reinterpret_cast<CI*>(record)->portRecordCount = 0;
    return 0;
}

const MLAtomRow kImageRow = {ATOM_LEGACY_CONFIG, ML_FORM_REQUESTS, ML_REPLY_WORD(ATOM_LEGACY_CONFIG), sizeof(CI),
                               ML_CLEAR_NONE, ImageVariant, kImageVariants, kImageWalk, 1, ClearImageCount, nullptr, 0};

// --- the image's set ---------------------------------------------------------------------------
constexpr MLItem Set(MLOid oid, u16 offset, u16 width, u8 conv, u16 arg = 0) { return {oid, {offset, width, conv, arg}, 0}; }
// Versions, memory sizes, flags and up time are read with the image but left out of the set. As in
// the read list, the last two entries are for server type 0x01CD and must stay at the end.
const MLItem kImageSet[] = {
    Set(MLEnt({2, 2, 1, 2, 0}), offsetof(CI, name), sizeof(CI::name), MLC_SET_STRING),
    Set(MLEnt({2, 2, 2, 1, 1, 1, 1}), offsetof(CI, setting2221111), 4, MLC_SET_INTEGER),
    Set(MLEnt({2, 2, 4, 1, 0}), offsetof(CI, setting2241), 4, MLC_SET_INTEGER),
    Set(MLEnt({2, 2, 3, 1, 0}), offsetof(CI, setting2231), 4, MLC_SET_INTEGER),
    Set(MLEnt({1, 5, 3, 0}), offsetof(CI, passwordDigest), sizeof(CI::passwordDigest), MLC_SET_STRING, 16),
    Set(MLEnt({2, 2, 5, 1, 0}), offsetof(CI, setting2251), 4, MLC_SET_INTEGER),
    Set(MLEnt({2, 2, 1, 3, 0}), offsetof(CI, setting2213), 4, MLC_SET_TICKS),
    Set(MLEnt({2, 2, 1, 4, 0}), offsetof(CI, setting2214), 4, MLC_SET_INTEGER),
    Set(MLEnt({1, 5, 4, 0}), offsetof(CI, setting154), 4, MLC_SET_INTEGER),
    Set(MLEnt({1, 5, 5, 0}), offsetof(CI, text155), sizeof(CI::text155), MLC_SET_STRING),
    Set(MLEnt({2, 2, 2, 1, 1, 2, 1}), offsetof(CI, setting2221121), 4, MLC_SET_INTEGER),
    Set(MLEnt({4, 7, 1, 1, 1, 1}), offsetof(CI, setting471111), 4, MLC_SET_INTEGER),
};
// User name, idle and connect time and the signals are read for a port but not written back. The
// offsets are relative to a PortRecord, not to the image.
const MLItem kPortSet[] = {
    Set(OldPort(1), offsetof(PR, portName), sizeof(PR::portName), MLC_SET_STRING),
    Set(OldPort(4), offsetof(PR, state), 4, MLC_SET_INTEGER),
    Set(OldPort(6), offsetof(PR, functions), 4, MLC_SET_INTEGER),
    Set(OldPort(7), offsetof(PR, modemName), sizeof(PR::modemName), MLC_SET_STRING),
    Set(OldPort(8), offsetof(PR, modemInit), sizeof(PR::modemInit), MLC_SET_STRING),
    Set(OldPort(9), offsetof(PR, speed), 4, MLC_SET_INTEGER),
    Set(OldPort(10), offsetof(PR, flowControl), 4, MLC_SET_INTEGER),
};
// The counts 10 and 12 cut the same table at two lengths, so an entry added for both servers has
// to raise both.
const MLRequestRow kImageSetRequest = {SNMP_PDU_SET, kImageSet, 10, 0, nullptr, 0, 0, 0};
const MLRequestRow kImageSetRequest01CD = {SNMP_PDU_SET, kImageSet, 12, 0, nullptr, 0, 0, 0};
const MLRequestRow kPortSetRequest = {SNMP_PDU_SET, kPortSet, 7, 0, nullptr, 0, 0, 0};

} // namespace

void MLPortRowsClear(u16 n, void* buffer)
{
    auto* p = static_cast<PR*>(buffer);
    std::memset(p, 0, n * sizeof(PR));
    for (u16 i = 0; i < n; ++i) {
        // Kind 1 is the starting value for each record, so after the clear a buffer is not all
        // zeros. With n = 0 nothing is touched.
        p[i].modemKind = 1;
    }
}

// The console takes 0 or 0x8022 as the end of the port rows; the framework's end is 0.
u32 MLGetPortRows(const MLGetArgs& a)
{
    // Only ATOM_MODEM_TABLE picks the three-walk row; another atom gets the port rows.
    const MLAtomRow& s = a.atom == ATOM_MODEM_TABLE ? kModemTableRow : kPortRowsRow;
    u32 r = MLRunHeaderWalk(a, MLGetPortRows, s);
    return r == ML_END_OF_LIST ? 0u : r;
}

u32 MLGetLegacyConfig(const MLGetArgs& a)
{
    if (a.atom == ATOM_LEGACY_PORT_ROWS) {
        // atom 14 walks at once: a header of no bindings is never sent
        static const MLRequestRow kNoHeader[] = {{SNMP_PDU_GET, nullptr, 0, 0, nullptr, 0, 0, 0}, ML_REQUESTS_END};
        static const MLRequestRow* const kNoHeaderVariants[] = {kNoHeader};
        // The row and its request list are static, so their addresses stay valid when an
        // asynchronous walk goes on after this call returns. It has no hook that clears the
        // caller's buffer, and its reply word is the one of ATOM_LEGACY_CONFIG.
        static const MLAtomRow kPortsRow = {ATOM_LEGACY_PORT_ROWS, ML_FORM_REQUESTS,
                                              ML_REPLY_WORD(ATOM_LEGACY_CONFIG), PORT_RECORD_COUNT * sizeof(PR),
                                              ML_CLEAR_NONE, nullptr, kNoHeaderVariants, kOldPortWalk, 1,
                                              nullptr, nullptr, 0};
        return MLRunHeaderWalk(a, MLGetLegacyConfig, kPortsRow);
    }
    return MLRunHeaderWalk(a, MLGetLegacyConfig, kImageRow);
}

// The scalars, then each of the image's rows; the first refusal stops there.
u32 MLSetLegacyConfig(const MLSetArgs& a)
{
    const auto* image = static_cast<const CI*>(a.secondBuffer);
    // Both pointers are tested before the server type and the row count are read through them, and
    // before anything is sent.
    if (!image || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    const auto* record = reinterpret_cast<const u8*>(image);
    u32 r = MLOpsSetRequest(a, a.address->serverType == 0x01CD ? kImageSetRequest01CD : kImageSetRequest, record);
    // The count comes from the caller's image and is cut to the size of its array, so the loop
    // cannot read past the last port record.
    u16 rows = image->portRecordCount < PORT_RECORD_COUNT ? image->portRecordCount : PORT_RECORD_COUNT;
    // A refusal of the scalars leaves the rows unsent, and a refused row stops the ones after it.
    // What was accepted before that is not taken back, so the server can be left with part of the
    // image.
    for (u16 i = 0; r == 0 && i < rows; ++i) {
        // The instance is the array index plus one, as in the read: ports[0] is written to
        // E.2.2.1.1.1.c.1.
        u16 instance = static_cast<u16>(i + 1);
        r = MLOpsSetRequest(a, kPortSetRequest, reinterpret_cast<const u8*>(&image->ports[i]), &instance);
    }
    return r;
}

void MLInstallPortHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_PORT_ROWS, MLGetPortRows);
    install.get(ML_REQ_GET, ATOM_MODEM_TABLE, MLGetPortRows);
    install.get(ML_REQ_GET, ATOM_LEGACY_CONFIG, MLGetLegacyConfig);
    install.get(ML_REQ_GET, ATOM_LEGACY_PORT_ROWS, MLGetLegacyConfig);
    install.set(ATOM_LEGACY_CONFIG, MLSetLegacyConfig);
    // Atom 14 shares the image's set, so its caller must pass a whole ConfigurationImage, though
    // its read fills a bare array of port records.
    install.set(ATOM_LEGACY_PORT_ROWS, MLSetLegacyConfig);
}
