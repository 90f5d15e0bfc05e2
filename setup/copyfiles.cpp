// The copy dialog: one posted step per file of the table, the disk prompt, and the
// copying of one file with its error boxes.
#include "setup/filetable.h"
#include "setup/setup.h"

#include "platform/setupsys/dosrt.h"
#include "platform/setupsys/lzexpand.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

bool HasWildcard(const char* name) { return std::strpbrk(name, "?*") != nullptr; }

// The first file matching the name with its last character replaced by '?' (so "*.pkg"
// also finds a compressed x.pk_); no match leaves the pattern, which then fails to open.
std::string ResolveWildcardSource(const std::string& name, std::string& found)
{
    std::string pattern = JoinPath(g_setup.sourceDir, name);
    // Only the last character changes, so "*.pkg" searches as "*.pk?". The name is never empty
    // here, because it was found to hold a wildcard.
    pattern.back() = '?';
    find_t f;
    if (_dos_findfirst(pattern.c_str(), _A_NORMAL | _A_RDONLY, &f) == 0) {
        found = f.name;
        return JoinPath(g_setup.sourceDir, f.name);
    }
    found.clear();
    return pattern;
}

// A kind other than DEST_WINDOWS and DEST_SYSTEM falls to the install folder. The result refers to
// the string in g_setup and is no copy.
const std::string& DestinationDir(WORD kind)
{
    return kind == DEST_WINDOWS ? g_setup.windowsDir : kind == DEST_SYSTEM ? g_setup.systemDir : g_setup.installDir;
}

void ShowCopyingText(HWND dlg, const SetupFileEntry& entry)
{
    std::string text = std::string("Copying ") + entry.description + " (" + entry.name + ")...";
    SetDlgItemText(dlg, IDC_COPYTEXT, text.c_str());
}

void WriteErrorBox(HWND dlg)
{
    SetupBox(dlg, "Write error; might be out of disk space.", nullptr, MB_OK | MB_ICONQUESTION | MB_TASKMODAL,
             MB_ICONEXCLAMATION);
}

// Programs get their owner's execute bit, so the desktop entries can start them.
void MarkProgram(const std::string& destination)
{
    std::string lower = LowerCase(destination);
    // The length test must come first: for a shorter path the subtraction would wrap and compare
    // would throw.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) {
        std::error_code ec;
        // The add option keeps the other permission bits. The error code keeps a failure from
        // throwing, so the copy still counts as done.
        std::filesystem::permissions(ktw::HostPath(destination), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add, ec);
    }
}

} // namespace

// Answers 1 when setup may go on to the next file and 2 when it is to end. A file that could not
// be copied also answers 1, with g_setup.incomplete set to record the gap. The loop repeats just
// for a source that did not open, after the disk prompt has supplied another folder.
int CopySetupFile(HWND dlg, const SetupFileEntry& entry)
{
    ShowCopyingText(dlg, entry);
    for (;;) {
        const std::string& destDir = DestinationDir(entry.kind);
        std::string found;
        // The source path is formed again on each pass because the disk prompt changes
        // g_setup.sourceDir. Without a match the result still holds a '?', so the open below fails
        // and the prompt appears.
        std::string source = HasWildcard(entry.name) ? ResolveWildcardSource(entry.name, found)
                                                     : JoinPath(g_setup.sourceDir, entry.name);
        OFSTRUCT so {};
        HFILE in = LZOpenFile(source.c_str(), &so, OF_READ | OF_SHARE_DENY_WRITE);
        if (in == HFILE_ERROR) {
            // SOURCEDIRPROC ends with 1 once it has stored a new folder; any other result gives up
            // the copying.
            if (DialogBox(g_setup.instance, "SourceDirDlg", dlg, SOURCEDIRPROC) == 1) {
                continue;
            }
            return 2;
        }
        std::string name = entry.name;
        if (HasWildcard(entry.name)) {
            std::filesystem::path f(found), t(entry.name);
            // The base name comes from the file found and the extension from the table: "k490.pk_"
            // found for "*.pkg" is written as "k490.pkg".
            name = f.stem().string() + t.extension().string();
        }
        std::string destination = JoinPath(destDir, name);
        // Clears a read-only attribute left on an earlier copy, which would make the create below
        // fail. On a first install there is no such file, so the result is not looked at.
        _dos_setfileattr(destination.c_str(), _A_NORMAL);
        OFSTRUCT dof {};
        HFILE out = LZOpenFile(destination.c_str(), &dof, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
        if (out == HFILE_ERROR) {
            // The source is closed before the question is asked, as both answers leave the
            // function. Yes skips this file and goes on, No ends the copying.
            LZClose(in);
            g_setup.incomplete = true;
            return SetupBox(dlg,
                            "Setup cannot create the destination file; you may not have access rights to this "
                            "directory.\n\nDo you want to continue Setup?",
                            destination.c_str(), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL)
                    == IDYES
                ? 1
                : 2;
        }
        // Seeking to the end (origin 2) gives the length, for a compressed source the expanded
        // one, which the copied count is compared with later. The second seek goes back to the
        // start, or LZCopy would find nothing left to copy.
        LONG size = LZSeek(in, 0, 2);
        LZSeek(in, 0, 0);
        LONG copied = LZCopy(in, out);
        LZClose(in);
        LZClose(out);
        // LZCopy answers the number of bytes written or a negative LZERROR code. Both files are
        // closed by now, so each branch can show its box and return.
        if (copied < 0) {
            g_setup.incomplete = true;
            if (copied == LZERROR_READ || copied == LZERROR_UNKNOWNALG) {
                SetupBox(dlg, "Unable to read source file.  Deal with it later.", entry.name,
                         MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            } else if (copied == LZERROR_WRITE) {
                WriteErrorBox(dlg);
            } else {
                SetupBox(dlg, "Unknown error copying file.  Deal with it later.", entry.name,
                         MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
            }
            return 1;
        }
        // A count short of the expanded size without an error code is reported like a write error:
        // the disk probably filled up.
        if (copied != size) {
            g_setup.incomplete = true;
            WriteErrorBox(dlg);
            return 1;
        }
        MarkProgram(destination);
        return 1;
    }
}

// Copies one file for each WM_COPYNEXT and posts the next one to itself, so that painting and the
// Cancel button get their turn between files. The dialog ends with 1 after the last file and with
// 2 when the copying is given up.
BOOL COPYFILESPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        g_setup.total = kSetupFileCount;
        g_setup.done = 0;
        g_setup.failed = false;
        UpdateWindow(dlg);
        ShowWindow(dlg, SW_SHOWNORMAL);
        // Posted, not sent, so that the initialization returns before the first file is copied.
        PostMessage(dlg, WM_COPYNEXT, 0, 0);
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            g_setup.failed = true; // seen before the next file
        }
        break;
    case WM_ACTIVATE: RecordActive(dlg, wParam); break;
    case WM_COPYNEXT: {
        UpdateWindow(dlg);
        MSG m;
        while (PeekMessage(&m, dlg, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            // Handles the messages waiting for the dialog, which is how a Cancel click gets seen
            // before the next file. A waiting WM_COPYNEXT is dropped, as this step posts the next
            // one itself and two chains would run past the table.
            if (m.message != WM_COPYNEXT) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        if (g_setup.failed) {
            if (ConfirmCancel(dlg)) {
                g_setup.failed = true;
                EndDialog(dlg, 2);
                break;
            }
            // The user chose to go on, so the request is cleared; otherwise each later step would
            // ask again.
            g_setup.failed = false;
        }
        // Set before the copy because the disk prompt reads the file name and disk number from
        // g_setup.current.
        g_setup.current = &SetupFileTable[g_setup.done];
        int result = CopySetupFile(dlg, *g_setup.current);
        ++g_setup.done;
        HWND progress = GetDlgItem(dlg, IDC_PROGRESS);
        // The file just handled is counted already: after 5 of 12 files the bar shows 500 / 12 =
        // 41, after the last one 100.
        SendMessage(progress, PGM_SETPERCENT, static_cast<WPARAM>(g_setup.done * 100 / g_setup.total), 0);
        UpdateWindow(progress);
        if (result != 1) {
            g_setup.failed = true;
            EndDialog(dlg, 2);
        } else if (g_setup.done >= g_setup.total) {
            g_setup.failed = false; // a Cancel clicked during the last file comes too late
            EndDialog(dlg, 1);
        } else {
            PostMessage(dlg, WM_COPYNEXT, 0, 0);
        }
        break;
    }
    default: break;
    }
    return 0;
}

// Asks for another source folder. It ends with 1 after storing the folder and with 2 after a
// confirmed Cancel; a Cancel that is taken back leaves it open.
BOOL SOURCEDIRPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowText(dlg, g_setup.current ? g_setup.current->name : "");
        SetDlgItemText(dlg, IDC_SOURCEDIR, g_setup.sourceDir.c_str());
        char text[64];
        // Without a current file the prompt names disk 1.
        std::snprintf(text, sizeof text, "Please insert Diskette #%d.", g_setup.current ? g_setup.current->disk : 1);
        SetDlgItemText(dlg, IDC_SOURCETEXT, text);
        MessageBeep(0);
        return TRUE;
    }
    case WM_ACTIVATE: RecordActive(dlg, wParam); return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK) {
            char typed[129] = {};
            GetDlgItemText(dlg, IDC_SOURCEDIR, typed, sizeof typed);
            std::string path;
            // The path is formed here but not checked for existence: CopySetupFile tries to open
            // the file there and prompts again if that fails.
            if (FullPath(typed, path)) {
                g_setup.sourceDir = LowerCase(path);
                EndDialog(dlg, 1);
                return TRUE;
            }
            id = IDCANCEL; // a path that cannot be formed: as Cancel
        }
        if (id == IDCANCEL) {
            if (ConfirmCancel(dlg)) {
                g_setup.failed = true;
                EndDialog(dlg, 2);
            }
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}
