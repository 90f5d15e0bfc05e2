// Autosave of the newest lines and the begin and end markers of a logging run.
#include "logger/logger.h"

#include <cstdio>
#include <ctime>

namespace {

// The autosave file: the setting's name, or the one the user picks now (kept for the run).
bool AutosaveFile(HWND owner, std::string& file)
{
    if (LoggerSettings.fileName[0]) {
        file = LoggerSettings.fileName;
        return true;
    }
    file = PromptFileName(owner, true, IDS_AUTOSAVETO, IDS_FILEFILTER);
    if (file.empty()) {
        return false;
    }
    std::snprintf(LoggerSettings.fileName, sizeof LoggerSettings.fileName, "%s", file.c_str());
    return true;
}

void ShowAutosaveError(const std::string& file)
{
    char text[300];
    std::snprintf(text, sizeof text, "Error autosaving to '%s'!", file.c_str());
    MessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void AutosaveLines(HWND window, int n)
{
    if (g_logger.autosaving) {
        return; // the prompt of an autosave under way lets traps in: they wait for the next
    }
    g_logger.autosaving = true;
    std::string file;
    if (AutosaveFile(window, file)) {
        HWND list = g_logger.trapList;
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        const int pending = static_cast<int>(g_logger.autosaveCounter);
        const int take = n < pending ? n : pending;
        const int first = count - take < 0 ? 0 : count - take;
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        std::string bytes;
        for (int i = first; i < count; ++i) {
            WriteLine(bytes, list, i);
        }
        bool ok = AppendToFile(file, bytes, true);
        SetCursor(old);
        if (!ok) {
            ShowAutosaveError(file);
        } else {
            g_logger.autosaveCounter = 0;
            if (LoggerSettings.purge) {
                for (int i = count - 1; i >= first; --i) {
                    DeleteLine(list, i);
                }
            }
        }
    }
    g_logger.autosaving = false;
}

void WriteLogMarker(bool begin)
{
    std::string file;
    if (!AutosaveFile(g_logger.mainWindow, file)) {
        return;
    }
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char when[49] = {};
    std::strftime(when, sizeof when, "%I:%M:%S %p  %A %B %d, %Y", &tm);
    char text[128];
    std::snprintf(text, sizeof text, "\r\n%s - %s\r\n\r\n", LoadText(begin ? IDS_BEGINMARKER : IDS_ENDMARKER), when);
    AppendToFile(file, text, true);
    SetCursor(old);
}
