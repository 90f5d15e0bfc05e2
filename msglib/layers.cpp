// The library's assembly: the services of the layers above the core that the entry and the
// task list call on.
#include "msglib/core/mllayers.h"

#include "msglib/docs/mltransfers.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/net/mlframe.h"
#include "msglib/snmp/snmp.h"

namespace {
void (*const kInstallers[])(const MLHandlerInstaller&) = {MLInstallOperationHandlers, MLInstallTransferHandlers};
} // namespace

const ML_LAYERS g_mlLayers = {
    kInstallers,
    static_cast<u16>(sizeof kInstallers / sizeof kInstallers[0]),
    IpxProtocolStatus,
    MLNativeExchange,
    static_cast<u32>(sizeof(SNMP_CONTEXT)),
    SnmpFreeVarBinds,
};
