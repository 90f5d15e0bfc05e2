// Native device block, device summary, port users and string list (atoms 8, 9, 10, 11, 40):
// rows over the engine, and the native writes.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers.h"

namespace {

// Reads and writes the native device block, a summary that joins the block with SNMP settings, the
// port users and a list of strings. Plain reads are tables: an atom row names its status word,
// record size and request rows, and MLRunSingleRead works from it. The writes and the port user
// read are written out as code because they chain several steps, where a later one depends on what
// came before. Atoms 8 to 11 share one status word and the strings have their own.
// MLInstallNativeHandlers ties the functions to their atoms.
u32 g_blockStatus = 0;   // atoms 8, 9, 10 and 11 share it
u32 g_stringsStatus = 0;
u32 BlockCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_blockStatus = s, 0; }
u32 StringsCompletion(u32 s, IPX_REQUEST_BLOCK*) { return g_stringsStatus = s, 0; }

const u8 kReadBlock[] = {16};
const u8 kReadStrings[] = {20, 3, 0, 0};

// --- atom 8: the block's excerpt -----------------------------------------------------------------

const MLItem kExcerpt[] = {
    {{}, {ML_BLOCK_LAST, 1, MLC_RAW, offsetof(DeviceBlockExcerpt, last)}, 0},
    {{}, {ML_BLOCK_SETTINGS, 8, MLC_RAW, offsetof(DeviceBlockExcerpt, settings)}, 0},
};
// MLSetDeviceBlock uses this row too, to cut the old excerpt out of a block it has read itself, so
// a change to kExcerpt affects both the read and the write.
const MLRequestRow kBlockRequests[] = {
    {ML_PDU_NATIVE, kExcerpt, 2, 0, kReadBlock, 1, ML_DEVICE_BLOCK_SIZE, 0}, ML_REQUESTS_END};
const MLRequestRow* const kBlockVariants[] = {kBlockRequests};
const MLAtomRow kBlockRow = {ATOM_DEVICE_BLOCK, ML_FORM_REQUESTS, &g_blockStatus, BlockCompletion,
                               sizeof(DeviceBlockExcerpt), ML_CLEAR_NONE, nullptr, kBlockVariants, nullptr, 0,
                               nullptr, nullptr, 0};

// --- atom 9: the block and the port 1 settings ------------------------------------------------

constexpr u16 kSummaryBlock = offsetof(DeviceSummaryRecord, block);
// Copies the whole block unconverted, so the record keeps the device's own bytes and
// MLSetDeviceSummary can send them back as they are.
const MLItem kSummaryBlockItem[] = {{{}, {0, ML_DEVICE_BLOCK_SIZE, MLC_RAW, kSummaryBlock}, 0}};
const MLItem kSummary[] = {
    {MLEnt({2, 2, 1, 1, 1, 1, 1}), {offsetof(DeviceSummaryRecord, portName), 48, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 2, 1}), {offsetof(DeviceSummaryRecord, portTicks), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 5, 2, 0}), {offsetof(DeviceSummaryRecord, value152), 4, MLC_U32, 0}, 0},
    {MLEnt({2, 2, 2, 1, 1, 1, 1}), {offsetof(DeviceSummaryRecord, value22211), 4, MLC_U32, 0}, 0},
    {MLEnt({2, 2, 4, 1, 0}), {offsetof(DeviceSummaryRecord, value2241), 4, MLC_U32, 0}, 0},
    {MLEnt({2, 2, 3, 1, 0}), {offsetof(DeviceSummaryRecord, value2231), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 5, 3, 0}), {offsetof(DeviceSummaryRecord, digest), 28, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 5, 1, 0}), {offsetof(DeviceSummaryRecord, value2251), 4, MLC_U32, 0}, 0},
};
// The last object exists only from image version 1.1 on, other than 1.0 of major 1.
constexpr u16 kImageMajor = kSummaryBlock + ML_BLOCK_IMAGE_VERSION;
// The block has to come first: the condition on the Get's last object looks at kImageMajor, a byte
// inside the part of the record that the first request fills.
const MLRequestRow kSummaryRequests[] = {
    {ML_PDU_NATIVE, kSummaryBlockItem, 1, 0, kReadBlock, 1, ML_DEVICE_BLOCK_SIZE, 0},
    {SNMP_PDU_GET, kSummary, 8, ML_REQ_CHECK_FIRST | ML_REQ_LAST_IF, nullptr, 0, 0, kImageMajor},
    ML_REQUESTS_END};
const MLRequestRow* const kSummaryVariants[] = {kSummaryRequests};
const MLAtomRow kSummaryRow = {ATOM_DEVICE_SUMMARY, ML_FORM_REQUESTS, &g_blockStatus, BlockCompletion,
                                 sizeof(DeviceSummaryRecord), ML_CLEAR_RECORD, nullptr, kSummaryVariants, nullptr, 0,
                                 nullptr, nullptr, 0};

// Mirrors kSummary object for object, with set conversions in place of the read ones. The
// conditional object must stay last, because ML_REQ_LAST_IF goes by position.
const MLItem kSummarySet[] = {
    {MLEnt({2, 2, 1, 1, 1, 1, 1}), {offsetof(DeviceSummaryRecord, portName), 48, MLC_SET_STRING, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 2, 1}), {offsetof(DeviceSummaryRecord, portTicks), 4, MLC_SET_TICKS, 0}, 0},
    {MLEnt({1, 5, 2, 0}), {offsetof(DeviceSummaryRecord, value152), 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({2, 2, 2, 1, 1, 1, 1}), {offsetof(DeviceSummaryRecord, value22211), 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({2, 2, 4, 1, 0}), {offsetof(DeviceSummaryRecord, value2241), 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({2, 2, 3, 1, 0}), {offsetof(DeviceSummaryRecord, value2231), 4, MLC_SET_INTEGER, 0}, 0},
    {MLEnt({1, 5, 3, 0}), {offsetof(DeviceSummaryRecord, digest), 28, MLC_SET_STRING, 16}, 0},
    {MLEnt({2, 2, 5, 1, 0}), {offsetof(DeviceSummaryRecord, value2251), 4, MLC_SET_INTEGER, 0}, 0},
};
// The version tested here is the one in the caller's record, since a summary set reads no block
// from the device.
const MLRequestRow kSummarySetRequest = {SNMP_PDU_SET, kSummarySet, 8, ML_REQ_LAST_IF, nullptr, 0, 0, kImageMajor};

// --- atoms 10 and 11: port users -----------------------------------------------------------------

constexpr u16 kPort1 = offsetof(DeviceStatusBlock, ports);
// The clock is stored twice: deviceTime and upTime both take the same four bytes of the block.
const MLItem kUsersFromBlock[] = {
    {{}, {ML_BLOCK_NAME_LENGTH, 48, MLC_NATIVE_NAME, offsetof(DeviceStatusBlock, name)}, 0},
    {{}, {ML_BLOCK_DIGEST, 8, MLC_RAW, offsetof(DeviceStatusBlock, digest)}, 0},
    {{}, {ML_BLOCK_IMAGE_VERSION, 4, MLC_NATIVE_STATUS_VERSION, offsetof(DeviceStatusBlock, imageVersion)}, 0},
    {{}, {ML_BLOCK_ROM_VERSION, 4, MLC_NATIVE_STATUS_VERSION, offsetof(DeviceStatusBlock, romVersion)}, 0},
    {{}, {ML_BLOCK_HARDWARE, 4, MLC_NATIVE_HARDWARE, offsetof(DeviceStatusBlock, hardwareVersion)}, 0},
    {{}, {ML_BLOCK_CLOCK, 4, MLC_RAW, offsetof(DeviceStatusBlock, deviceTime)}, 0},
    {{}, {ML_BLOCK_CLOCK, 4, MLC_RAW, offsetof(DeviceStatusBlock, upTime)}, 0},
    {{}, {ML_BLOCK_FREE_MEMORY, 4, MLC_NATIVE_BE32, offsetof(DeviceStatusBlock, freeMemory)}, 0},
    {{}, {ML_BLOCK_TOTAL_MEMORY, 4, MLC_NATIVE_BE32, offsetof(DeviceStatusBlock, totalMemory)}, 0},
};
// A single row without ML_REQUESTS_END, because MLGetPortUsers passes it to MLStoreNative directly
// and not as a list of requests.
const MLRequestRow kUsersBlock = {ML_PDU_NATIVE, kUsersFromBlock, 9, 0, kReadBlock, 1, ML_DEVICE_BLOCK_SIZE, 0};
// kPort1 shifts the PortStatusRecord offsets to the first element of ports, so these values land
// behind the header fields that kUsersFromBlock fills.
const MLItem kUsersPort[] = {
    {MLEnt({2, 2, 1, 1, 1, 1, 1}), {kPort1 + offsetof(PortStatusRecord, portName), 48, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 5, 1}), {kPort1 + offsetof(PortStatusRecord, userName), 33, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 4, 1}), {kPort1 + offsetof(PortStatusRecord, state), 4, MLC_U32, 0}, 0},
};
// The same three objects as in kUsersPort, but stored in the header fields name, digest and mode,
// because the alternative atom fills neither the header from the block nor a port record.
const MLItem kUsersHeader[] = {
    {MLEnt({2, 2, 1, 1, 1, 1, 1}), {offsetof(DeviceStatusBlock, name), 48, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 5, 1}), {offsetof(DeviceStatusBlock, digest), 28, MLC_TEXT, 0}, 0},
    {MLEnt({2, 2, 1, 1, 1, 4, 1}), {offsetof(DeviceStatusBlock, mode), 4, MLC_U32, 0}, 0},
};
// Indexed by MLGetPortUsers: 0 for ATOM_PORT_USERS, 1 for ATOM_PORT_USERS_ALT.
const MLRequestRow kUsersSnmp[2] = {{SNMP_PDU_GET, kUsersPort, 3, 0, nullptr, 0, 0, 0},
                                     {SNMP_PDU_GET, kUsersHeader, 3, 0, nullptr, 0, 0, 0}};

// --- atom 40: the string list ---------------------------------------------------------------------

// Hands each entry of the list to the callback: 0x8023 while another follows, 0x8022 for the
// last. An entry that runs past the bytes received ends the list before it.
u32 DeliverStrings(ML_TASK* t, u16, u8* record)
{
    const u8* reply = t->reply;
    u16 length = t->replyCheck.length;
    // Entries start behind four leading bytes, each as a length byte and its text. With 2 'a' 'b'
    // 1 'c' from offset 4 and a length of 9, the first entry moves at to 7 and reports more data;
    // the second moves it to 9 and reports the end.
    u16 at = 4;
    // The bounds test stands first so that the length byte is read only inside the reply. A zero
    // length byte ends the list as well.
    auto fits = [&](u16 p) { return p < length && reply[p] != 0 && p + 1u + reply[p] <= length; };
    while (fits(at)) {
        u16 n = reply[at];
        // Every entry overwrites the same record, so a callback must use or copy the text before
        // it returns. A length byte allows 255 characters, which with the terminator takes 256
        // bytes.
        std::memcpy(record, reply + at + 1, n);
        record[n] = 0;
        at = static_cast<u16>(at + 1 + n);
        if (t->directCallback) {
            // Looking ahead with the already advanced offset is what tells the last entry from the
            // others. A list with no entries makes no callback at all and shows only in the return
            // value.
            t->directCallback(fits(at) ? ML_MORE_DATA : ML_END_OF_LIST, record);
        }
    }
    return ML_END_OF_LIST;
}
const MLRequestRow kStringRequests[] = {{ML_PDU_NATIVE, nullptr, 0, 0, kReadStrings, 4, 4, 0}, ML_REQUESTS_END};
const MLRequestRow* const kStringVariants[] = {kStringRequests};
const MLAtomRow kStringsRow = {ATOM_NATIVE_STRINGS, ML_FORM_REQUESTS, &g_stringsStatus, StringsCompletion,
                                 ML_NATIVE_STRING_SIZE, ML_CLEAR_NONE, nullptr, kStringVariants, nullptr, 0,
                                 nullptr, DeliverStrings, 0};

// These three answer the entry requests on the string list with success, sending nothing and
// leaving the caller's buffers untouched.
u32 NoOpGet(const MLGetArgs&) { return 0; }
u32 NoOpSetEntry(const MLSetEntryArgs&) { return 0; }
u32 NoOpDelete(const MLDeleteEntryArgs&) { return 0; }

// Reads the whole block in one synchronous exchange: 0, 0x800F, or 0x8010 when it is short.
u32 ReadBlock(const MLSetArgs& a, u8* reply)
{
    u16 length = 0;
    // The exchange is given no buffer size, so callers pass a reply of ML_PACKET_SIZE bytes.
    if (MLOpsNativeExchange(a.address, kReadBlock, 1, reply, &length, a.cancelCheck) != 0) {
        return ML_ERR_COMMS;
    }
    return length < ML_DEVICE_BLOCK_SIZE ? u32{ML_ERR_SNMP} : 0u;
}

// Only the success of the exchange is reported; what the device answers lands in reply and is not
// examined.
u32 WriteBlock(const MLSetArgs& a, const u8* block, u8* reply)
{
    // Two header bytes, 17 and 0, go in front of the block, which therefore starts at offset 2.
    u8 packet[2 + ML_DEVICE_BLOCK_SIZE] = {17, 0};
    std::memcpy(packet + 2, block, ML_DEVICE_BLOCK_SIZE);
    u16 length = 0;
    return MLOpsNativeExchange(a.address, packet, sizeof packet, reply, &length, a.cancelCheck) ? u32{ML_ERR_COMMS}
                                                                                              : 0u;
}

} // namespace

u32 MLGetDeviceBlock(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetDeviceBlock, kBlockRow); }
u32 MLGetDeviceSummary(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetDeviceSummary, kSummaryRow); }
u32 MLGetNativeStrings(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetNativeStrings, kStringsRow); }

// A read, change and write of the full block: secondBuffer holds the wanted excerpt, resultBuffer
// receives the one that was in force. The two must not overlap, because the old excerpt is stored
// before the wanted one is read.
u32 MLSetDeviceBlock(const MLSetArgs& a)
{
    if (!a.resultBuffer || !a.secondBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    u8 reply[ML_PACKET_SIZE];
    if (u32 r = ReadBlock(a, reply)) {
        return r; // a short block is never written back
    }
    auto* old = static_cast<u8*>(a.resultBuffer);
    // Has to happen before reply is patched below, or the caller would get the new values back as
    // the old ones. ReadBlock has already made sure that the full size is there.
    MLStoreNative(kBlockRequests[0], reply, ML_DEVICE_BLOCK_SIZE, old);
    const auto* wanted = static_cast<const DeviceBlockExcerpt*>(a.secondBuffer);
    // Only these two fields change; all other bytes go back as the device just sent them.
    reply[ML_BLOCK_LAST] = wanted->last;
    std::memcpy(reply + ML_BLOCK_SETTINGS, wanted->settings, sizeof wanted->settings);
    u8 scratch[ML_PACKET_SIZE];
    return WriteBlock(a, reply, scratch);
}

// Unlike MLSetDeviceBlock this reads nothing first: the block in the record is sent whole, so the
// caller must supply a complete one, for instance from MLGetDeviceSummary.
u32 MLSetDeviceSummary(const MLSetArgs& a)
{
    if (!a.secondBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    const auto* record = static_cast<const u8*>(a.secondBuffer);
    u8 reply[ML_PACKET_SIZE];
    if (u32 r = WriteBlock(a, record + kSummaryBlock, reply)) {
        return r; // the settings are not sent over a block that did not arrive
    }
    return MLOpsSetRequest(a, kSummarySetRequest, record);
}

// Runs two exchanges on one task, first the native block and then an SNMP Get. For ATOM_PORT_USERS
// the block and the operating mode must both arrive before the Get is sent. For the alternative
// atom the block's result is dropped and the Get alone decides the outcome.
u32 MLGetPortUsers(const MLGetArgs& a)
{
    if (!a.resultBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    // Works on a copy, so the caller's arguments keep their state and task.
    MLGetArgs start = a;
    start.state = 0;
    start.task = nullptr;
    ML_TASK* t = nullptr;
    // Both forms report to the same status word and differ only in the socket, so the native
    // exchange must be over before the SNMP one starts.
    MLSingleForm native{&g_blockStatus, BlockCompletion, ML_SOCKET_NATIVE};
    MLSingleForm snmp{&g_blockStatus, BlockCompletion, ML_SOCKET_SNMP};
    if (u32 r = MLSingleStart(start, MLGetPortUsers, native, &t)) {
        return r;
    }
    t->async = 0; // every call runs to its end; the flag only decides the callbacks
    auto* record = static_cast<u8*>(a.resultBuffer);
    auto* b = static_cast<DeviceStatusBlock*>(a.resultBuffer);
    bool alt = a.atom == ATOM_PORT_USERS_ALT;
    u16 retries = t->retries;
    if (alt) {
        t->retries = 0; // the block's outcome is not used: one send
    }
    std::memcpy(t->request, kReadBlock, 1);
    t->requestLength = 1;
    u32 r = MLSingleSend(t, native);
    if (r == 0) {
        r = MLSingleWait(t, native);
    }
    // The SNMP Get below gets the caller's retry count again, also after the single send of the
    // alternative atom.
    t->retries = retries;
    if (!alt) {
        if (r == 0) {
            r = MLStoreNative(kUsersBlock, t->reply, t->replyCheck.length, record);
        }
        if (r == 0) {
            // Goes through the mode atom, whose row has its own status word, so g_blockStatus is
            // not disturbed.
            r = MLReadOpMode(a.community, a.address, 0, 0, a.cancelCheck, &b->mode);
        }
        if (r) {
            // Without a callback the failure reaches the caller through the return value alone.
            t->directCallback = nullptr;
            return MLSingleFinish(t, r, record);
        }
        std::memset(b->digest + 8, 0, 27 - 8); // its first 27 bytes cleared, the block's 8 in front
        // These values are fixed here and not read from the device; one port matches the single
        // port record that kUsersPort fills.
        b->gmtOffset = 0;
        b->protocolFlags = 0x4;
        b->functionFlags = 0xD;
        b->portCount = 1;
        // An asynchronous caller sees the record now with its header complete, while the port
        // fields still wait for the Get below.
        if (a.async && t->directCallback) {
            t->directCallback(0, record);
        }
    }
    const MLRequestRow& q = kUsersSnmp[alt ? 1 : 0];
    // The task is reused, so its socket, bindings and PDU type are all set anew before the second
    // send.
    t->address.socket = ML_SOCKET_SNMP;
    SnmpFreeVarBinds(t->snmpContext);
    t->snmpContext->pduType = SNMP_PDU_GET;
    r = MLAddBindings(t->snmpContext, q.items, q.count, nullptr);
    if (r == 0) {
        r = MLSingleSend(t, snmp);
    }
    if (r == 0) {
        r = MLSingleWait(t, snmp);
    }
    if (r == 0) {
        r = MLSingleDecode(t);
    }
    if (r == 0) {
        r = MLStoreBindings(t->snmpContext, q, record);
    }
    // A synchronous caller gets its result from the return value and the filled record, with no
    // callback.
    if (!a.async) {
        t->directCallback = nullptr;
    }
    return MLSingleFinish(t, r, record);
}

// Builds one packet from the byte 21 and all the strings, each behind its length: "ab" and "c"
// become 21 2 'a' 'b' 1 'c', six bytes. The list is replaced by a single packet or not sent at
// all.
u32 MLSetNativeStrings(const MLSetArgs& a)
{
    if (!a.secondBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    const auto* list = static_cast<const NativeStringsRecord*>(a.secondBuffer);
    u8 packet[ML_PACKET_SIZE];
    u16 length = 0;
    packet[length++] = 21;
    for (u16 i = 0; i < list->count; ++i) {
        const char* s = list->strings ? list->strings[i] : nullptr;
        // The scan stops at 256, one more than a length byte can hold, so a result of 256 means
        // too long. A null string counts as empty.
        std::size_t n = s ? strnlen(s, 256) : 0;
        // The 1 is the length byte, so the entry is checked as a whole before any part of it is
        // written.
        if (n > 255 || length + 1u + n > ML_PACKET_SIZE) {
            return ML_ERR_BUILD_PACKET; // nothing is sent
        }
        packet[length++] = static_cast<u8>(n);
        std::memcpy(packet + length, s, n);
        length = static_cast<u16>(length + n);
    }
    u8 reply[ML_PACKET_SIZE];
    u16 got = 0;
    u32 x = MLOpsNativeExchange(a.address, packet, length, reply, &got, a.cancelCheck);
    return x == 0 ? 0u : MLDriverError(x, ML_ERR_COMMS);
}

// Both port user atoms lead to one function, which tells them apart by a.atom; no set is installed
// for them. For the strings, an entry get returns the same list as the plain get.
void MLInstallNativeHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_DEVICE_BLOCK, MLGetDeviceBlock);
    install.set(ATOM_DEVICE_BLOCK, MLSetDeviceBlock);
    install.get(ML_REQ_GET, ATOM_DEVICE_SUMMARY, MLGetDeviceSummary);
    install.set(ATOM_DEVICE_SUMMARY, MLSetDeviceSummary);
    install.get(ML_REQ_GET, ATOM_PORT_USERS, MLGetPortUsers);
    install.get(ML_REQ_GET, ATOM_PORT_USERS_ALT, MLGetPortUsers);
    install.get(ML_REQ_GET, ATOM_NATIVE_STRINGS, MLGetNativeStrings);
    install.get(ML_REQ_GET_ENTRY, ATOM_NATIVE_STRINGS, MLGetNativeStrings);
    install.set(ATOM_NATIVE_STRINGS, MLSetNativeStrings);
    install.get(ML_REQ_GET_NEXT_ENTRY, ATOM_NATIVE_STRINGS, NoOpGet);
    install.setEntry(ATOM_NATIVE_STRINGS, NoOpSetEntry);
    install.deleteEntry(ATOM_NATIVE_STRINGS, NoOpDelete);
    install.get(ML_REQ_GET_EXACT_ENTRY, ATOM_NATIVE_STRINGS, NoOpGet);
}
