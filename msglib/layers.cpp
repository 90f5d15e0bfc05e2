// The library's assembly: the services of the layers above the core that the entry and the
// task list call on, with the handler installers of the device operations and the document
// transfers.
#include "msglib/core/mllayers.h"

#include <iterator>

#include "msglib/docs/mltransfers.h"
#include "msglib/net/mlservices.h"
#include "msglib/ops/handlers.h"

namespace {
const ML_INSTALLER kInstallers[] = {MLInstallOperationHandlers, MLInstallTransferHandlers};
} // namespace

constinit const ML_LAYERS g_mlLayers = MLTransportLayers(kInstallers, static_cast<u16>(std::size(kInstallers)));
