// A station that echoes: datagrams on socket 0x5100, SPX messages on a connection accepted on
// socket 0x5101. Settings come from the environment. It prints "ready" and its node, and ends
// when the SPX peer terminates (or after 20 seconds).
#include <chrono>
#include <cstdio>

#include "tests/platform/ipx/peer.h"
#include "tests/support/wait.h"

int main()
{
    DWORD task = 0;
    if (SPXInitialize(&task, 20, 576, nullptr, nullptr, nullptr, nullptr) != SPX_INSTALLED) {
        std::fprintf(stderr, "ipx_peer: no station\n");
        return 2;
    }
    ipxtest::Station st(ipxtest::Station::Adopt{}, task);
    int rc = 1;
    {
        ipxtest::Responder echo(st, 0x5100, [](const std::vector<BYTE>& req, std::vector<BYTE>& reply) {
            reply = req;
            return true;
        });
        ipxtest::SpxPeer spx(st, 0x5101);
        std::printf("ready");
        for (int i = 0; i < 10; ++i) {
            std::printf(" %02X", st.address[i]);
        }
        std::printf("\n");
        std::fflush(stdout);
        std::size_t echoed = 0;
        const bool terminated = ktwtest::WaitUntil([&] { return spx.terminated; }, std::chrono::seconds(20), [&] {
            IPXRelinquishControl();
            if (echoed < spx.messages.size() && spx.SendDone() && spx.Send(spx.messages[echoed])) {
                ++echoed;
            }
        });
        if (terminated) {
            rc = 0;
        }
    }
    IPXSPXDeinit(task);
    return rc;
}
