// The modem database reader, section names, settings look-up and the modem-name list.
#include "devices/config/lists/modemdb.h"

#include <cstring>

#include "app/shared/consoledata.h"
#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "devices/config/lists/resources.h"
#include "platform/ui/framework/framework.h"
#include "platform/win/profile.h"

namespace {
// Reads modem databases in two ways: line by line to collect the section names, and through the
// profile functions to fetch one modem's values. CModemDatabaseList joins the two over a first and
// a second file. Its FillComboBox loads the names on first use and keeps them, while
// GetModemSettings goes back to the files on each call. The reader holds an open file and a buffer
// with a read position, so Open has to succeed before ReadLine can give anything.
constexpr int kValueSize = 128; // values of at most 127 characters
constexpr char kMissingDatabase[] =
    "Unable to find modem database file, (%s).  The application may not have been installed properly.";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

CString ProfileValue(const CString& section, UINT key, LPCSTR defaultValue, LPCSTR path)
{
    char value[kValueSize] = "";
    GetPrivateProfileString(section, Str(key), defaultValue, value, sizeof value, path);
    return value;
}
} // namespace

// ---- the reader ----

CModemDatabaseReader::~CModemDatabaseReader()
{
    Close();
}

BOOL CModemDatabaseReader::Open(LPCSTR path)
{
    // A file still open is closed first, so one reader can be used for several files in turn.
    Close();
    m_File = _lopen(path, OF_READ);
    return m_File != HFILE_ERROR;
}

void CModemDatabaseReader::Close()
{
    if (m_File != HFILE_ERROR) {
        _lclose(m_File);
    }
    // The reset handle makes a second Close, such as the destructor's, do nothing, and the zeroed
    // positions keep bytes of the old file from being returned as lines of the next.
    m_File = HFILE_ERROR;
    m_Position = m_End = 0;
}

BOOL CModemDatabaseReader::ReadLine(char* line, int size)
{
    if (!line || size < 1) {
        return FALSE;
    }
    int n = 0;
    // Tells an empty line from the end of the file: both leave n at 0, but the line feed of an
    // empty line has been read.
    bool collected = false;
    for (;;) {
        if (m_Position >= m_End) {
            UINT got = m_File == HFILE_ERROR ? 0 : _lread(m_File, m_Buffer, kReadSize);
            // _lread reports an error as HFILE_ERROR, which is treated like the end of the file;
            // text gathered so far is still returned as a line.
            if (got == 0 || got == static_cast<UINT>(HFILE_ERROR)) {
                break;
            }
            m_Position = 0;
            m_End = got;
        }
        char c = m_Buffer[m_Position++];
        collected = true;
        if (c == '\n') {
            line[n] = '\0';
            return TRUE;
        }
        // Characters that do not fit are read but not stored, so the next call starts at the next
        // line and not within the rest of this one.
        if (c != '\r' && n < size - 1) {
            line[n++] = c;
        }
    }
    line[n] = '\0';
    return collected ? TRUE : FALSE;
}

BOOL GetModemSectionName(const char* line, CString& name)
{
    if (!line || line[0] != '[') {
        return FALSE;
    }
    std::size_t end = std::strlen(line);
    // Stopping at 1 keeps the "[" out of the cut. "[Modem A]  " has 11 characters: the blanks
    // bring end to 9, the bracket to 8, and the 7 characters after "[" give "Modem A". A lone "["
    // gives an empty name.
    while (end > 1 && IsBlank(line[end - 1])) {
        --end;
    }
    if (end > 1 && line[end - 1] == ']') {
        --end;
    }
    name = CString(line + 1, static_cast<int>(end - 1));
    return TRUE;
}

BOOL ReadModemNames(LPCSTR path, const std::function<void(const CString&)>& each)
{
    CModemDatabaseReader reader;
    if (!reader.Open(path)) {
        return FALSE;
    }
    char line[CModemDatabaseReader::kLineSize];
    CString name;
    while (reader.ReadLine(line, sizeof line)) {
        if (GetModemSectionName(line, name) && !name.IsEmpty()) {
            each(name);
        }
    }
    return TRUE;
}

ModemSettings ReadModemSettings(const CString& modem, LPCSTR firstPath, LPCSTR secondPath)
{
    ModemSettings s;
    LPCSTR found = nullptr;
    for (LPCSTR path : {firstPath, secondPath}) {
        if (!path) {
            continue;
        }
        // A non-empty AnswerInit decides which file counts. A modem listed in the first file
        // without one is looked up in the second, and values of the two files are not mixed.
        s.answerInit = ProfileValue(modem, IDS_KEY_ANSWER_INIT, "", path);
        if (!s.answerInit.IsEmpty()) {
            found = path;
            break;
        }
    }
    if (!found) {
        s.bpsRate = "9600";
        s.flowControl = "None";
        return s;
    }
    s.initString = ProfileValue(modem, IDS_KEY_INIT_STRING, "", found);
    s.bpsRate = ProfileValue(modem, IDS_KEY_BPS_RATE, "9600", found);
    s.flowControl = ProfileValue(modem, IDS_KEY_FLOW_CONTROL, "None", found);
    s.araV1 = ProfileValue(modem, IDS_KEY_ARA_V1, "", found) == Str(IDS_ARA_V1_SET);
    return s;
}

// ---- the modem-name list ----

CListEntry* CModemNameEntry::Clone() const
{
    return new CModemNameEntry(m_Name);
}

CString CModemNameEntry::GetText(UINT_PTR) const
{
    return m_Name;
}

CModemDatabaseList::CModemDatabaseList()
    : m_FirstPath(ConsoleDataPath() + Str(IDS_MODEM_DATABASE))
    , m_SecondPath(ConsoleDataPath() + Str(IDS_MODEM_DATABASE_2))
    , m_Names(TRUE)
{
}

void CModemDatabaseList::LoadNames()
{
    // Set before reading, so that a missing first file is reported once and not at each filling of
    // a combo box.
    m_Loaded = TRUE;
    auto add = [this](const CString& name) {
        // Names are compared without regard to case, and the spelling met first is kept.
        for (int i = 0; i < m_Names.GetCount(); ++i) {
            if (m_Names.GetEntry(i)->GetText(0).CompareNoCase(name) == 0) {
                return; // a modem of both files is listed once
            }
        }
        m_Names.AddEntry(new CModemNameEntry(name));
    };
    if (!ReadModemNames(m_FirstPath, add)) {
        CString text;
        text.Format(kMissingDatabase, static_cast<LPCSTR>(m_FirstPath));
        AfxMessageBox(text, MB_OK);
    }
    ReadModemNames(m_SecondPath, add);
}

int CModemDatabaseList::FillComboBox(CComboBox* combo)
{
    if (!m_Loaded && m_Names.GetCount() == 0) {
        LoadNames();
    }
    // A null combo box still causes the names to be loaded above, but nothing is filled.
    if (!combo || m_Names.GetCount() == 0) {
        return 0;
    }
    m_Names.FillComboBox(combo, 0, TRUE);
    // Inserted after the names so that it takes row 0 and pushes them down; the returned count
    // includes it.
    combo->InsertString(0, Str(IDS_NO_MODEM_SELECTED));
    return combo->GetCount();
}

ModemSettings CModemDatabaseList::GetModemSettings(const CString& modem) const
{
    return ReadModemSettings(modem, m_FirstPath, m_SecondPath);
}
