// Operation handlers of the atoms 0 to 62, installed into the handler tables.
#include "msglib/core/mlapi.h"
#include "msglib/ops/handlers.h"

void MLInstallOperationHandlers(const MLHandlerInstaller& install)
{
    MLInstallModeHandlers(install);
    MLInstallIdentityHandlers(install);
    MLInstallStatusHandlers(install);
    MLInstallNativeHandlers(install);
}
