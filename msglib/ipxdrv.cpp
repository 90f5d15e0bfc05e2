#include "msglib/ipxdrv.h"

u32 IpxProtocolStatus(u16)
{
    return 1; // no driver yet
}
