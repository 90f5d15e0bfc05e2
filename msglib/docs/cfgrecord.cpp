// Defaults and text helpers of the configuration record.
#include "msglib/cfgrecord.h"

#include <cstring>

// Builds the record's starting state: CfgFillDefaults zeroes the whole record, then sets the
// values that differ from zero, with texts going through CfgSetText. That helper keeps at most
// width - 1 characters and zeroes the rest, so a stored text is terminated and leaves no old bytes
// behind; a null text clears the field and a width of 0 touches nothing.
void CfgSetText(char* field, std::size_t width, const char* text)
{
    if (width == 0) {
        return;
    }
    std::size_t n = 0;
    if (text) {
        n = strnlen(text, width - 1);
        std::memcpy(field, text, n);
    }
    std::memset(field + n, 0, width - n);
}

void CfgFillDefaults(CFG_RECORD* r, const char* name, bool tokenRing)
{
    std::memset(r, 0, sizeof *r);
    CfgSetText(r->systemName, sizeof r->systemName, name ? name : "K490");
    r->tcpIpEnabled = 1;
    r->netWareEnabled = 1;
    r->dialInEnabled = 1;
    r->dialOutEnabled = 0;
    r->dialInTimeout = 5;
    r->dialOutTimeout = 5;
    r->remoteBoot = 0;
    r->internalPriority = 8; // Info
    r->externalPriority = 1; // off
    r->gmtOffset = 0;
    // Copied from the flags set above, so these two lines must stay below those assignments.
    r->consoleWordD = r->tcpIpEnabled;
    r->consoleWordC = r->dialInEnabled;
    r->ipxAutosense = 1;
    // One frame type starts enabled: 802.2 on Token Ring, 802.3 on Ethernet.
    r->ipxFrame[tokenRing ? CFG_FRAME_8022 : CFG_FRAME_8023].enabled = 1;

    static const struct {
        const char* name;
        u8 access;
    } communities[CFG_COMMUNITY_ROWS] = {
        {"public", 1}, {"tundral", 2}, {"gorse", 3}, {"welks", 1}, {"", 0},
    };
    for (unsigned i = 0; i < CFG_COMMUNITY_ROWS; ++i) {
        CfgSetText(r->community[i].name, sizeof r->community[i].name, communities[i].name);
        r->community[i].access = communities[i].access;
    }
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        CFG_PORT_BLOCK& p = r->port[n];
        // Block n carries its own index.
        p.portNumber = static_cast<u8>(n);
        CfgSetText(p.name, sizeof p.name, "Dialin");
        p.enabled = 1;
        CfgSetText(p.modemName, sizeof p.modemName, "<No Modem Selected>");
        p.flow = 0;
        p.rate = 2; // 9600
    }
    r->consoleWordE = 1;
    r->consoleWordF = 10;
    r->bridgeEnabled = 1;
    r->netBeuiBridging = 1;
    r->otherBridging = 1;
    r->tokenRing = tokenRing ? 1 : 0;
}
