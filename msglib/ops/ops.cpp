// Operation handlers of the atoms 0 to 62, installed into the handler tables.
#include "msglib/core/mlapi.h"

void MLInstallOperationHandlers(const MLHandlerInstaller&)
{
}
