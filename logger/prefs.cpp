// The logger's settings in section "Logger" of the INI file and the Preferences dialog.
#include "logger/logger.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Carries the logger's preferences between the INI file, the global LoggerSettings and the dialog.
// ReadLoggerSettings fills the record from the INI file, PREFPROC shows it in the controls, and
// ApplyPreferences takes the controls back into the record and rewrites the INI section.
// g_logger.iniPath must be set before any of this, and the settings must be read before the dialog
// opens. In both filters 0 stands for "all", in the record, in the file as an empty value and in
// the dialog as every box checked.
LoggerSettingsRecord LoggerSettings;

namespace {

// Set by user edits and tested only on WM_CLOSE, to decide whether to ask about saving.
bool g_prefsChanged = false;

// The INI key or value word of a string-table id, kept beyond the next LoadText.
std::string Word(UINT id) { return LoadText(id); }

// Ties a check box to its filter bit, so that ShowFilter and TakeFilter serve both the priority
// and the class group.
struct FilterBox {
    int id;
    BYTE bit;
};
const FilterBox kPriorityBoxes[] = {{IDC_ERROR, PRIORITY_ERROR}, {IDC_INFORMATION, PRIORITY_INFORMATION}};
const FilterBox kClassBoxes[] = {{IDC_SYSTEM, CLASS_SYSTEM}, {IDC_CONFIGURATION, CLASS_CONFIGURATION}, {IDC_SERIAL, CLASS_SERIAL}};
// The boxes PREFPROC toggles itself on a click; a new check box must be listed here to react. The
// three action radio buttons are handled apart.
const int kCheckBoxes[] = {IDC_AUTOSAVE, IDC_PURGE, IDC_ALARM, IDC_ERROR, IDC_INFORMATION, IDC_SYSTEM, IDC_CONFIGURATION, IDC_SERIAL};

// Letters of a filter value: each sets its bit; all of them mean "all" (0).
BYTE ReadFilter(const char* key, const char* letters, const BYTE* bits, int count, BYTE all)
{
    char value[33] = {};
    GetPrivateProfileString(kLoggerSection, key, "", value, sizeof value, g_logger.iniPath);
    BYTE filter = 0;
    // Letters count in either case and in any order; characters outside the given letters are
    // ignored.
    for (char* c = value; *c; ++c) {
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    for (int i = 0; i < count; ++i) {
        if (FindChar(value, letters[i])) {
            filter |= bits[i];
        }
    }
    // For the classes, "sd" gives 0x1 | 0x4 = 0x5, while "SCD" gives 0x7 and is stored as 0. A
    // missing or empty value also ends as 0, so "none" cannot be expressed.
    return filter == all ? 0 : filter;
}

// The reverse of ReadFilter: 0x5 with "SCD" gives "SD", and 0 gives an empty text, which reads
// back as 0.
std::string FilterText(BYTE filter, const char* letters, const BYTE* bits, int count)
{
    std::string text;
    for (int i = 0; i < count && filter; ++i) {
        if (filter & bits[i]) {
            text += letters[i];
        }
    }
    return text;
}

void ShowFilter(HWND dlg, const FilterBox* boxes, int count, BYTE filter)
{
    for (int i = 0; i < count; ++i) {
        // Filter 0 lets everything pass, so it checks every box of the group.
        CheckDlgButton(dlg, boxes[i].id, filter == 0 || (filter & boxes[i].bit) ? BST_CHECKED : BST_UNCHECKED);
    }
}

BYTE TakeFilter(HWND dlg, const FilterBox* boxes, int count, BYTE all)
{
    BYTE filter = 0;
    for (int i = 0; i < count; ++i) {
        if (IsDlgButtonChecked(dlg, boxes[i].id)) {
            filter |= boxes[i].bit;
        }
    }
    // A group with no box checked and one with all checked both give 0, and so both come back
    // fully checked when the dialog is next opened.
    return filter == all ? 0 : filter;
}

// The order must match the letters passed along, "IE" and "SCD", because letter and bit are paired
// by index: D belongs to CLASS_SERIAL.
const BYTE kPriorityBits[] = {PRIORITY_INFORMATION, PRIORITY_ERROR};
const BYTE kClassBits[] = {CLASS_SYSTEM, CLASS_CONFIGURATION, CLASS_SERIAL};

} // namespace

// strchr would find the terminator when asked for a zero character; here that counts as not found.
const char* FindChar(const char* text, char c) { return c ? std::strchr(text, c) : nullptr; }

BOOL ReadBoolean(const char* section, const char* key, BOOL defaultValue)
{
    char value[33] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, g_logger.iniPath);
    // Only the first character decides, so "Yes" and "1" are both TRUE. A missing key reads as an
    // empty text and takes the default, as does an unknown word such as "on".
    switch (value[0]) {
    case '0':
    case 'N':
    case 'n':
        return FALSE;
    case '1':
    case 'Y':
    case 'y':
        return TRUE;
    default:
        return defaultValue;
    }
}

void WriteBoolean(const char* section, const char* key, BOOL value)
{
    WritePrivateProfileString(section, key, value ? "1" : "0", g_logger.iniPath);
}

void WriteNumber(const char* section, const char* key, long value, bool isSigned)
{
    char text[24];
    if (isSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    }
    WritePrivateProfileString(section, key, text, g_logger.iniPath);
}

void ReadLoggerSettings()
{
    // Starts from zeros so that nothing of an earlier read survives.
    LoggerSettings = LoggerSettingsRecord{};
    LoggerSettings.autosave = static_cast<WORD>(ReadBoolean(kLoggerSection, Word(IDS_KEY_AUTOSAVE).c_str(), FALSE));
    LoggerSettings.purge = static_cast<WORD>(ReadBoolean(kLoggerSection, Word(IDS_KEY_PURGE).c_str(), FALSE));
    LoggerSettings.alarm = static_cast<WORD>(ReadBoolean(kLoggerSection, Word(IDS_KEY_ALARM).c_str(), FALSE));
    char count[33] = {};
    GetPrivateProfileString(kLoggerSection, Word(IDS_KEY_COUNT).c_str(), "1", count, sizeof count, g_logger.iniPath);
    // Text without a leading number gives 0 and so becomes 1. The clamp comes before the cast to
    // WORD, which would otherwise turn 70000 into 4464.
    long n = std::strtol(count, nullptr, 10);
    LoggerSettings.messageCount = static_cast<WORD>(n < 1 ? 1 : n > 65535 ? 65535 : n); // below 1 means 1
    GetPrivateProfileString(kLoggerSection, Word(IDS_KEY_FILENAME).c_str(), "", LoggerSettings.fileName,
                            sizeof LoggerSettings.fileName, g_logger.iniPath);
    char action[20] = {};
    GetPrivateProfileString(kLoggerSection, Word(IDS_KEY_ACTION).c_str(), "", action, sizeof action, g_logger.iniPath);
    // The comparison is exact, including case; a missing or unknown action falls back to the icon.
    LoggerSettings.action = Word(IDS_ACTION_MESSAGE) == action    ? ACTION_MESSAGE
                            : Word(IDS_ACTION_MAXIMIZE) == action ? ACTION_MAXIMIZE
                                                                  : ACTION_ICON;
    LoggerSettings.priorityFilter = ReadFilter(Word(IDS_KEY_PRIORITY).c_str(), "IE", kPriorityBits, 2, 0x3);
    LoggerSettings.classFilter = ReadFilter(Word(IDS_KEY_CLASS).c_str(), "SCD", kClassBits, 3, 0x7);
}

BOOL ApplyPreferences(HWND dlg)
{
    BOOL ok = FALSE;
    UINT count = GetDlgItemInt(dlg, IDC_COUNT, &ok, FALSE);
    // The count is checked before any setting is touched, so a refused value leaves both the
    // record and the INI file as they were.
    if (!ok || count <= 1 || count > 65535) {
        ShowErrorText(IDS_BADCOUNT, nullptr);
        return FALSE;
    }
    LoggerSettings.autosave = IsDlgButtonChecked(dlg, IDC_AUTOSAVE) ? 1 : 0;
    LoggerSettings.messageCount = static_cast<WORD>(count);
    LoggerSettings.purge = IsDlgButtonChecked(dlg, IDC_PURGE) ? 1 : 0;
    GetDlgItemText(dlg, IDC_FILENAME, LoggerSettings.fileName, sizeof LoggerSettings.fileName);
    LoggerSettings.alarm = IsDlgButtonChecked(dlg, IDC_ALARM) ? 1 : 0;
    LoggerSettings.action = IsDlgButtonChecked(dlg, IDC_MESSAGE)    ? ACTION_MESSAGE
                            : IsDlgButtonChecked(dlg, IDC_MAXIMIZE) ? ACTION_MAXIMIZE
                                                                    : ACTION_ICON;
    LoggerSettings.priorityFilter = TakeFilter(dlg, kPriorityBoxes, 2, 0x3);
    LoggerSettings.classFilter = TakeFilter(dlg, kClassBoxes, 3, 0x7);

    const char* ini = g_logger.iniPath;
    // A null key deletes the whole section, which also drops keys not written below. Every setting
    // must therefore be written again after this call.
    WritePrivateProfileString(kLoggerSection, nullptr, nullptr, ini);
    WriteBoolean(kLoggerSection, Word(IDS_KEY_AUTOSAVE).c_str(), LoggerSettings.autosave);
    WriteNumber(kLoggerSection, Word(IDS_KEY_COUNT).c_str(), LoggerSettings.messageCount, false);
    WriteBoolean(kLoggerSection, Word(IDS_KEY_PURGE).c_str(), LoggerSettings.purge);
    WritePrivateProfileString(kLoggerSection, Word(IDS_KEY_FILENAME).c_str(), LoggerSettings.fileName, ini);
    WriteBoolean(kLoggerSection, Word(IDS_KEY_ALARM).c_str(), LoggerSettings.alarm);
    // The action words have consecutive string ids in the order of the ACTION values:
    // ACTION_MESSAGE, 2, gives 19 + 2 - 1 = 20, IDS_ACTION_MESSAGE. Key and word are needed in one
    // call, so both are held as copies.
    WritePrivateProfileString(kLoggerSection, Word(IDS_KEY_ACTION).c_str(),
                              Word(IDS_ACTION_ICON + LoggerSettings.action - 1).c_str(), ini);
    WritePrivateProfileString(kLoggerSection, Word(IDS_KEY_PRIORITY).c_str(),
                              FilterText(LoggerSettings.priorityFilter, "IE", kPriorityBits, 2).c_str(), ini);
    WritePrivateProfileString(kLoggerSection, Word(IDS_KEY_CLASS).c_str(),
                              FilterText(LoggerSettings.classFilter, "SCD", kClassBits, 3).c_str(), ini);
    return TRUE;
}

BOOL PREFPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        CheckDlgButton(dlg, IDC_AUTOSAVE, LoggerSettings.autosave ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_PURGE, LoggerSettings.purge ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_ALARM, LoggerSettings.alarm ? BST_CHECKED : BST_UNCHECKED);
        // Relies on consecutive radio button ids in the order of the actions: ACTION_MAXIMIZE, 3,
        // gives 1305 + 3 - 1 = 1307. An action of 0, as before the settings are read, would fall
        // outside the group.
        CheckRadioButton(dlg, IDC_ICON, IDC_MAXIMIZE, IDC_ICON + LoggerSettings.action - 1);
        ShowFilter(dlg, kPriorityBoxes, 2, LoggerSettings.priorityFilter);
        ShowFilter(dlg, kClassBoxes, 3, LoggerSettings.classFilter);
        SendDlgItemMessage(dlg, IDC_COUNT, EM_LIMITTEXT, 4, 0);
        SetDlgItemInt(dlg, IDC_COUNT, LoggerSettings.messageCount, FALSE);
        // One less than the size of fileName, which leaves room for the terminator.
        SendDlgItemMessage(dlg, IDC_FILENAME, EM_LIMITTEXT, 128, 0);
        SetDlgItemText(dlg, IDC_FILENAME, LoggerSettings.fileName);
        // Must follow the filling of the edit fields, because setting their text sends EN_CHANGE
        // and would count as a user edit.
        g_prefsChanged = false;
        return TRUE;
    case WM_CLOSE:
        if (g_prefsChanged) {
            char caption[128];
            GetWindowText(dlg, caption, sizeof caption);
            int answer = MessageBox(dlg, LoadText(IDS_SAVECHANGES), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
            // Cancel here keeps the dialog open with the edits intact.
            if (answer == IDCANCEL) {
                return TRUE;
            }
            if (answer == IDYES) {
                ApplyPreferences(dlg);
            }
        }
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            if (ApplyPreferences(dlg)) {
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        // The Cancel button drops the edits without the question that WM_CLOSE asks.
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_ICON:
        case IDC_MESSAGE:
        case IDC_MAXIMIZE:
            if (code == BN_CLICKED) {
                CheckRadioButton(dlg, IDC_ICON, IDC_MAXIMIZE, id);
                g_prefsChanged = true;
            }
            return TRUE;
        case IDC_COUNT:
        case IDC_FILENAME:
            if (code == EN_CHANGE) {
                g_prefsChanged = true;
            }
            return TRUE;
        case IDC_BROWSE: {
            std::string file = PromptFileName(dlg, true, IDS_AUTOSAVETO, IDS_FILEFILTER);
            if (!file.empty()) {
                // Made when it does not exist yet; an existing log is left as it is.
                AppendToFile(file, "", true);
                // Setting the text raises EN_CHANGE, which marks the preferences as changed. The
                // chosen name reaches LoggerSettings only through ApplyPreferences.
                SetDlgItemText(dlg, IDC_FILENAME, file.c_str());
            }
            return TRUE;
        }
        default:
            for (int box : kCheckBoxes) {
                if (id == box && code == BN_CLICKED) {
                    // The state is flipped by hand, which suits check boxes without the automatic
                    // style; an automatic one would be flipped twice and appear stuck.
                    CheckDlgButton(dlg, id, IsDlgButtonChecked(dlg, id) ? BST_UNCHECKED : BST_CHECKED);
                    g_prefsChanged = true;
                    return TRUE;
                }
            }
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
