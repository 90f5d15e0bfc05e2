// IPX driver of the Message Library.
#pragma once
#include "msglib/mltypes.h"

// 0 when the protocol is available (IPX once the driver is initialised), otherwise non-zero.
u32 IpxProtocolStatus(u16 protocol);
