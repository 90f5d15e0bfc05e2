// The AppleTalk port-alias list, which maps the library's fixed AppleTalk port names
// ("Serial1:AT", "Ethernet:ETALK2", "*") to a router's alias names and back, and the way the
// filter records carry ports and texts: port names through an optional alias list, and text
// fields read and written within their width.
#pragma once
#include <cstddef>

#include "app/shared/lists.h"
#include "msglib/documents.h"

// The text of a record's text field: up to its first NUL, and never more than size - 1
// characters, so that a field without a terminator is not read past its end.
CString RecordFieldText(const char* field, std::size_t size);
// Writes at most maxChars characters of text and a NUL into a field of size bytes, the rest
// of the field zeros.
void PutRecordFieldText(char* field, std::size_t size, const CString& text, int maxChars);

class CPortAliasEntry : public CListEntry {
public:
    CPortAliasEntry(const CString& alias, const CString& portName) : m_Alias(alias), m_PortName(portName) {}
    // A NULL record gives two empty texts.
    explicit CPortAliasEntry(const ALIAS_RECORD* record);

    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;

    CString GetAlias() const { return m_Alias; }
    CString GetPortName() const { return m_PortName; }

private:
    CString m_Alias;
    CString m_PortName;
};

// Owns its entries.
class CPortAliasList : public CList {
public:
    CPortAliasList() : CList(TRUE) {}

    // The first entry whose alias (byAlias) or port name equals the text exactly.
    CPortAliasEntry* Find(const CString& text, BOOL byAlias) const;
    CString GetAliasOfPortName(const CString& portName) const;
    CString GetPortNameOfAlias(const CString& alias) const;
    // The text a record carries for a port: its fixed name, or that name's alias.
    CString GetRecordPortName(WORD port) const;
    // The port of a record's text: the port name of an alias, else the text itself; 1 for an
    // empty text or a name the library does not know.
    WORD GetPortNumber(const CString& text) const;
};

// A record's port text and back, through the alias list when one is given.
CString RecordPortName(WORD port, const CPortAliasList* aliases);
WORD RecordPortNumber(const CString& text, const CPortAliasList* aliases);
