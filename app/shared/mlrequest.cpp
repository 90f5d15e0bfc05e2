/*
 * Issues Message Library requests and turns their result codes into messages for the user.
 * PerformDeviceRequest only hands back the result; the caller passes it to
 * ReportMessageLibraryError, which stays silent for 0 and otherwise shows what
 * MessageLibraryErrorText builds. That text comes from a table that gives each known code a string
 * and the kind of header it goes under.
 */
#include "app/shared/mlrequest.h"

#include <cstring>

#include "msglib/mlapi.h"

namespace {

enum Header { COMMS, FILE_USE, ALONE };

struct ErrorText {
    u32 code;
    UINT string;
    Header header;
};

// Two codes may share a string, as 0x8020 and 0x802A do with 144. A code missing from the table,
// such as 0x8016, still produces a message through the general string 147. Each string number here
// must exist in the console's resource text.
constexpr ErrorText kErrors[] = {
    {0x8001, 100, COMMS}, {0x8002, 101, COMMS}, {0x8003, 102, COMMS}, {0x8004, 103, COMMS},
    {0x8005, 104, COMMS}, {0x8006, 105, COMMS}, {0x8007, 106, COMMS}, {0x8008, 107, COMMS},
    {0x8009, 108, COMMS}, {0x800A, 109, COMMS}, {0x800B, 110, COMMS}, {0x800C, 111, COMMS},
    {0x800D, 112, COMMS}, {0x800E, 113, COMMS}, {0x800F, 114, COMMS}, {0x8010, 115, COMMS},
    {0x8011, 116, COMMS}, {0x8012, 117, COMMS}, {0x8013, 118, COMMS}, {0x8014, 119, COMMS},
    {0x8015, 120, COMMS}, {0x8020, 144, COMMS}, {0x8021, 132, COMMS}, {0x8022, 133, COMMS},
    {0x8023, 134, COMMS}, {0x8024, 135, ALONE}, {0x8025, 136, COMMS}, {0x8026, 137, COMMS},
    {0x8027, 138, COMMS}, {0x8028, 139, ALONE}, {0x8029, 140, COMMS}, {0x802A, 144, COMMS},
    {0x802B, 146, COMMS}, {0x802C, 152, COMMS}, {0x802F, 153, COMMS}, {0x8035, 154, COMMS},
    {0x8036, 155, COMMS}, {0x8037, 156, FILE_USE}, {0x8038, 157, FILE_USE}, {0x8039, 158, FILE_USE},
    {0x803A, 159, COMMS}, {0x803B, 160, COMMS},
};

CString AppName()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszAppName : CString("K490 Management Facility");
}

} // namespace

u32 PerformDeviceRequest(u8 requestType, u8 atom, ML_ADDRESS* address, const void* community,
                         std::uintptr_t first, std::uintptr_t second, std::uintptr_t third)
{
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    ML_REQUEST r;
    // Clearing the block first leaves every field not set below at zero instead of stack garbage.
    std::memset(&r, 0, sizeof r);
    r.requestType = requestType;
    r.resultBuffer = reinterpret_cast<void*>(first);
    r.secondBuffer = reinterpret_cast<void*>(second);
    r.recordCallback = reinterpret_cast<ML_RECORD_CALLBACK>(third);
    r.atom = atom;
    r.community = community;
    r.address = address;
    r.timeOut = 0;
    r.retries = 3;
    r.async = 0;
    r.reserved = 1;
    if (!address)
        r.fileName = static_cast<const char*>(community); // a document request names its file here
    // The wait cursor calls are counted in pairs, so nothing between them may return early, or the
    // hourglass would stay.
    u32 result = MLRequest(&r);
    if (app)
        app->EndWaitCursor();
    return result;
}

CString MessageLibraryErrorText(const CString& name, u32 result, bool* alone)
{
    const ErrorText* found = nullptr;
    for (const ErrorText& e : kErrors)
        if (e.code == result)
            found = &e;
    if (alone)
        *alone = found && found->header == ALONE;
    CString text;
    // These messages are whole sentences, so they return before a header is put in front. The name
    // goes straight into the string: 0x8024 becomes " X has no users." for the name X.
    if (found && found->header == ALONE) {
        AfxFormatString1(text, found->string, name);
        return text;
    }
    if (found) {
        text.LoadString(found->string);
    } else {
        // Eight hex digits and the terminator fill the buffer exactly. 0x8016 prints as 00008016,
        // and string 147 supplies the 0x in front.
        char code[9];
        std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
        AfxFormatString1(text, 147, code);
    }
    CString header;
    // Unknown codes fall under the communication header 150 too. For 0x8037 header 151 names the
    // application and the file, followed by a blank line and the text of string 156.
    AfxFormatString2(header, found && found->header == FILE_USE ? 151 : 150, AppName(), name);
    header += text;
    return header;
}

void ReportMessageLibraryError(const CString& name, u32 result)
{
    if (result == 0)
        return;
    bool alone = false;
    CString text = MessageLibraryErrorText(name, result, &alone);
    AfxMessageBox(text, alone ? MB_OK : MB_OK | MB_ICONINFORMATION);
}
