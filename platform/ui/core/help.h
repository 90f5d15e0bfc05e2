// WinHelp: the help engine is not run here; every request is recorded so that tests (and a
// renderer that opens the help file another way) can read what the program asked for.
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105

// Records the request and answers TRUE; a null file is refused (FALSE) unless the command is
// HELP_HELPONHELP or HELP_QUIT.
BOOL WinHelp(HWND owner, LPCSTR helpFile, UINT command, UINT_PTR data);

namespace ktw {

struct HelpRequest {
    HWND owner = nullptr;
    std::string file;
    UINT command = 0;
    std::string key; // HELP_KEY, HELP_PARTIALKEY, HELP_COMMAND: the text of data
    UINT_PTR data = 0;
};

const std::vector<HelpRequest>& HelpRequests();
void ClearHelpRequests();

} // namespace ktw
