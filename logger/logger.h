// The activity logger K490AL: its global state and the routines its modules share.
//
// A plain window program: one main window with two list boxes, dialogs with dialog
// procedures, global state. The IPX interface is called directly.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ipx/ipx.h"
#include "platform/ui/core/draw.h"
#include "platform/ui/core/user.h"

#include "msglib/snmp.h"

// ---- ids -------------------------------------------------------------------------------------

enum : int {
    IDC_TRAPLIST = 1101,
    IDC_HEADERLIST = 1106,
    IDC_MESSAGETEXT = 1100,
    IDC_SELECTED = 1102,
    IDC_NOTSELECTED = 1103,
    IDC_ADD = 1104,
    IDC_REMOVE = 1105,
    IDC_PASSWORDTEXT = 100,
    IDC_PASSWORD = 101,
};

enum : int {
    IDM_SAVEAS = 1200,
    IDM_EXIT = 1201,
    IDM_COPY = 1211,
    IDM_SELECTALL = 1212,
    IDM_SELECTDEVICES = 1213,
    IDM_STARTLOGGING = 1214,
    IDM_STOPLOGGING = 1215,
    IDM_PREFERENCES = 1216,
    IDM_CUT = 1217,
    IDM_HELPCONTENTS = 1218,
    IDM_GLOSSARY = 1219,
    IDM_HELPONHELP = 1220,
    IDM_ABOUT = 1221,
};

enum : int {
    IDC_AUTOSAVE = 1300,
    IDC_COUNT = 1301,
    IDC_PURGE = 1302,
    IDC_FILENAME = 1303,
    IDC_ALARM = 1304,
    IDC_ICON = 1305,
    IDC_MESSAGE = 1306,
    IDC_MAXIMIZE = 1307,
    IDC_ERROR = 1308,
    IDC_INFORMATION = 1309,
    IDC_SYSTEM = 1310,
    IDC_CONFIGURATION = 1311,
    IDC_SERIAL = 1312,
    IDC_BROWSE = 1313,
};

// String table ids.
enum : UINT {
    IDS_OUTOFMEMORY = 1,
    IDS_NOSOCKET = 2,
    IDS_LOOKING = 3,
    IDS_LOOKINGDONE = 4,
    IDS_SAVECHANGES = 5,
    IDS_FILEFILTER = 8,
    IDS_SAVEAS = 9,
    IDS_PASSWORDFOR = 10,
    IDS_NOCOMMUNICATION = 11,
    IDS_HEADER = 12,
    IDS_KEY_AUTOSAVE = 13,
    IDS_KEY_COUNT = 14,
    IDS_KEY_PURGE = 15,
    IDS_KEY_FILENAME = 16,
    IDS_KEY_ALARM = 17,
    IDS_KEY_ACTION = 18,
    IDS_ACTION_ICON = 19,
    IDS_ACTION_MESSAGE = 20,
    IDS_ACTION_MAXIMIZE = 21,
    IDS_KEY_PRIORITY = 22,
    IDS_KEY_CLASS = 23,
    IDS_BADCOUNT = 24,
    IDS_AUTOSAVETO = 25,
    IDS_LISTFULL = 26,
    IDS_BEGINMARKER = 27,
    IDS_ENDMARKER = 28,
    IDS_ALARM = 29,
    IDS_NODIALOG = 31,
    IDS_INVALIDTRAP = 32,
    IDS_MODEL_002 = 34,
    IDS_MODEL_001 = 35,
    IDS_MODEL_012 = 38,
    IDS_MODEL_011 = 39,
};

constexpr UINT WM_TRAPPACKET = WM_USER + 100;
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashPeriodMs = 300;
constexpr UINT_PTR kRelinquishTimer = 2; // gives the IPX interface control while modal loops run
constexpr UINT kRelinquishPeriodMs = 10;
constexpr WORD kTrapSocket = 0x9010;
constexpr WORD kSnmpSocket = 0x900F;
constexpr int kListenCount = 8;
constexpr std::size_t kTrapQueueMax = 32768;
constexpr int kLineMax = 545; // a line's text form, without CR LF

extern const char kLoggerClass[];   // "K490:Logger"
extern const char kHelpFile[];      // "K490AL.HLP"
extern const char kLoggerSection[]; // "Logger"
extern const char kLoggedSection[]; // "Logged Devices"

#pragma pack(push, 1)
// One trap's numbers and texts, kept with its line (item data of the trap list).
struct TrapLineRecord {
    std::uint32_t column1;
    std::uint32_t priority;
    std::uint32_t trapClass;
    std::uint32_t timeStamp;
    std::uint32_t column5;
    char port[10];
    char user[33];
};
#pragma pack(pop)
static_assert(sizeof(TrapLineRecord) == 63);

enum : BYTE { ACTION_ICON = 1, ACTION_MESSAGE = 2, ACTION_MAXIMIZE = 3 };
enum : BYTE { PRIORITY_INFORMATION = 0x1, PRIORITY_ERROR = 0x2 };
enum : BYTE { CLASS_SYSTEM = 0x1, CLASS_CONFIGURATION = 0x2, CLASS_SERIAL = 0x4 };

struct LoggerSettingsRecord {
    WORD autosave;
    WORD messageCount;
    WORD purge;
    char fileName[129];
    WORD alarm;
    BYTE action;
    BYTE priorityFilter;
    BYTE classFilter;
};

// ---- global state ------------------------------------------------------------------------------

struct LoggerGlobals {
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HMENU menu = nullptr;
    DWORD ipxTask = 0;
    bool socketOpen = false;
    bool logging = true;
    HWND trapList = nullptr;
    HWND headerList = nullptr;
    HFONT listFont = nullptr;
    HICON icon = nullptr;
    int charWidth = 0;
    int charHeight = 0;
    int listExtent = 0;
    bool flashing = false;
    bool flashInverted = false;
    unsigned autosaveCounter = 0;
    bool autosaving = false;
    bool creationFailed = false;
    bool relinquishTimer = false; // the 10 ms timer of modal loops runs
    HWND statusWindow = nullptr;
    char iniPath[256] = {};
    BYTE stationAddress[12] = {}; // network, node, socket 0x9010 (network order)
};
extern LoggerGlobals g_logger;
extern LoggerSettingsRecord LoggerSettings;

// ---- shell (shell.cpp) -------------------------------------------------------------------------

// Runs the program: answers the message loop's exit code.
int LoggerMain(HINSTANCE instance, int show);
// Steps of the start up to the shown main window (the idle handler installed); null when the
// program ends there (a second copy, a failure after its box).
HWND StartLogger(HINSTANCE instance, int show);
// Loads the resources into the program's module (once per module).
bool LoadLoggerResources();
LRESULT LOGGERWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ABOUTPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CreateLogLists(HWND window);
void SetLoggingState(HMENU menu, bool on);
void ReleaseLoggerResources();
// The INI path from the environment value and the file search (step 2 of the start).
void FindIniPath(char* out, std::size_t size);
// Formats the string with one text argument and shows it (caption "Error").
void ShowErrorText(UINT id, const char* argument);
const char* LoadText(UINT id);
// The idle work: the IPX interface gets control; answers whether it saw activity.
BOOL LoggerIdle(LONG count);
// Gives the IPX interface control once.
void Relinquish();

// ---- lines (lines.cpp) -------------------------------------------------------------------------

void DeleteLine(HWND list, int index);
void DeleteAllLines(HWND list);
void DeleteSelectedLines(HWND list);
void FormatLineText(char* output, HWND list, int index);
BOOL WriteLine(std::string& file, HWND list, int index);
BOOL SaveSelectedLines(HWND list, std::string& file);
BOOL CopySelectionToClipboard(HWND owner);
void WidenListExtent(const char* line);
// Runs the open or save dialog; answers the chosen DOS path, empty after Cancel.
std::string PromptFileName(HWND owner, bool save, UINT titleId, UINT filterId);
// The whole file's bytes made of its current contents (when append) and more, written at once.
bool AppendToFile(const std::string& dosPath, const std::string& bytes, bool append);

// ---- traps (traps.cpp) -------------------------------------------------------------------------

bool PostTrapListens();
void CancelTrapListens();
void QueueTrapEcb(ECB* ecb);
void RECEIVEESRHANDLER(ECB* ecb);
void OnTrapPacket(HWND hwnd);
std::size_t QueuedTrapCount();
void ClearTrapQueue();
BOOL IsActivityTrap(const SNMP_CONTEXT* ctx);
void LookUpDeviceName(const BYTE* address, char* nodeText, char* name);
// The cached [Logged Devices] is read again at the next look-up.
void ForgetLoggedNames();
BOOL FormatTrapLine(const SNMP_CONTEXT* ctx, char* line, TrapLineRecord* record, const char* name,
                    const char* nodeText);
void FormatTrapTime(std::uint32_t timeStamp, char* output, std::size_t size);
HGLOBAL CopyTrapLineRecord(const TrapLineRecord* record);
const char* PriorityName(std::uint32_t priority);
// The node as twelve upper-case hexadecimal digits.
void FormatNodeKey(const BYTE* node, char* out);

// ---- preferences, autosave and alarms (prefs.cpp, autosave.cpp, alarm.cpp) -------------------

void ReadLoggerSettings();
BOOL ApplyPreferences(HWND dlg);
BOOL PREFPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ReadBoolean(const char* section, const char* key, BOOL defaultValue);
void WriteBoolean(const char* section, const char* key, BOOL value);
void WriteNumber(const char* section, const char* key, long value, bool isSigned);
const char* FindChar(const char* text, char c);
void AutosaveLines(HWND window, int n);
void WriteLogMarker(bool begin);
// Whether a line of this priority and class passes the filters.
bool AlarmPasses(std::uint32_t priority, std::uint32_t trapClass, BYTE priorityFilter, BYTE classFilter);
void RaiseAlarm(HWND window, std::uint32_t priority, std::uint32_t trapClass, int index);
HWND ShowStatusWindow(HWND owner, const char* text);
void SetStatusText(HWND window, const char* text);
void CloseStatusWindow(HWND window);
// Waits ms milliseconds on the tick count without handling messages (the IPX interface runs).
void PauseMs(DWORD ms);

// ---- devices (devices.cpp, register.cpp) ------------------------------------------------------

struct DeviceEntry {
    BYTE listedSelected;
    BYTE seen;
    BYTE selectedBefore;
    BYTE selectedNow;
    WORD serverType;
    BYTE address[12];
    std::string name;
};
constexpr int kMaxDevices = 128;
constexpr int kMaxSelected = 30;
struct DeviceTableRecord {
    DeviceEntry* entries[kMaxDevices] = {};
    int count = 0;
    int selected = 0;
};
extern DeviceTableRecord DeviceTable;
void EmptyDeviceTable();

BOOL DEVICEPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DiscoverDevices(HWND dlg, bool showStatus);
void AddDiscoveredDevice(HWND dlg, const char* name, WORD serverType, const BYTE* address);
void LoadLoggedDevices(HWND dlg);
void SaveLoggedDevices();
std::string DeviceLineText(const DeviceEntry& entry);

void ApplyDeviceSelection(HWND dlg);
// name: the device's name as the password prompt and the messages show it.
int LogInToDevice(const BYTE* address, const char* name, HWND owner);
BOOL GETPASSWDDLGFN(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
int CheckPasswordDigest(const char* password, BYTE* digestRecord);
int SnmpGet(const BYTE* address, const u16* object, BYTE* value, u16* length, const char* account,
            const char* password);
int SnmpSet(const BYTE* address, const u16* object, const void* value, u16 length, u8 type,
            const char* account, const char* password);
SNMP_CONTEXT* SnmpExchange(SNMP_CONTEXT* request, const char* account, const char* password);
u16 BuildCommunity(WORD socket, const char* account, const char* password, BYTE* out);
void FreeSnmpContext(SNMP_CONTEXT* ctx);
