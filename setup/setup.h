// The installer's shared state, messages, controls and the functions its files call on
// one another.
#pragma once
#include "platform/ui/core/user.h"

#include <string>

#define WM_SETUPSTEP (WM_USER + 10000) // wParam: the step to run
#define WM_COPYNEXT (WM_USER + 10001)  // the copy dialog copies its next file
#define PGM_SETPERCENT (WM_USER + 1466) // wParam: percent done

#define IDC_DESTDIR 105
#define IDC_PROGRESS 100
#define IDC_COPYTEXT 129
#define IDC_SOURCETEXT 202
#define IDC_SOURCEDIR 107

inline constexpr const char* kSetupTitle = "Vorn K490 Management Facility Setup";
inline constexpr const char* kSetupClass = "Korva:KTWSetup";
inline constexpr const char* kProgressClass = "progress";

struct SetupFileEntry;

// One instance of the program. Directory texts are kept in lower case.
struct SetupState {
    HINSTANCE instance = nullptr;
    std::string sourceDir;
    std::string installDir;
    std::string workingDir;
    std::string windowsDir;
    std::string systemDir;
    HWND activeDialog = nullptr;
    bool failed = false;     // a confirmed cancel or an abort; in the copy dialog also a pending cancel
    bool incomplete = false; // a dialog not created or a file not installed
    bool autoexecChanged = false;
    bool windowsFilesChanged = false;
    int total = 0;
    int done = 0;
    const SetupFileEntry* current = nullptr;
};
extern SetupState g_setup;

// The program: -1 after a start-up failure or for a second instance, else the quit code.
int SetupMain(HINSTANCE instance, int show);
void InitSetupPaths();
BOOL RegisterSetupClasses();
LRESULT SETUPPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool ConfirmCancel(HWND owner);
// Every box of setup: a beep (by default of the box's icon type), then the box, titled
// with the program title when no title is given.
int SetupBox(HWND owner, const std::string& text, const char* title, UINT style, int beep = -1);
// Records the active dialog window on WM_ACTIVATE, for the message loop.
void RecordActive(HWND hwnd, WPARAM wParam);

// Paths
std::string JoinPath(const std::string& dir, const std::string& name);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& prefix, const std::string& path);
bool DriveExists(const std::string& path);
void ShortenPathTo83(std::string& path);
bool MakeDirectoryPath(const std::string& path);
std::string LowerCase(std::string s);
// The full path of a typed text (empty: the current folder); false when it cannot be formed.
bool FullPath(const std::string& text, std::string& out);

BOOL DESTDIRPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Copying
BOOL RegisterProgressClass();
LRESULT ProgressWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL COPYFILESPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SOURCEDIRPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
int CopySetupFile(HWND dlg, const SetupFileEntry& entry);

// System changes
int ApplySystemChanges(HWND hwnd);
int WriteDeviceIni();
bool EditAutoexec(HWND hwnd);
bool BackUpAutoexec(const std::string& path);
bool RegisterConnectionFileType();
int CreateProgramGroup(HWND hwnd);

// The program's dialogs as resource text.
extern const char* const kSetupResources;
