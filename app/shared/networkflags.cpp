// The network capability flags, asked of the running application.
#include "app/shared/networkflags.h"

#include "platform/ui/framework/framework.h"

DWORD GetNetworkFlags()
{
    auto* flags = dynamic_cast<CNetworkFlags*>(AfxGetApp());
    return flags ? flags->NetworkFlags() : 0;
}
