// Get Info table pages (atoms 45, 46, 48-52), the maker's tables (30, 53, 54), IP routes (23)
// and zones (39): framework column walks on the engine, with a row hook where a page needs one.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_info.h"
#include "msglib/ops/values.h"

namespace {

constexpr MLItem Col(MLOid oid, u16 offset, u16 width, u8 conv, u8 flags = 0) { return {oid, {offset, width, conv, 0}, flags}; }
// A column of the maker's table `t` (E.<t>.c) with its own instance slot.
constexpr MLItem Port(std::initializer_list<u16> t, u16 offset, u16 width, u8 conv, u8 slot)
{
    // The slot shares its byte with the column flags, which is how the AppleTalk column below can
    // pass 10 | ML_COL_OPTIONAL.
    return {MLEnt(t), {offset, width, conv, 0}, slot};
}

// --- atoms 45, 46: protocol states ------------------------------------------------------------
using PS = ProtocolStateRecord;
// The short walk takes the first four entries and the long one all six, so the two LAN columns
// must stay at the end.
const MLItem kProtocolColumns[] = {
    Port({1, 10, 1, 1, 1}, offsetof(PS, protocolId), 2, MLC_LOW8_WIDE, 0),
    Port({1, 10, 1, 1, 2}, offsetof(PS, dialIn), 1, MLC_LOW8, 1),
    Port({1, 10, 1, 1, 3}, offsetof(PS, dialOut), 1, MLC_LOW8, 2),
    Port({1, 10, 1, 1, 4}, offsetof(PS, shell), 1, MLC_LOW8, 3),
    Port({1, 10, 1, 1, 5}, offsetof(PS, lanOriginate), 1, MLC_LOW8, 4),
    Port({1, 10, 1, 1, 6}, offsetof(PS, lanAnswer), 1, MLC_LOW8, 5),
};
// The short list has no LAN-to-LAN columns: their states are 1 ("n/a").
u32 ShortProtocolRow(ML_TASK*, const MLWalkRow&, u8* record, u16)
{
    auto* r = reinterpret_cast<PS*>(record);
    // The four-column walk does not ask for these two fields, so they are filled here for each row
    // before it is delivered.
    r->lanOriginate = r->lanAnswer = 1;
    return ML_MORE_DATA;
}

// --- atoms 48, 49: port configuration ------------------------------------------------------------
using PC = PortConfigRecord;
// The modem kind must stay last, because the short walk drops it by taking seven entries. Flow
// control goes through MLC_SWAP_TWO_THREE here, while atoms 36 and 37 read the same column as a
// plain number, so the two records do not share one coding.
const MLItem kConfigColumns[] = {
    Port({1, 12, 1, 1, 2}, offsetof(PC, portName), sizeof(PC::portName), MLC_TEXT, 0),
    Port({1, 12, 1, 1, 3}, offsetof(PC, state), 1, MLC_PORT_STATE, 1),
    Port({1, 12, 1, 1, 4}, offsetof(PC, modemName), sizeof(PC::modemName), MLC_TEXT, 2),
    Port({1, 12, 1, 1, 5}, offsetof(PC, modemInit), sizeof(PC::modemInit), MLC_TEXT, 3),
    Port({1, 12, 1, 1, 6}, offsetof(PC, speed), 4, MLC_U32, 4),
    Port({1, 12, 1, 1, 7}, offsetof(PC, flowControl), 1, MLC_SWAP_TWO_THREE, 5),
    Port({1, 12, 1, 1, 8}, offsetof(PC, signals), 4, MLC_PORT_FLAGS, 6),
    Port({1, 12, 1, 1, 9}, offsetof(PC, modemKind), 1, MLC_LOW8, 7),
};

// The port number is the row's instance (slot 0).
u8 RowPort(const ML_TASK* t) { return static_cast<u8>(t->work[0]); }

// Both configuration walks use this hook and are told apart by their column count: with 7 columns
// the kind is set here, with 8 it is left as the reply gave it.
u32 ConfigRow(ML_TASK* t, const MLWalkRow& w, u8* record, u16)
{
    auto* r = reinterpret_cast<PC*>(record);
    r->port = RowPort(t);
    if (w.count == 7) {
        r->modemKind = 3; // the short list has no modem column: external
    }
    return ML_MORE_DATA;
}

// --- atoms 50, 51: port sessions -------------------------------------------------------------------
using SR = PortSessionRecord;
// The order is by list length, not by column number: the short walk stops after the activity
// column, the fourth entry. Slots follow the position in this list, so column 16 has slot 5 and
// column 14 slot 6; a new column needs a slot of its own.
const MLItem kSessionColumns[] = {
    Port({1, 14, 1, 1, 2}, offsetof(SR, userName), sizeof(SR::userName), MLC_TEXT, 0),
    Port({1, 14, 1, 1, 3}, offsetof(SR, connectSeconds), 4, MLC_MINUTES, 1),
    Port({1, 14, 1, 1, 4}, offsetof(SR, idleSeconds), 4, MLC_MINUTES, 2),
    Port({1, 14, 1, 1, 6}, offsetof(SR, activity), 4, MLC_U32, 3),
    Port({1, 14, 1, 1, 8}, offsetof(SR, limitSeconds), 4, MLC_MINUTES, 4),
    Port({1, 14, 1, 1, 16}, offsetof(SR, protocols), 4, MLC_U32, 5),
    Port({1, 14, 1, 1, 14}, offsetof(SR, clientNode), 6, MLC_OCTETS, 6),
    Port({1, 14, 1, 1, 11}, offsetof(SR, clientIp), 4, MLC_IP_HOST, 7),
    Port({1, 14, 1, 1, 12}, offsetof(SR, clientIpxNetwork), 4, MLC_OCTETS, 8),
    Port({1, 14, 1, 1, 13}, offsetof(SR, clientIpxNode), 6, MLC_OCTETS, 9),
    Port({1, 14, 1, 1, 25}, offsetof(SR, appleTalkNode), 3, MLC_AT_NODE, 10 | ML_COL_OPTIONAL),
};
constexpr u8 kMaxSessionPort = 8;

u32 SessionRow(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    // The session walks set no port limit in their own row, so the hook ends them: port 8 is still
    // delivered, while an instance of 9 ends the list before the record gets its port number.
    if (t->work[0] > kMaxSessionPort) {
        return ML_END_OF_LIST;
    }
    reinterpret_cast<SR*>(record)->port = RowPort(t);
    return ML_MORE_DATA;
}

// --- atom 52: the port table's modem kind with the modem table's row of the same port ----------
using MS = ModemStatusRecord;
// A column with this flag is left out of the walk's own check of the names that come back, which
// leaves the matching of the modem columns to ModemRow.
constexpr u8 kNoCheck = ML_COL_NO_CHECK;
// The first column belongs to the port table and alone has an instance slot, so it sets the pace
// of the walk. ModemRow relies on the order too: it takes the second binding as the modem table's
// answer for the whole row.
const MLItem kModemColumns[] = {
    Port({1, 12, 1, 1, 9}, offsetof(MS, modemKind), 1, MLC_LOW8, 0),
    Col(MLEnt({1, 16, 1, 1, 2}), offsetof(MS, modemTableValue), 1, MLC_LOW8, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 3}), offsetof(MS, internalModemName), sizeof(MS::internalModemName), MLC_TEXT, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 4}), offsetof(MS, modemText4), sizeof(MS::modemText4), MLC_TEXT, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 5}), offsetof(MS, modemText5), sizeof(MS::modemText5), MLC_TEXT, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 6}), offsetof(MS, modemText6), sizeof(MS::modemText6), MLC_TEXT, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 7}), offsetof(MS, speedCode), 1, MLC_LOW8, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 8}), offsetof(MS, errorCorrection), 1, MLC_LOW8, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 9}), offsetof(MS, compression), 1, MLC_LOW8, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 10}), offsetof(MS, column10), 1, MLC_LOW8, kNoCheck),
    Col(MLEnt({1, 16, 1, 1, 11}), offsetof(MS, column11), 1, MLC_LOW8, kNoCheck),
};

// A modem row that names another port (the table may skip one) is not this port's.
u32 ModemRow(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    auto* r = reinterpret_cast<MS*>(record);
    r->port = RowPort(t);
    // The second binding stands for all the modem columns, which are asked for with the same
    // instance.
    const SNMP_VARBIND* modem = t->snmpContext->varBinds->next;
    // Two tests are needed: the name must still lie in the modem table's column 2, and its last
    // sub-identifier must be this port. If the port table answers for port 3 and the modem table
    // for port 4, the modem part of the record is cleared and port 3 is still delivered with its
    // modem kind.
    if (!MLOidUnder(modem, kModemColumns[1].oid) || modem->oid[modem->oidLength - 1] != r->port) {
        // The clearing runs from modemTableValue to the end of the record, so a field added behind
        // it is wiped as well; what comes from the port table has to be declared before it.
        std::memset(&r->modemTableValue, 0, sizeof *r - offsetof(MS, modemTableValue));
    }
    return ML_MORE_DATA;
}

// --- atoms 30, 53, 54: the maker's tables, up to four instance sub-identifiers ------------------
using E3 = Ent463Record;
// Column 2 is narrowed to its low 16 bits here, though atom 29 reads it as a full number, and
// FilteredRow compares the narrowed value.
const MLItem kEnt463Columns[] = {
    Col(MLEnt({4, 6, 3, 3, 1, 2}), offsetof(E3, column2), 4, MLC_LOW16_WIDE),
    Col(MLEnt({4, 6, 3, 3, 1, 3}), offsetof(E3, column3), 4, MLC_U32),
    Col(MLEnt({4, 6, 3, 3, 1, 4}), offsetof(E3, column4), 6, MLC_OCTETS),
    Col(MLEnt({4, 6, 3, 3, 1, 5}), offsetof(E3, column5), 2, MLC_LOW16),
    Col(MLEnt({4, 6, 3, 3, 1, 6}), offsetof(E3, column6), sizeof(E3::column6), MLC_TEXT),
    Col(MLEnt({4, 6, 3, 3, 1, 7}), offsetof(E3, column7), 4, MLC_U32),
    Col(MLEnt({4, 6, 3, 3, 1, 8}), offsetof(E3, column8), 2, MLC_LOW16),
};

// Only rows that pass the caller's filter are delivered.
u32 FilteredRow(ML_TASK* t, const MLWalkRow&, u8* record, u16)
{
    auto* r = reinterpret_cast<E3*>(record);
    // The flag is worked out before the filter, which tests it, and it is also part of the
    // delivered record.
    r->column8Below16 = r->column8 < 16 ? 1 : 0;
    // The caller's buffer is an input for this atom: it holds the filter, which is read again for
    // each row and so must stay valid until the walk is over.
    const auto* f = static_cast<const Ent463Filter*>(t->callerBuffer);
    // With wanted = 5 and onlyBelow16 set, a row with column2 = 5 and column8 = 15 passes, and one
    // with column8 = 16 does not; without onlyBelow16 both pass.
    bool pass = r->column2 == f->wanted && (!f->onlyBelow16 || r->column8Below16);
    // Returning 0 skips the row and lets the walk go on, unlike ML_END_OF_LIST in SessionRow,
    // which stops it.
    return pass ? u32{ML_MORE_DATA} : 0u;
}

using E5 = Ent465Record;
// One record is filled from two tables, four columns from E.4.6.5.2.1 and four from E.4.6.6.2.1.
// The offsets tie each value to its field, so the order here need not follow the record.
const MLItem kEnt465Columns[] = {
    Col(MLEnt({4, 6, 5, 2, 1, 3}), offsetof(E5, column3), 2, MLC_LOW16),
    Col(MLEnt({4, 6, 5, 2, 1, 2}), offsetof(E5, column2), sizeof(E5::column2), MLC_TEXT),
    Col(MLEnt({4, 6, 6, 2, 1, 4}), offsetof(E5, column4), 4, MLC_U32),
    Col(MLEnt({4, 6, 5, 2, 1, 5}), offsetof(E5, column5), 6, MLC_OCTETS),
    Col(MLEnt({4, 6, 6, 2, 1, 6}), offsetof(E5, column6), 2, MLC_LOW16),
    Col(MLEnt({4, 6, 5, 2, 1, 7}), offsetof(E5, column7), 4, MLC_U32),
    Col(MLEnt({4, 6, 6, 2, 1, 8}), offsetof(E5, column8IsOne), 2, MLC_IS_ONE),
    Col(MLEnt({4, 6, 6, 2, 1, 9}), offsetof(E5, column9IsOne), 2, MLC_IS_ONE),
};

// The offsets are plain numbers: nine 4-byte words from 0 to 32, 36 bytes in all. Ent11417Record
// must keep that layout, since no field name ties the columns to it.
const MLItem kEnt11417Columns[] = {
    Col(MLEnt({1, 14, 1, 1, 1}), 0, 4, MLC_U32),   Col(MLEnt({1, 14, 1, 1, 17}), 4, 4, MLC_U32),
    Col(MLEnt({1, 14, 1, 1, 18}), 8, 4, MLC_U32),  Col(MLEnt({1, 14, 1, 1, 19}), 12, 4, MLC_U32),
    Col(MLEnt({1, 14, 1, 1, 20}), 16, 4, MLC_U32), Col(MLEnt({1, 14, 1, 1, 21}), 20, 4, MLC_U32),
    Col(MLEnt({1, 14, 1, 1, 22}), 24, 4, MLC_U32), Col(MLEnt({1, 14, 1, 1, 23}), 28, 4, MLC_U32),
    Col(MLEnt({1, 14, 1, 1, 24}), 32, 4, MLC_U32),
};

// --- atom 23: ipRouteTable; atom 39: zipTable -----------------------------------------------------
using IR = IpRouteRecord;
// ipRouteTable is indexed by the destination address, so an instance has four sub-identifiers,
// which is the length the Wide walks allow.
constexpr MLOid IpRoute(u16 c) { return MLMib2({4, 21, 1, c}); }
const MLItem kIpRouteColumns[] = {
    Col(IpRoute(1), offsetof(IR, destination), 4, MLC_IP_HOST),
    Col(IpRoute(2), offsetof(IR, ifIndex), 4, MLC_U32),
    Col(IpRoute(3), offsetof(IR, metric1), 4, MLC_U32),
    Col(IpRoute(4), offsetof(IR, metric2), 4, MLC_U32),
    Col(IpRoute(5), offsetof(IR, metric3), 4, MLC_U32),
    Col(IpRoute(6), offsetof(IR, metric4), 4, MLC_U32),
    Col(IpRoute(7), offsetof(IR, nextHop), 4, MLC_IP_HOST),
    Col(IpRoute(8), offsetof(IR, routeType), 4, MLC_U32),
    Col(IpRoute(9), offsetof(IR, routeProto), 4, MLC_U32),
    Col(IpRoute(10), offsetof(IR, ageSeconds), 4, MLC_U32),
    Col(IpRoute(11), offsetof(IR, mask), 4, MLC_OCTETS),
    Col(IpRoute(12), offsetof(IR, metric5), 4, MLC_U32),
};

using ZR = ZoneRecord;
// Column 2 of the table is not asked for. The walk over these columns is the one that starts from
// four zeros instead of one.
const MLItem kZoneColumns[] = {
    Col(MLMib2({13, 7, 1, 1, 1}), offsetof(ZR, zoneName), sizeof(ZR::zoneName), MLC_TEXT),
    Col(MLMib2({13, 7, 1, 1, 3}), offsetof(ZR, netStart), 2, MLC_NET16),
    Col(MLMib2({13, 7, 1, 1, 4}), offsetof(ZR, netEnd), 2, MLC_NET16),
    Col(MLMib2({13, 7, 1, 1, 5}), offsetof(ZR, state), 2, MLC_LOW8_WIDE),
};

// Walks: port pages take one sub-identifier per column slot, the others up to four.
constexpr u16 kAnyPort = 0xFFFF;
// The port walks differ from the Wide ones in the instance limit and the flag: here each column
// keeps its own sub-identifier in its slot, where a Wide row keeps one instance of up to four.
constexpr MLWalkRow Ports(const MLItem* columns, u8 count, ML_ROW_HOOK row)
{
    return {columns, count, 0, 0, 0, ML_NO_COUNT, kAnyPort, 0, row};
}
constexpr MLWalkRow Wide(const MLItem* columns, u8 count, ML_ROW_HOOK row = nullptr, u8 startZeros = 1)
{
    return {columns, count, 0, 0, 0, ML_NO_COUNT, 4, ML_WALK_WIDE, row, startZeros};
}

// kPortPageRows points into this table by index, so a new walk goes at the end, or the indexes
// after it must be changed. The first three pairs are the short and long form of a page, in that
// order.
const MLWalkRow kWalks[] = {
    Ports(kProtocolColumns, 4, ShortProtocolRow), Ports(kProtocolColumns, 6, nullptr),
    Ports(kConfigColumns, 7, ConfigRow),          Ports(kConfigColumns, 8, ConfigRow),
    Ports(kSessionColumns, 4, SessionRow),        Ports(kSessionColumns, 11, SessionRow),
    Ports(kModemColumns, 11, ModemRow),           Wide(kEnt463Columns, 7, FilteredRow),
    Wide(kEnt465Columns, 8),                      Wide(kEnt11417Columns, 9),
    Wide(kIpRouteColumns, 12),                    Wide(kZoneColumns, 4, nullptr, 4),
};

constexpr MLAtomRow Walk(u8 atom, u32* word, ML_COMPLETION completion, u16 size, const MLWalkRow* walk, u16 tag)
{
    return {atom, ML_FORM_COLUMN_WALK, word, completion, size, ML_CLEAR_NONE, nullptr, nullptr, walk, 1,
            nullptr, nullptr, tag};
}

// The two atoms of a page share one reply word and one tag and differ in their walk. The record
// size has to be that of the struct whose offsets the walk's columns use.
const MLAtomRow kPortPageRows[] = {
    Walk(ATOM_INFO_PAGE_13, ML_REPLY_WORD(ATOM_INFO_PAGE_13), sizeof(PS), &kWalks[0], 13),
    Walk(ATOM_INFO_PAGE_13_ALT, ML_REPLY_WORD(ATOM_INFO_PAGE_13), sizeof(PS), &kWalks[1],
         13),
    Walk(ATOM_INFO_PAGE_14, ML_REPLY_WORD(ATOM_INFO_PAGE_14), sizeof(PC), &kWalks[2], 14),
    Walk(ATOM_INFO_PAGE_14_NEW, ML_REPLY_WORD(ATOM_INFO_PAGE_14), sizeof(PC), &kWalks[3], 14),
    Walk(ATOM_INFO_PAGE_15, ML_REPLY_WORD(ATOM_INFO_PAGE_15), sizeof(SR), &kWalks[4], 15),
    Walk(ATOM_INFO_PAGE_15_NEW, ML_REPLY_WORD(ATOM_INFO_PAGE_15), sizeof(SR), &kWalks[5], 15),
    Walk(ATOM_INFO_PAGE_16, ML_REPLY_WORD(ATOM_INFO_PAGE_16), sizeof(MS), &kWalks[6], 16),
    Walk(ATOM_ENT_4_6_3_TABLE, ML_REPLY_WORD(ATOM_ENT_4_6_3_TABLE), sizeof(E3), &kWalks[7], 3),
    Walk(ATOM_ENT_4_6_5, ML_REPLY_WORD(ATOM_ENT_4_6_5), sizeof(E5), &kWalks[8], 4),
    Walk(ATOM_ENT_1_14_1_17, ML_REPLY_WORD(ATOM_ENT_1_14_1_17), sizeof(Ent11417Record), &kWalks[9], 5),
    Walk(ATOM_IP_ROUTES, ML_REPLY_WORD(ATOM_IP_ROUTES), sizeof(IR), &kWalks[10], 19),
    Walk(ATOM_ZONE_LIST, ML_REPLY_WORD(ATOM_ZONE_LIST), sizeof(ZR), &kWalks[11], 17),
};

// The Get Info pages and the zone list pass no result buffer; the walk keeps its rows in its
// own record. The pages refuse a request without a callback before anything is sent.
u32 RowsWalk(const MLGetArgs& a, ML_STEP entry, bool page)
{
    // The callback is demanded on the first call alone; a call with a task or a later state
    // belongs to a walk that has passed this test.
    if (page && !a.task && a.state == 0 && !a.recordCallback) {
        return ML_ERR_NO_CALLBACK;
    }
    // It is static because an asynchronous walk can outlive this call and its task may still hold
    // the pointer. The walks that come through here share it, so no hook of theirs may use the
    // caller's buffer for data.
    static u8 unused;
    // The arguments are const, so the buffer is filled in on a copy.
    MLGetArgs b = a;
    if (!b.resultBuffer) {
        b.resultBuffer = &unused;
    }
    return MLOpsFrameworkGet(b, entry);
}

} // namespace

// Each getter hands itself over as the step routine, so later steps of a walk pass through
// RowsWalk again. Where two atoms share a getter, the atom in the arguments tells the walks apart.
u32 MLGetProtocolStates(const MLGetArgs& a) { return RowsWalk(a, MLGetProtocolStates, true); }
u32 MLGetPortConfigs(const MLGetArgs& a) { return RowsWalk(a, MLGetPortConfigs, true); }
u32 MLGetPortSessions(const MLGetArgs& a) { return RowsWalk(a, MLGetPortSessions, true); }
u32 MLGetModemStatus(const MLGetArgs& a) { return RowsWalk(a, MLGetModemStatus, true); }
// Atom 30 does not go through RowsWalk: its buffer holds the filter that FilteredRow reads, and
// the one-byte buffer put in for a null one would be too small for that.
u32 MLGetAtom30(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetAtom30); }
u32 MLGetAtom53(const MLGetArgs& a) { return RowsWalk(a, MLGetAtom53, false); }
u32 MLGetAtom54(const MLGetArgs& a) { return RowsWalk(a, MLGetAtom54, false); }
u32 MLGetIpRoutes(const MLGetArgs& a) { return RowsWalk(a, MLGetIpRoutes, false); }
u32 MLGetZoneList(const MLGetArgs& a) { return RowsWalk(a, MLGetZoneList, false); }

void MLInstallInfoHandlers(const MLHandlerInstaller& install)
{
    // The getters give the framework no row, only the arguments and themselves, so the rows must
    // be registered under their atoms for a request to find its columns. They are passed by
    // address out of a static table.
    for (const MLAtomRow& s : kPortPageRows) {
        MLRegisterAtomRow(s.atom, &s);
    }
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_13, MLGetProtocolStates);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_13_ALT, MLGetProtocolStates);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_14, MLGetPortConfigs);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_14_NEW, MLGetPortConfigs);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_15, MLGetPortSessions);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_15_NEW, MLGetPortSessions);
    install.get(ML_REQ_GET, ATOM_INFO_PAGE_16, MLGetModemStatus);
    install.get(ML_REQ_GET, ATOM_ENT_4_6_3_TABLE, MLGetAtom30);
    install.get(ML_REQ_GET, ATOM_ENT_4_6_5, MLGetAtom53);
    install.get(ML_REQ_GET, ATOM_ENT_1_14_1_17, MLGetAtom54);
    install.get(ML_REQ_GET, ATOM_IP_ROUTES, MLGetIpRoutes);
    install.get(ML_REQ_GET, ATOM_ZONE_LIST, MLGetZoneList);
}
