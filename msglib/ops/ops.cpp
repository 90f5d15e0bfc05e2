// Operation handlers of the atoms 0 to 62, installed into the handler tables.
#include "msglib/core/mlentry.h"
#include "msglib/ops/handlers.h"
#include "msglib/ops/handlers_info.h"

// Passes one installer to each group of handlers in turn, so that a single call fills the tables;
// a new group becomes reachable through this path only once its install function is added here.
void MLInstallOperationHandlers(const MLHandlerInstaller& install)
{
    MLInstallModeHandlers(install);
    MLInstallIdentityHandlers(install);
    MLInstallStatusHandlers(install);
    MLInstallNativeHandlers(install);
    MLInstallStatsHandlers(install);
    MLInstallLogHandlers(install);
    MLInstallUserTableHandlers(install);
    MLInstallInfoHandlers(install);
    MLInstallPortHandlers(install);
    MLInstallRouteHandlers(install);
    MLInstallAppleTalkHandlers(install);
    MLInstallEnt463Handlers(install);
}
