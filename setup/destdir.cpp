// The destination dialog: the folder to install into, with its checks.
#include "setup/setup.h"

#include "platform/setupsys/dosrt.h"

namespace {

// Programs whose presence in the chosen folder marks it as holding an installed version.
const char* const kOldPrograms[] = { "ktw.exe", "ktw3.exe", "k490mf.exe" };

void UnableToCreate(HWND dlg, const std::string& path)
{
    SetupBox(dlg, "Unable to create specified directory.\n\nPlease check to make sure you have specified a valid directory name.",
             path.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// The checks of OK; true when the path is accepted.
bool AcceptDestination(HWND dlg)
{
    char typed[129] = {};
    GetDlgItemText(dlg, IDC_DESTDIR, typed, sizeof typed);
    std::string path;
    // The text is made a full path, then lower case, then 8.3, and the checks below work on that
    // result. So "C:\Management" is checked, created and stored as "c:\manageme".
    if (!FullPath(typed, path)) {
        UnableToCreate(dlg, typed);
        return false;
    }
    path = LowerCase(path);
    ShortenPathTo83(path);
    char drive[_MAX_DRIVE];
    _splitpath(path.c_str(), drive, nullptr, nullptr, nullptr);
    if (!DriveExists(path)) {
        char text[128];
        std::snprintf(text, sizeof text, "Drive '%s' does not exists.\n\nPlease specify a valid drive for Setup.", drive);
        SetupBox(dlg, text, nullptr, MB_OK | MB_ICONSTOP);
        return false;
    }
    // A DOS search for _A_SUBDIR returns plain files too, so a file of this name is ruled out
    // before DirectoryExists is asked.
    if (FileExists(path)) {
        SetupBox(dlg, "A file by this name already exists; can't create directory.\n\nPlease specify a valid directory name.",
                 nullptr, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (DirectoryExists("", path)) {
        for (const char* old : kOldPrograms) {
            if (FileExists(JoinPath(path, old))) {
                if (SetupBox(dlg,
                             "Setup has found a version of the management software in the specified directory.\n\nDo you "
                             "want to replace it with this version?",
                             nullptr, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL)
                    != IDYES) {
                    return false;
                }
                // One old program is enough: the question is asked once, however many of them are
                // there.
                break;
            }
        }
    } else {
        if (SetupBox(dlg, "The specified directory does not exist.\n\nDo you want Setup to create this directory?",
                     path.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL)
            != IDYES) {
            return false;
        }
        // Reached after a Yes, so no folder is made without consent. A failure leaves the dialog
        // open for another name.
        if (!MakeDirectoryPath(path)) {
            UnableToCreate(dlg, path);
            return false;
        }
    }
    // Stored after all checks have passed, so a rejected path leaves the earlier folder in
    // g_setup.
    g_setup.installDir = path;
    return true;
}

} // namespace

// Ends with 1 when AcceptDestination has stored the folder and with 2 after a confirmed Cancel. A
// rejected path keeps the dialog open with the typed text in place, so it can be corrected.
BOOL DESTDIRPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        MessageBeep(0);
        SetDlgItemText(dlg, IDC_DESTDIR, g_setup.installDir.c_str());
        return TRUE;
    case WM_ACTIVATE: RecordActive(dlg, wParam); return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (AcceptDestination(dlg)) {
                EndDialog(dlg, 1);
            }
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (ConfirmCancel(dlg)) {
                g_setup.failed = true;
                EndDialog(dlg, 2);
            }
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}
