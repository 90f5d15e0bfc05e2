// The port chooser's table of port codes.
#include "devices/config/lists/portselection.h"

#include <algorithm>

#include "app/shared/helpers.h"

namespace {
// Offers a router's ports in a list and answers with the code of the chosen one. The constructors
// fill m_Ports, FillListBox adds a row for each code up to the first kNoPort, and GetSelectedPort
// uses the selected row as an index into the same table. This holds only while the rows keep the
// order of the table.
constexpr WORD kNoPort = 1, kAllPorts = 2, kEtherTalk = 5, kFirstSerial = 8;
} // namespace

CPortSelectionDialog::CPortSelectionDialog(LPCSTR caption, LPCSTR prompt, int serialPorts, BOOL etherTalk,
                                           CWnd* parent)
    : CSelectionListDialog(caption, prompt, parent), m_SerialPorts(serialPorts), m_EtherTalk(etherTalk)
{
    std::fill(std::begin(m_Ports), std::end(m_Ports), kNoPort);
    int n = 0;
    m_Ports[n++] = kAllPorts;
    if (etherTalk) {
        m_Ports[n++] = kEtherTalk;
    }
    // Two serial ports with EtherTalk give the codes 2, 5, 8, 9 and then 1 to the end. The limit
    // leaves room for 14 serial ports beside EtherTalk, or 15 without it.
    for (int serial = 0; serial < serialPorts && n < kMaxPorts; ++serial) {
        m_Ports[n++] = static_cast<WORD>(kFirstSerial + serial);
    }
}

CPortSelectionDialog::CPortSelectionDialog(LPCSTR caption, LPCSTR prompt, const WORD* codes, int count, CWnd* parent)
    : CSelectionListDialog(caption, prompt, parent)
{
    std::fill(std::begin(m_Ports), std::end(m_Ports), kNoPort);
    // Null codes or a count below 1 leave the table at kNoPort, which gives an empty list.
    for (int i = 0; codes && i < std::min(count, kMaxPorts); ++i) {
        m_Ports[i] = codes[i];
        m_EtherTalk = m_EtherTalk || codes[i] == kEtherTalk;
    }
}

void CPortSelectionDialog::FillListBox()
{
    for (WORD code : m_Ports) {
        if (code == kNoPort) {
            break;
        }
        m_List.AddString(GetPortTypeName(code));
    }
}

WORD CPortSelectionDialog::GetSelectedPort() const
{
    int row = GetSelectedIndex();
    return row < 0 || row >= kMaxPorts ? kNoPort : m_Ports[row];
}
