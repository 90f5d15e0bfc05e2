// The verdict on the free system resources, asked of the running application.
#include "app/shared/resourcecheck.h"

#include "platform/ui/framework/framework.h"

BOOL CheckSystemResources(BOOL refresh)
{
    auto* check = dynamic_cast<CResourceCheck*>(AfxGetApp());
    return check ? check->CheckResources(refresh) : FALSE;
}
