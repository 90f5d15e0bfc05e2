// Document transfer handlers (atoms 55 to 62), installed into the handler tables.
#include "msglib/mlapi.h"

void MLInstallTransferHandlers(const MLHandlerInstaller&)
{
}
