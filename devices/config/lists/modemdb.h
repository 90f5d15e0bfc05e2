// The modem databases: INI files in the data path whose sections are modem names. The one
// reader of their lines (1,024 bytes read at a time, lines of at most 511 characters,
// carriage returns dropped, a last line without a line feed kept), the modem name of a
// section line, the settings of one modem looked up in a first and a second file, and the
// modem-name list over "MODEMS.KTW" and "MODEMS2.INI" that fills a modem combo box.
#pragma once
#include <functional>

#include "app/shared/lists.h"
#include "platform/win/dospath.h"

class CModemDatabaseReader {
public:
    static constexpr UINT kReadSize = 1024;
    static constexpr int kLineSize = 512; // a line and its NUL

    CModemDatabaseReader() = default;
    ~CModemDatabaseReader();
    CModemDatabaseReader(const CModemDatabaseReader&) = delete;
    CModemDatabaseReader& operator=(const CModemDatabaseReader&) = delete;

    // FALSE when the file cannot be opened.
    BOOL Open(LPCSTR path);
    void Close();
    // The next line into line (size bytes: at most size - 1 characters are kept, the rest
    // of a longer line is dropped); FALSE at the end of the file.
    BOOL ReadLine(char* line, int size);

private:
    HFILE m_File = HFILE_ERROR;
    char m_Buffer[kReadSize] = {};
    UINT m_Position = 0;
    UINT m_End = 0;
};

// The modem name of a section line: the text after "[" with trailing blanks and the closing
// "]" cut (a line without "]" gives the rest of it, trailing blanks cut). FALSE for a line
// that does not begin with "[".
BOOL GetModemSectionName(const char* line, CString& name);
// Hands every modem name of a file to each, in file order (lines that give an empty name are
// passed over); FALSE when the file cannot be opened.
BOOL ReadModemNames(LPCSTR path, const std::function<void(const CString&)>& each);

struct ModemSettings {
    CString answerInit;
    CString initString;
    CString bpsRate;
    CString flowControl;
    BOOL araV1 = FALSE;
};

// A modem's settings: "AnswerInit" from the first file, else from the second; the file that
// had it gives the other values, and without one every value is its default (empty, "9600",
// "None", no "ARAv1").
ModemSettings ReadModemSettings(const CString& modem, LPCSTR firstPath, LPCSTR secondPath);

class CModemNameEntry : public CListEntry {
public:
    explicit CModemNameEntry(const CString& name) : m_Name(name) {}
    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;

private:
    CString m_Name;
};

// The modem names of "MODEMS.KTW" and then "MODEMS2.INI" in the data path, each name once.
class CModemDatabaseList {
public:
    CModemDatabaseList();
    virtual ~CModemDatabaseList() = default;
    CModemDatabaseList(const CModemDatabaseList&) = delete;
    CModemDatabaseList& operator=(const CModemDatabaseList&) = delete;

    // Reads the names the first time (a missing first file is reported with its path, a
    // missing second one is not); with names, adds them in file order below "<No Modem
    // Selected>" and answers the combo's count, else 0.
    int FillComboBox(CComboBox* combo);
    ModemSettings GetModemSettings(const CString& modem) const;

    const CList& GetNames() const { return m_Names; }
    CString GetFirstPath() const { return m_FirstPath; }
    CString GetSecondPath() const { return m_SecondPath; }

private:
    void LoadNames();

    CString m_FirstPath;
    CString m_SecondPath;
    CList m_Names;
    BOOL m_Loaded = FALSE;
};
