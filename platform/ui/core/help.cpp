// WinHelp requests, recorded.
#include "platform/ui/core/help.h"

namespace {
// The list is a function-local static, built on first use, so a request made during static
// initialization elsewhere still finds it ready.
std::vector<ktw::HelpRequest>& Log()
{
    static std::vector<ktw::HelpRequest> log;
    return log;
}
} // namespace

BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, UINT_PTR data)
{
    if (!helpFile && command != HELP_HELPONHELP && command != HELP_QUIT) {
        return FALSE;
    }
    ktw::HelpRequest r;
    r.owner = owner;
    r.file = helpFile ? helpFile : "";
    r.command = command;
    r.data = data;
    // For these commands data is the address of a text, copied now because the caller's buffer may
    // not outlive the call.
    if ((command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND) && data) {
        r.key = reinterpret_cast<const char*>(data);
    }
    Log().push_back(std::move(r));
    return TRUE;
}

namespace ktw {
const std::vector<HelpRequest>& HelpRequests() { return Log(); }
void ClearHelpRequests() { Log().clear(); }
} // namespace ktw
