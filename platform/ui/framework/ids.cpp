// The framework's own prompts.
#include "platform/ui/framework/ids.h"

namespace {
// Holds the framework's built-in texts and finds them by id, trying the rows in order. The result
// points to a string literal, so callers don't free it, and null means the id has no row.
struct Prompt {
    UINT id;
    LPCSTR text;
};
// The %1 and %2 places are filled by AfxFormatStrings, not by printf. If two rows had the same id,
// the first would be used.
const Prompt kPrompts[] = {
    { AFX_IDS_IDLEMESSAGE, "Ready" },
    { AFX_IDS_UNTITLED, "Untitled" },
    { AFX_IDS_ALLFILTER, "All Files (*.*)" },
    { AFX_IDS_OPENFILE, "Open" },
    { AFX_IDS_SAVEFILE, "Save As" },
    { AFX_IDP_ASK_TO_SAVE, "Save changes to %1?" },
    { AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document." },
    { AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document." },
    { AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document." },
    { AFX_IDP_FAILED_MEMORY_ALLOC, "Out of memory." },
    { AFX_IDP_PARSE_INT, "Please enter an integer." },
    { AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2." },
    { AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters." },
    { AFX_IDS_TYPE_CHOOSER, "New" },
    { ID_INDICATOR_CAPS, "CAP" },
    { ID_INDICATOR_NUM, "NUM" },
    { ID_INDICATOR_SCRL, "SCRL" },
};
} // namespace

LPCSTR AfxFrameworkString(UINT id)
{
    for (const Prompt& p : kPrompts) {
        if (p.id == id) {
            return p.text;
        }
    }
    return nullptr;
}
