// Basic types, result codes, atoms and the address and request blocks of the Message Library.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

// Result codes. Handlers return 32-bit codes; MLRequest hands back the low 16 bits.
enum : u32 {
    ML_OK = 0,
    ML_ERR_ILLEGAL_CALL = 0x8001,
    ML_ERR_NO_MEMORY = 0x8002,
    ML_ERR_TASK_LIST_EMPTY = 0x8003,
    ML_ERR_TASK_LIST_FULL = 0x8004,
    ML_ERR_IP_NOT_INIT = 0x8005,
    ML_ERR_IPX_NOT_INIT = 0x8006,
    ML_ERR_ATALK_NOT_INIT = 0x8007,
    ML_ERR_NETBEUI_NOT_INIT = 0x8008,
    ML_ERR_TASK_NOT_FOUND = 0x8009,
    ML_ERR_BAD_TASK_ID = 0x800A,
    ML_ERR_BUILD_PACKET = 0x800B,
    ML_ERR_WRONG_DEVICE_TYPE = 0x800C,
    ML_ERR_PROTOCOL = 0x800D,
    ML_ERR_COMMS_CHECK = 0x800E,
    ML_ERR_COMMS = 0x800F,
    ML_ERR_SNMP = 0x8010,          // 0x8011..0x801F: 0x8010 + SNMP error-status
    ML_ERR_SNMP_TOO_BIG = 0x8011,
    ML_ERR_SNMP_NO_SUCH_NAME = 0x8012,
    ML_ERR_SNMP_BAD_VALUE = 0x8013,
    ML_ERR_SNMP_READ_ONLY = 0x8014,
    ML_ERR_SNMP_GEN_ERR = 0x8015,
    ML_ERR_SNMP_AUTH = 0x8020,
    ML_ERR_TIMEOUT = 0x8021,
    ML_END_OF_LIST = 0x8022,
    ML_MORE_DATA = 0x8023,
    ML_ERR_NO_USERS = 0x8024,
    ML_ERR_NO_STREAM = 0x8025,
    ML_ERR_SFTP = 0x8026,
    ML_ERR_OVERRUN = 0x8027,
    ML_ERR_CANCELLED = 0x8028,
    ML_ERR_LOGIN = 0x8029,
    ML_ERR_SNMP_AUTH2 = 0x802A,
    ML_ERR_BAD_VARIABLE = 0x802B,
    ML_ERR_NOT_INITIALISED = 0x802C,
    ML_ERR_TOO_LARGE = 0x802F,
    ML_REQUEST_BUILT = 0x8030,
    ML_TASK_DONE = 0x8031,
    ML_ERR_NO_CALLBACK = 0x8032,
    ML_ERR_NO_BUFFER = 0x8033,
    ML_ERR_INVALID_DATA = 0x8035,
    ML_ERR_ZONE_FILTERS = 0x8036,
    ML_ERR_FILE_OPEN = 0x8037,
    ML_ERR_FILE_READ = 0x8038,
    ML_ERR_FILE_WRITE = 0x8039,
    ML_ERR_UNKNOWN_SECTION = 0x803A,
    ML_ERR_BAP = 0x803B,
};

// True for 0 and every code of the result table (0x8001..0x803B less the unused ones).
bool MLIsKnownResult(u32 code);

// Request types of MLRequest.
enum ML_REQUEST_TYPE : u8 {
    ML_REQ_INIT = 0,
    ML_REQ_SHUTDOWN = 1,
    ML_REQ_CANCEL = 2,
    ML_REQ_PROBE = 3,
    ML_REQ_POLL = 4,
    ML_REQ_GET = 8,
    ML_REQ_SET = 10,
    ML_REQ_GET_ENTRY = 11,
    ML_REQ_GET_NEXT_ENTRY = 12,
    ML_REQ_SET_ENTRY = 13,
    ML_REQ_DELETE_ENTRY = 14,
    ML_REQ_GET_EXACT_ENTRY = 15,
    ML_REQ_NOOP = 16,
};

enum : u16 { ML_PROTOCOL_IPX = 4 };

// Atoms: what a request reads or writes.
enum ML_ATOM : u8 {
    ATOM_OPMODE = 0,
    ATOM_DEVICE_COMMAND = 1,
    ATOM_IDENTITY = 2,
    ATOM_VERSION_INFO = 3,
    ATOM_CONTROL = 4,
    ATOM_PORT_COUNT = 5,
    ATOM_ADMIN_DIGEST = 6,
    ATOM_DATE_TIME = 7,
    ATOM_DEVICE_BLOCK = 8,
    ATOM_DEVICE_SUMMARY = 9,
    ATOM_PORT_USERS = 10,
    ATOM_PORT_USERS_ALT = 11,
    ATOM_LEGACY_CONFIG = 12,
    ATOM_PORT_TABLE = 13,
    ATOM_LEGACY_PORT_ROWS = 14,
    ATOM_USER_TABLE = 15,
    ATOM_USER_TABLE_V2 = 16,
    ATOM_USER_FILE_V1 = 17,
    ATOM_USER_FILE_V2 = 18,
    ATOM_USER_ENTRY = 19,
    ATOM_IPX_STATS = 20,
    ATOM_IPX_ROUTES = 21,
    ATOM_IP_STATS = 22,
    ATOM_IP_ROUTES = 23,
    ATOM_IP_ADDRESSES = 24,
    ATOM_APPLETALK_PORTS = 25,
    ATOM_TOKEN_RING_STATS = 26,
    ATOM_ETHERNET_STATS = 27,
    ATOM_ENT_4_6_2 = 28,
    ATOM_ENT_4_6_3 = 29,
    ATOM_ENT_4_6_3_TABLE = 30,
    ATOM_ACTIVITY_LOG = 31,
    ATOM_ENT_2_1_1 = 32,
    ATOM_RS232 = 33,
    ATOM_RS232_ALT = 34,
    ATOM_PORT_STATUS = 35,
    ATOM_PORT_ROWS = 36,
    ATOM_MODEM_TABLE = 37,
    ATOM_APPLETALK_ROUTES = 38,
    ATOM_ZONE_LIST = 39,
    ATOM_NATIVE_STRINGS = 40,
    ATOM_APPLETALK_STATS = 41,
    ATOM_APPLETALK_STATS2 = 42,
    ATOM_GENERAL_INFO = 43,
    ATOM_GENERAL_INFO_ALT = 44,
    ATOM_INFO_PAGE_13 = 45,
    ATOM_INFO_PAGE_13_ALT = 46,
    ATOM_ENT_1_12_2 = 47,
    ATOM_INFO_PAGE_14 = 48,
    ATOM_INFO_PAGE_14_NEW = 49,
    ATOM_INFO_PAGE_15 = 50,
    ATOM_INFO_PAGE_15_NEW = 51,
    ATOM_INFO_PAGE_16 = 52,
    ATOM_ENT_4_6_5 = 53,
    ATOM_ENT_1_14_1_17 = 54,
    ATOM_USER_LIST = 55,
    ATOM_USER_FILE_V3 = 56,
    ATOM_USER_LIST_V4 = 57,
    ATOM_USER_FILE_V4 = 58,
    ATOM_CONFIG = 59,
    ATOM_CONFIG_FILE = 60,
    ATOM_CONFIG_V300 = 61,
    ATOM_CONFIG_FILE_V300 = 62,
    ATOM_NONE = 255, // the device has no such record; never reaches the library
};
constexpr unsigned ML_ATOM_COUNT = 63;

// Well-known IPX sockets (host order).
enum : u16 {
    ML_SOCKET_SNMP = 0x900F,
    ML_SOCKET_TRAP = 0x9010,
    ML_SOCKET_NATIVE = 0x829D,
    ML_SOCKET_STREAM = 0x829E,
    ML_SOCKET_SAP = 0x0452,
    ML_SOCKET_RIP = 0x0453,
};

// Route record an ML_ADDRESS may point to; filled from RIP by the console, read by the driver.
struct IPX_ROUTE {
    u32 network;          // host order
    u16 hops;             // 0: the local segment
    u16 transportTime;    // ticks of 55 ms
    u8 immediateNode[6];  // router that advertised the route
};

// Device address.
struct ML_ADDRESS {
    u16 protocolSelector; // 4: IPX
    u8 network[4];        // network order
    u8 node[6];
    u16 socket;           // host order
    IPX_ROUTE* route;     // or null
    u8 packetType;        // 0 is sent as 4
    u16 serverType;       // SAP server type, host order
};

// Raw packet buffer of the native probe.
struct ML_BUFFER {
    u16 length;
    u8* data;
};

constexpr std::size_t ML_CREDENTIALS_SIZE = 69;

struct ML_TASK;

// Record callback: called as (result, record) by single-function handlers and as
// (result, VARIABLE_CONFIG_ITEM*) by framework handlers and the text codec.
using ML_RECORD_CALLBACK = u32 (*)(u32 result, void* record);
// Cancel check: a return of 1 abandons the wait for a reply.
using ML_CANCEL_CHECK = int (*)();

// The request block, filled by the caller and read only by MLRequest.
struct ML_REQUEST {
    u8 requestType;
    void* resultBuffer;
    void* secondBuffer;
    ML_RECORD_CALLBACK recordCallback;
    u16 protocolSelector;
    u16 taskId;
    u16 stepCount;
    u8 atom;
    const void* community;  // NUL-terminated string, or a 69-byte credential block (first byte 1)
    const void* key;
    ML_ADDRESS* address;
    u32 timeOut;            // seconds; 0: derived from the route
    u16 retries;            // at least 1; 0 is taken as 1
    u8 async;
    u8 reserved;
    ML_CANCEL_CHECK cancelCheck;
    u16* taskIdOut;
    const char* fileName;   // local-file atoms: the file name, of any length
};

// Argument blocks handed to the handlers, one per argument-list shape. The get-style block
// serves request types 8, 11, 12 and 15 (key and secondBuffer only where the type has them)
// and is also the form in which the scheduler calls a task's step: then only state, task,
// async (1) and atom are set and the handler takes the rest from its task.
struct MLGetArgs {
    u16 state;              // 0: start
    ML_TASK* task;          // null at the start
    u8 async;
    u8 atom;
    const void* community;
    void* resultBuffer;
    void* secondBuffer;     // type 12
    const void* key;        // types 11, 12, 15
    ML_ADDRESS* address;
    u32 timeOut;
    u16 retries;
    u8 reserved;
    ML_CANCEL_CHECK cancelCheck;
    ML_RECORD_CALLBACK recordCallback;
    u16* taskIdOut;
    const char* fileName;
};

struct MLSetArgs {          // type 10
    u8 atom;
    const void* community;
    void* resultBuffer;
    void* secondBuffer;
    ML_ADDRESS* address;
    u32 timeOut;
    u16 retries;
    ML_CANCEL_CHECK cancelCheck;
    ML_RECORD_CALLBACK recordCallback;
    const char* fileName;
};

struct MLSetEntryArgs {     // type 13
    u8 atom;
    const void* community;
    void* resultBuffer;
    void* secondBuffer;
    const void* key;
    ML_ADDRESS* address;
    u32 timeOut;
    u16 retries;
    ML_CANCEL_CHECK cancelCheck;
};

struct MLDeleteEntryArgs {  // type 14
    u8 atom;
    const void* community;
    const void* key;
    ML_ADDRESS* address;
    u32 timeOut;
    u16 retries;
    ML_CANCEL_CHECK cancelCheck;
};

using ML_GET_HANDLER = u32 (*)(const MLGetArgs&);
using ML_SET_HANDLER = u32 (*)(const MLSetArgs&);
using ML_SET_ENTRY_HANDLER = u32 (*)(const MLSetEntryArgs&);
using ML_DELETE_ENTRY_HANDLER = u32 (*)(const MLDeleteEntryArgs&);
// A task's entry has the form of a get-style handler.
using ML_STEP = ML_GET_HANDLER;

// 'retries' 0 is taken as 1 everywhere.
inline u16 MLRetries(u16 retries) { return retries == 0 ? 1 : retries; }

// The item handed to item callbacks.
struct VARIABLE_CONFIG_ITEM {
    u16 version;
    u16 dataTag;
    void* record;
    u16 first;
};
