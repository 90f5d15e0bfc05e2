// Port aliases, and the ports and texts of the filter records.
#include "devices/config/lists/portalias.h"

#include <algorithm>
#include <cstring>

#include "msglib/text.h"

namespace {
// Translates between port numbers and the text a filter record carries, and copies text in and out
// of fixed-width fields. Going out, a port number becomes the library's name and then its alias if
// the list has one; coming in, an alias is turned back into the port name before the number is
// looked up. RecordPortName and RecordPortNumber are the entry points that also work without an
// alias list.
constexpr int kPortNameChars = 79; // the port-name field of the alias record
} // namespace

CString RecordFieldText(const char* field, std::size_t size)
{
    if (!field || size == 0) {
        return CString();
    }
    // The last byte is not searched, as it is taken for the terminator: four bytes "ABCD" without
    // a NUL give "ABC".
    const void* end = std::memchr(field, 0, size - 1);
    std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size - 1;
    return CString(field, static_cast<int>(length));
}

void PutRecordFieldText(char* field, std::size_t size, const CString& text, int maxChars)
{
    if (!field || size == 0) {
        return;
    }
    std::memset(field, 0, size);
    // The smallest of three lengths is copied. With maxChars 32, a text of 40 characters gives 32
    // in a 33-byte field and 19 in a 20-byte one. A negative maxChars is raised to 0 before the
    // cast, which would otherwise make it huge.
    std::size_t n = std::min({static_cast<std::size_t>(text.GetLength()), static_cast<std::size_t>(std::max(maxChars, 0)),
                              size - 1});
    std::memcpy(field, static_cast<LPCSTR>(text), n);
}

CPortAliasEntry::CPortAliasEntry(const ALIAS_RECORD* record)
{
    if (record) {
        m_Alias = RecordFieldText(record->aliasName, sizeof record->aliasName);
        m_PortName = RecordFieldText(record->aliasText, sizeof record->aliasText);
    }
}

CListEntry* CPortAliasEntry::Clone() const
{
    return new CPortAliasEntry(m_Alias, m_PortName);
}

CString CPortAliasEntry::GetText(UINT_PTR) const
{
    return CString();
}

CPortAliasEntry* CPortAliasList::Find(const CString& text, BOOL byAlias) const
{
    for (int i = 0; i < GetCount(); ++i) {
        auto* entry = static_cast<CPortAliasEntry*>(GetEntry(i));
        if (entry && (byAlias ? entry->GetAlias() : entry->GetPortName()) == text) {
            return entry;
        }
    }
    return nullptr;
}

CString CPortAliasList::GetAliasOfPortName(const CString& portName) const
{
    const CPortAliasEntry* entry = Find(portName, FALSE);
    return entry ? entry->GetAlias() : CString();
}

CString CPortAliasList::GetPortNameOfAlias(const CString& alias) const
{
    const CPortAliasEntry* entry = Find(alias, TRUE);
    return entry ? entry->GetPortName() : CString();
}

CString CPortAliasList::GetRecordPortName(WORD port) const
{
    CString name = AtPortName(port);
    CString alias = GetAliasOfPortName(name);
    // A port without an alias, or with an empty one, goes out under its fixed name.
    return alias.IsEmpty() ? name : alias;
}

WORD CPortAliasList::GetPortNumber(const CString& text) const
{
    CString name = GetPortNameOfAlias(text);
    // No alias matched, so the text is taken to be a port name already.
    if (name.IsEmpty()) {
        name = text;
    }
    if (name.IsEmpty()) {
        return 1;
    }
    return AtPortNumber(name.Left(kPortNameChars));
}

CString RecordPortName(WORD port, const CPortAliasList* aliases)
{
    return aliases ? aliases->GetRecordPortName(port) : CString(AtPortName(port));
}

WORD RecordPortNumber(const CString& text, const CPortAliasList* aliases)
{
    return aliases ? aliases->GetPortNumber(text) : AtPortNumber(text);
}
