// The register of live device objects, as the running application keeps it.
#include "devices/core/deviceregister.h"

#include "platform/ui/framework/framework.h"

CDeviceRegister* CDeviceRegister::Get() { return dynamic_cast<CDeviceRegister*>(AfxGetApp()); }
