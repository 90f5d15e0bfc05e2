// The file type in the registration database and the Program Manager group over DDE.
#include "setup/setup.h"

#include "platform/setupsys/ddeml.h"

#include <cstring>

namespace {

struct ClassesRootValue {
    const char* key;
    const char* value;
};
// The extension .qv points to the class Vexil, whose open command receives the file as %1.
const ClassesRootValue kFileType[] = {
    { "Vexil", "Vexil Connection File" },
    { ".qv", "Vexil" },
    { "Vexil\\shell\\open\\command", "pellix.exe %1" },
};

bool SetClassesRootValue(const char* key, const char* value)
{
    HKEY h = nullptr;
    if (RegCreateKey(HKEY_CLASSES_ROOT, key, &h) != ERROR_SUCCESS) {
        return false;
    }
    // With a null subkey the text becomes the default value of the key itself.
    RegSetValue(h, nullptr, REG_SZ, value, static_cast<DWORD>(std::strlen(value)));
    RegCloseKey(h);
    return true;
}

// What DdeStart has obtained so far, kept outside it so that DdeStop can release a session that
// was opened halfway.
struct DdeState {
    DWORD instance = 0;
    HSZ progman = nullptr;
    HCONV conv = nullptr;
    DWORD result = 0;
};
DdeState g_dde;

HDDEDATA DdeClientCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD)
{
    // Acknowledges advise data and answers null to all other transaction types.
    return type == XTYP_ADVDATA ? reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK)) : nullptr;
}

// Throws a number that tells which step failed. What was obtained before the throw stays in g_dde,
// so the caller must run DdeStop after a failure as well.
void DdeStart()
{
    if (g_dde.instance) {
        throw 1;
    }
    if (DdeInitialize(&g_dde.instance, DdeClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        // Zero keeps DdeStop from ending an instance that was never initialized.
        g_dde.instance = 0;
        throw 2;
    }
    g_dde.progman = DdeCreateStringHandle(g_dde.instance, "Progman", CP_WINANSI);
    if (!g_dde.progman) {
        throw 3;
    }
    g_dde.conv = DdeConnect(g_dde.instance, g_dde.progman, g_dde.progman, nullptr);
    if (!g_dde.conv) {
        throw 4;
    }
}

DWORD DdeExecuteCommand(const std::string& command, bool ack)
{
    // The size counts the terminating zero, which the receiver needs to find the end of the
    // command.
    HDDEDATA data = DdeCreateDataHandle(g_dde.instance, command.c_str(), static_cast<DWORD>(command.size() + 1), 0,
                                        nullptr, CF_TEXT, 0);
    if (!data) {
        throw 5;
    }
    // Cleared first, so that a transaction that fails without writing a result reads as not
    // acknowledged.
    g_dde.result = 0;
    // The length -1 says that the first argument is a data handle and not a buffer. The call waits
    // up to 10000 ms for the answer.
    DdeClientTransaction(data, static_cast<DWORD>(-1), g_dde.conv, nullptr, 0, XTYP_EXECUTE, 10000, &g_dde.result);
    if (ack && !(g_dde.result & DDE_FACK)) {
        throw 6;
    }
    return g_dde.result;
}

void DdeStop()
{
    // The string handle and the conversation belong to the instance, so they go before it. The
    // reset at the end lets DdeStart run again.
    if (g_dde.progman) {
        DdeFreeStringHandle(g_dde.instance, g_dde.progman);
    }
    if (g_dde.conv) {
        DdeDisconnect(g_dde.conv);
    }
    if (g_dde.instance) {
        DdeUninitialize(g_dde.instance);
    }
    g_dde = DdeState {};
}

// An item's file in the install folder; in double quotes when it holds a character that
// Program Manager would read as part of the command.
std::string ItemPath(const char* file)
{
    std::string path = JoinPath(g_setup.installDir, file);
    // With the install folder "c:\my app" the item becomes "c:\my app\readme.wri" in quotes,
    // because of the space.
    return path.find_first_of(",()[] ") == std::string::npos ? path : "\"" + path + "\"";
}

struct GroupCommand {
    const char* format; // %s: the item's file, when file is given
    const char* file;
    bool ack;
};
// The order matters: the group is created and shown first, since items go into the active group.
// ReplaceItem removes an old item and lets the following AddItem take its place; on a first
// install there is none to remove, so it needs no acknowledgement.
const GroupCommand kGroupCommands[] = {
    { "[CreateGroup (Vorn K490 Program Group)]", nullptr, true },
    { "[ShowGroup (Vorn K490 Program Group, 1)]", nullptr, true },
    { "[ReplaceItem (Vorn K490 Management Facility)]", nullptr, false },
    { "[AddItem (%s, Vorn K490 Management Facility)]", "k490mf.exe", true },
    { "[ReplaceItem (Management Facility Release Notes)]", nullptr, false },
    { "[AddItem (%s, Management Facility Release Notes)]", "readme.wri", true },
    { "[ReplaceItem (Vorn K490 Activity Logger)]", nullptr, false },
    { "[AddItem (%s, Vorn K490 Activity Logger)]", "k490al.exe", true },
};

} // namespace

bool RegisterConnectionFileType()
{
    for (const ClassesRootValue& v : kFileType) {
        if (!SetClassesRootValue(v.key, v.value)) {
            return false;
        }
    }
    return true;
}

// Registers the file type, then sends the group commands in table order; the first one that fails
// ends the sending. A DDE failure is told to the user in a box and the result is 1 either way.
int CreateProgramGroup(HWND hwnd)
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    RegisterConnectionFileType();
    try {
        DdeStart();
        for (const GroupCommand& c : kGroupCommands) {
            std::string command = c.format;
            if (c.file) {
                // A row with a file must have %s in its format: without it replace would throw
                // out_of_range, which the handler for int does not catch.
                command.replace(command.find("%s"), 2, ItemPath(c.file));
            }
            DdeExecuteCommand(command, c.ack);
        }
        SetCursor(old);
    } catch (int) {
        // The old cursor comes back before the box opens, so the user does not answer it under the
        // wait cursor.
        SetCursor(old);
        SetupBox(hwnd, "Unable to communicate with Program Manger.  Could not create program group and icons.", nullptr,
                 MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
    // Runs after success and failure alike and releases whatever DdeStart obtained.
    DdeStop();
    return 1;
}
