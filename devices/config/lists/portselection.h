// The port chooser: a single-choice list of a router's AppleTalk ports (all ports, the
// EtherTalk port when there is one, the serial ports) by their port type codes.
#pragma once
#include "controls/selectiondialogs.h"

class CPortSelectionDialog : public CSelectionListDialog {
public:
    static constexpr int kMaxPorts = 16;

    // All ports, EtherTalk when present, serial ports 1 to serialPorts.
    CPortSelectionDialog(LPCSTR caption, LPCSTR prompt, int serialPorts, BOOL etherTalk, CWnd* parent);
    // Up to 16 of the given codes.
    CPortSelectionDialog(LPCSTR caption, LPCSTR prompt, const WORD* codes, int count, CWnd* parent);

    void FillListBox() override;
    // The code of the chosen row; 1 when none was chosen.
    WORD GetSelectedPort() const;
    void SetPortCount(int serialPorts) { m_SerialPorts = serialPorts; }

private:
    WORD m_Ports[kMaxPorts];
    int m_SerialPorts = 0;
    BOOL m_EtherTalk = FALSE;
};
