// The services of the SNMP and IPX layers that the core calls on, in the form the library's
// assembly hands them over (ML_LAYERS), together with the handler installers of the layers
// above: one place for the assembly of msglib/layers.cpp and those that layers' tests use.
#pragma once
#include "msglib/core/mllayers.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/net/mlframe.h"
#include "msglib/snmp/snmp.h"

using ML_INSTALLER = void (*)(const MLHandlerInstaller& install);

constexpr ML_LAYERS MLTransportLayers(const ML_INSTALLER* installers, u16 installerCount)
{
    return {installers, installerCount, IpxProtocolStatus, MLNativeExchange,
            sizeof(SNMP_CONTEXT), SnmpFreeVarBinds};
}
