// The modal service: every message box and common dialog (open, save, print, colour)
// goes through it. On a desktop the renderer shows them; in tests a scripted responder
// answers them (see testdriver.h). Without a service, a box is written to standard error
// and answered with its default button, and a common dialog is cancelled.
#pragma once
#include "platform/ui/core/window.h"

#include <string>

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of NUL-terminated texts, ending with an extra NUL
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000

struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
};
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400

struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
};
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004

#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define FNERR_BUFFERTOOSMALL 0x3003

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
BOOL PrintDlg(PRINTDLG* pd);
BOOL ChooseColor(CHOOSECOLOR* cc);
DWORD CommDlgExtendedError();

namespace ktw {

enum class ModalKind { MessageBox, Open, Save, Print, Color };

// What a box or dialog asked for, as the service sees it.
struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    HWND owner = nullptr;
    std::string title;   // caption of the box, or the dialog's title (NULL title: "Error" for
                         // a box, "Open", "Save As", "Print", "Color" for the dialogs)
    std::string text;    // message text; for file dialogs the filter with '|' for each NUL
    UINT style = 0;      // MB_* of a box, Flags of a dialog
    std::string buttons; // "OK", "OK|Cancel", "Yes|No", "Yes|No|Cancel", "Retry|Cancel", "Abort|Retry|Ignore"
    std::string icon;    // "", "Stop", "Question", "Exclamation", "Information"
    int defaultButton = IDOK;
    std::string initialFile;
    std::string defaultExt;
};

// The answer: the button of a box; for a dialog ok (with a file name, copies, colour).
struct ModalAnswer {
    int button = IDOK;
    bool ok = false;
    std::string file; // DOS path for open and save; for print, a file to print into
    std::string printer; // print: the printer chosen
    WORD copies = 1;
    COLORREF color = 0;
};

class ModalService {
public:
    virtual ~ModalService() = default;
    virtual ModalAnswer Ask(const ModalRequest& request) = 0;
};

void SetModalService(ModalService* service); // nullptr: the default above
ModalService* GetModalService();
// The buttons, icon and default button that a box's style gives.
void DescribeMessageBox(UINT style, ModalRequest& request);
const char* ModalKindName(ModalKind kind);

} // namespace ktw
