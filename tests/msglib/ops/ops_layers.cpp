// The device operations' tests run the core with the operation handlers over the SNMP and IPX
// layers, without the document transfers.
#include "msglib/net/mlservices.h"
#include "msglib/ops/handlers.h"

namespace {
const ML_INSTALLER kInstallers[] = {MLInstallOperationHandlers};
} // namespace

constinit const ML_LAYERS g_mlLayers = MLTransportLayers(kInstallers, 1);
