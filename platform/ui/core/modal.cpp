/*
 * Turns message boxes and the file, print and colour dialogs into a ModalRequest, has it answered,
 * and copies the answer back into the caller's structure. Each one passes through AskModally,
 * which disables the owner and calls Ask, except a PrintDlg with PD_RETURNDEFAULT, which asks
 * nobody. The installed service and the last error are shared by the whole program. Each common
 * dialog clears that error on entry, so after a FALSE result a zero error means cancelled and
 * another value means failed.
 */
#include "platform/ui/core/modal.h"

#include "platform/ui/core/gdi.h"

#include "platform/ui/core/internal.h"
#include "platform/ui/core/printing.h"
#include "platform/win/dospath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

ktw::ModalService* g_service = nullptr;
DWORD g_lastError = 0;

// Walks the NUL-separated list until it meets an empty text, joining the parts: "Text\0*.txt\0\0"
// becomes "Text|*.txt". A null filter gives an empty string.
std::string FilterText(LPCSTR filter)
{
    std::string out;
    if (!filter) {
        return out;
    }
    const char* p = filter;
    while (*p) {
        std::size_t n = std::strlen(p);
        if (!out.empty()) {
            out.push_back('|');
        }
        out.append(p, n);
        p += n + 1;
    }
    return out;
}

// With no service, a dialog gets the default answer, whose ok is false, so its caller sees a
// cancel.
ktw::ModalAnswer Ask(const ktw::ModalRequest& r)
{
    if (g_service) {
        return g_service->Ask(r);
    }
    ktw::ModalAnswer a;
    if (r.kind == ktw::ModalKind::MessageBox) {
        std::fprintf(stderr, "[%s] %s\n", r.title.c_str(), r.text.c_str());
        a.button = r.defaultButton;
    }
    return a;
}

// Runs the request as a modal step: the owner is disabled while it is open.
ktw::ModalAnswer AskModally(const ktw::ModalRequest& r, HWND owner)
{
    // Climbs from a child control to its top-level window, since disabling only the child would
    // leave the rest of that window usable.
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) {
        owner = GetParent(owner);
    }
    // Only an owner that this call disabled is enabled again. A box opened over an owner that an
    // outer dialog already disabled must leave it disabled when it closes.
    bool reenable = owner && IsWindowEnabled(owner);
    if (reenable) {
        EnableWindow(owner, FALSE);
    }
    ktw::ModalAnswer a = Ask(r);
    // The owner may have been destroyed while the dialog was open.
    if (reenable && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
    }
    return a;
}

BOOL FileDialog(OPENFILENAME* ofn, bool save)
{
    g_lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    ktw::ModalRequest r;
    r.kind = save ? ktw::ModalKind::Save : ktw::ModalKind::Open;
    r.owner = ofn->hwndOwner;
    r.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    r.text = FilterText(ofn->lpstrFilter);
    r.style = ofn->Flags;
    r.initialFile = ofn->lpstrFile ? ofn->lpstrFile : "";
    r.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    ktw::ModalAnswer a = AskModally(r, ofn->hwndOwner);
    if (!a.ok) {
        return FALSE;
    }
    std::string file = a.file;
    // The colon counts as a separator too, so in "C:A.TXT" the name starts at 2.
    std::size_t slash = file.find_last_of("\\/:");
    std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = file.substr(nameAt);
    // Only the name is searched, so a dot in a directory does not count: "C:\A.B\NOTE" with the
    // default "txt" becomes "C:\A.B\NOTE.txt". Both strings grow together because the title and
    // the extension offset come from name.
    if (name.find('.') == std::string::npos && !r.defaultExt.empty()) {
        file += "." + r.defaultExt;
        name += "." + r.defaultExt;
    }
    // The buffer must also hold the closing NUL: a path of 12 characters needs nMaxFile of at
    // least 13.
    if (!ofn->lpstrFile || ofn->nMaxFile <= file.size()) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // The size needed goes into the first two bytes, so the caller can ask again with
            // a buffer that large.
            auto need = static_cast<WORD>(file.size() + 1);
            std::memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, file.c_str(), file.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    std::size_t dot = name.rfind('.');
    // For "C:\DOCS\A.TXT" the name starts at 8 and the extension at 8 + 1 + 1 = 10. Without a dot
    // the offset points at the closing NUL.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? file.size() : nameAt + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A title that is too long is cut, not refused, keeping one byte for the NUL.
        std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

} // namespace

namespace ktw::detail {
// Drops the pointer without deleting the service, which stays the property of whoever installed
// it.
void ResetModal()
{
    g_service = nullptr;
    ResetPrinting();
}
} // namespace ktw::detail

namespace ktw {

void SetModalService(ModalService* service) { g_service = service; }
ModalService* GetModalService() { return g_service; }

const char* ModalKindName(ModalKind kind)
{
    switch (kind) {
    case ModalKind::MessageBox: return "MessageBox";
    case ModalKind::Open: return "Open";
    case ModalKind::Save: return "Save";
    case ModalKind::Print: return "Print";
    case ModalKind::Color: return "Color";
    }
    return "?";
}

// Fills in buttons, icon and defaultButton only; the caller sets the other fields. An unknown
// button type is treated as a plain OK box.
void DescribeMessageBox(UINT style, ModalRequest& r)
{
    int count = 1;
    int first = IDOK;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: r.buttons = "OK|Cancel"; count = 2; break;
    case MB_ABORTRETRYIGNORE: r.buttons = "Abort|Retry|Ignore"; count = 3; first = IDABORT; break;
    case MB_YESNOCANCEL: r.buttons = "Yes|No|Cancel"; count = 3; first = IDYES; break;
    case MB_YESNO: r.buttons = "Yes|No"; count = 2; first = IDYES; break;
    case MB_RETRYCANCEL: r.buttons = "Retry|Cancel"; count = 2; first = IDRETRY; break;
    default: r.buttons = "OK"; break;
    }
    // Rows are indexed by the MB_ type value, 0 to 5, so their order must follow those constants
    // and the button texts above.
    static const int ids[][3] = {
        { IDOK, 0, 0 }, { IDOK, IDCANCEL, 0 }, { IDABORT, IDRETRY, IDIGNORE },
        { IDYES, IDNO, IDCANCEL }, { IDYES, IDNO, 0 }, { IDRETRY, IDCANCEL, 0 },
    };
    UINT type = style & MB_TYPEMASK;
    // MB_DEFBUTTON2 is 0x100, which shifts down to 1, so with MB_YESNO the default is IDNO. An
    // index past the last button falls back to the first one.
    int def = static_cast<int>((style & MB_DEFMASK) >> 8);
    if (type > 5) {
        type = 0;
    }
    r.defaultButton = def < count ? ids[type][def] : first;
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: r.icon = "Stop"; break;
    case MB_ICONQUESTION: r.icon = "Question"; break;
    case MB_ICONEXCLAMATION: r.icon = "Exclamation"; break;
    case MB_ICONASTERISK: r.icon = "Information"; break;
    default: r.icon.clear(); break;
    }
}

} // namespace ktw

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    ktw::ModalRequest r;
    r.kind = ktw::ModalKind::MessageBox;
    r.owner = owner;
    r.title = caption ? caption : "Error";
    r.text = text ? text : "";
    r.style = type;
    ktw::DescribeMessageBox(type, r);
    ktw::ModalAnswer a = AskModally(r, owner);
    // Returns the button alone; ok is not looked at for a box.
    return a.button;
}

BOOL GetOpenFileName(OPENFILENAME* ofn) { return FileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return FileDialog(ofn, true); }

BOOL PrintDlg(PRINTDLG* pd)
{
    g_lastError = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    ktw::ModalRequest r;
    r.kind = ktw::ModalKind::Print;
    r.owner = pd->hwndOwner;
    r.title = (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
    r.style = pd->Flags;
    ktw::ModalAnswer a;
    a.ok = true;
    std::string printer, output;
    if (pd->Flags & PD_RETURNDEFAULT) {
        // No dialog: the program's printer, or the default one; without either it fails.
        printer = ktw::detail::ChosenPrinter();
        output = ktw::detail::ChosenOutput();
        if (printer.empty()) {
            g_lastError = PDERR_NODEFAULTPRN;
            return FALSE;
        }
    } else {
        a = AskModally(r, pd->hwndOwner);
        if (!a.ok) {
            return FALSE;
        }
        output = a.file;
        // The printer named in the answer wins. Failing that, an output file implies "PDF", and
        // with neither the program's earlier choice stands.
        printer = !a.printer.empty() ? a.printer : !output.empty() ? "PDF" : ktw::detail::ChosenPrinter();
        if (printer.empty()) {
            printer = "Printer";
        }
        // Remembered so that a later call with PD_RETURNDEFAULT gets the same printer and output
        // without a dialog.
        ktw::detail::ChoosePrinter(printer, output);
    }
    // A count of zero is raised to one. With PD_RETURNDEFAULT the answer is untouched, so its
    // initial count of one is used.
    pd->nCopies = a.copies ? a.copies : 1;
    // Without PD_RETURNDC the hDC field keeps what the caller had in it.
    if (pd->Flags & PD_RETURNDC) {
        pd->hDC = ktw::CreatePrinterDc(printer, output);
    }
    return TRUE;
}

BOOL ChooseColor(CHOOSECOLOR* cc)
{
    g_lastError = 0;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLOR)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    ktw::ModalRequest r;
    r.kind = ktw::ModalKind::Color;
    r.owner = cc->hwndOwner;
    r.title = "Color";
    r.style = cc->Flags;
    ktw::ModalAnswer a = AskModally(r, cc->hwndOwner);
    if (!a.ok) {
        return FALSE;
    }
    // Written only on acceptance, so a cancel leaves the caller's colour as it was.
    cc->rgbResult = a.color;
    return TRUE;
}

// Reading does not clear the value; it holds until the next common dialog starts. MessageBox
// leaves it alone.
DWORD CommDlgExtendedError() { return g_lastError; }
