// KERNEL and USER services that are not windows: the configuration folder, the
// environment, the Windows version and mode flags, free system resources, the message
// beep, the cursor, the Windows and system folders, and small global memory blocks.
#pragma once
#include "platform/win/windef.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Folder of the user's settings: $KTW_CONFIG_DIR when set (tests point it at a temp
// folder), else $XDG_CONFIG_HOME/k490, else ~/.config/k490. Created on first use.
namespace ktw {
std::string ConfigDir();
// Writes a whole file so that a crash leaves either the old or the new contents:
// a temporary file in the same folder, flushed, then renamed over the target.
bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes);
bool ReadWholeFile(const std::string& hostPath, std::string& bytes);

// Environment: the name as given first, then in upper case (DOS keeps names upper case).
std::optional<std::string> GetEnvironmentValue(const char* name);
} // namespace ktw

// The DOS environment block: "NAME=value\0...\0\0", names in upper case.
LPCSTR GetDOSEnvironment();

// Version: low word 3.10 (major in the low byte, minor in the high byte), high word DOS 6.0.
DWORD GetVersion();

#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020
DWORD GetWinFlags();

#define GFSR_SYSTEMRESOURCES 0
#define GFSR_GDIRESOURCES 1
#define GFSR_USERRESOURCES 2
UINT GetFreeSystemResources(UINT what);
UINT LocalCompact(UINT minFree);

#define MB_OK_BEEP 0xFFFFFFFFu
BOOL MessageBeep(UINT type);

// Standard cursors; the wait cursor is what the programs show during long work.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

// Global memory blocks (the clipboard carries them). GMEM_MOVEABLE handles are locked
// to reach the bytes; each block counts its locks, and GlobalUnlock answers whether the block
// is still locked.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem); // NULL on success
DWORD GlobalSize(HGLOBAL mem);

namespace ktw {
// Free system resources come from a probe: by default the machine's available memory in
// percent; tests install their own. An empty function restores the default.
using ResourceProbe = std::function<UINT()>;
void SetResourceProbe(ResourceProbe probe);

void SetEnhancedMode(bool on); // default on
// The version word that GetVersion answers in its low word (default 0x0A03, Windows 3.10).
void SetWindowsVersion(WORD version);

// Message beeps are counted and their types kept, so tests can check them.
std::size_t MessageBeepCount();
const std::vector<UINT>& MessageBeepLog();
void ResetMessageBeeps();

bool IsWaitCursor(); // the current cursor is the wait cursor
// Told of every change of the cursor (the renderer shows the wait cursor over everything).
void SetCursorObserver(std::function<void(HCURSOR)> observer);

// Windows and system folders: $KTW_WINDOWS_DIR (default: the configuration folder) and
// $KTW_SYSTEM_DIR (default: its "system" subfolder), as host paths.
std::string WindowsDirHost();
std::string SystemDirHost();

std::size_t GlobalLiveBlocks();
} // namespace ktw
