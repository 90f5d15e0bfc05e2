// The document layer's tests run the core with the transfer handlers over the SNMP and IPX
// layers, without the device operations.
#include "msglib/docs/mltransfers.h"
#include "msglib/net/mlservices.h"

namespace {
const ML_INSTALLER kInstallers[] = {MLInstallTransferHandlers};
} // namespace

constinit const ML_LAYERS g_mlLayers = MLTransportLayers(kInstallers, 1);
